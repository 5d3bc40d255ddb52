// The window back end lives in a module of its own: a program that never
// opens a window never loads SDL2.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/backends/window/window_backend.h"

namespace zov {
namespace {

bool SdlLoaded() {
  void* handle = dlopen("libSDL2-2.0.so.0", RTLD_LAZY | RTLD_NOLOAD);
  if (handle) dlclose(handle);
  return handle != nullptr;
}

// Taken when the test program starts, before any test could load the module.
const bool kSdlLoadedAtStart = SdlLoaded();

TEST(WindowModule, TheProgramWithoutAWindowLoadsNoSdl) { EXPECT_FALSE(kSdlLoadedAtStart); }

#ifdef ZOV_HAVE_SDL2
// Sets environment variables for one test and puts them back after it.
class EnvironmentChange {
 public:
  void Unset(const char* name) {
    const char* value = std::getenv(name);
    saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    unsetenv(name);
  }
  ~EnvironmentChange() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) setenv(it->first.c_str(), it->second->c_str(), 1);
      else unsetenv(it->first.c_str());
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Asked for without a display, the module is loaded and answers with a
// message for the user.
TEST(WindowModule, LoadedOnDemandAndWithoutADisplayItSaysSo) {
  EnvironmentChange env;
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) env.Unset(name);
  std::string error = StartWindowBackend(false);
  EXPECT_NE(error, "");
  EXPECT_NE(error.find("zov:"), std::string::npos) << error;
  EXPECT_EQ(error.find("Modul"), std::string::npos) << error;  // the module itself was found
  EXPECT_TRUE(SdlLoaded());
}
#endif

}  // namespace
}  // namespace zov
