// The window back end lives in a module of its own: a program that never
// opens a window never loads SDL2.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "platform/window_backend.h"

namespace zov {
namespace {

bool SdlLoaded() {
  void* handle = dlopen("libSDL2-2.0.so.0", RTLD_LAZY | RTLD_NOLOAD);
  if (handle) dlclose(handle);
  return handle != nullptr;
}

TEST(WindowModule, TheProgramWithoutAWindowLoadsNoSdl) { EXPECT_FALSE(SdlLoaded()); }

#ifdef ZOV_HAVE_SDL2
// Asked for without a display, the module is loaded and answers with a
// message for the user.
TEST(WindowModule, LoadedOnDemandAndWithoutADisplayItSaysSo) {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("SDL_VIDEODRIVER");
  std::string error = StartWindowBackend(false);
  EXPECT_NE(error, "");
  EXPECT_NE(error.find("zov:"), std::string::npos) << error;
  EXPECT_EQ(error.find("Modul"), std::string::npos) << error;  // the module itself was found
  EXPECT_TRUE(SdlLoaded());
}
#endif

}  // namespace
}  // namespace zov
