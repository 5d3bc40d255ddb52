// Finding and loading the window module (libzov_window.so), and the
// program's calls into it.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/backends/window/window_backend.h"
#include "platform/backends/window/window_module_entry.h"

namespace zov {

// The module calls the program's window helpers (window_core.cpp) by name.
// Nothing else in the program calls them, so a program would link without
// them and the module would not load: naming one here links them all in.
[[gnu::used]] void (*const kWindowHelpersForTheModule)(std::vector<std::uint32_t>&, int&, int&, bool,
                                                       bool) = &ComposeScreen;

namespace {

// The module is looked for next to the program (the build folder), then
// where an installation puts it (PREFIX/lib/zov beside PREFIX/bin). The
// folder it was built in is asked only by programs inside that folder (the
// tests); an installed program never looks into a build folder.
const WindowModuleEntry* LoadWindowModule(std::string& error) {
  static const WindowModuleEntry* loaded = nullptr;
  static std::string loadError;
  static bool tried = false;
  if (tried) {
    error = loadError;
    return loaded;
  }
  tried = true;
  std::vector<std::string> places;
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string dir = n > 0 ? std::string(self, static_cast<std::size_t>(n)) : std::string();
  dir.erase(dir.find_last_of('/') + 1);
  if (!dir.empty()) {
    places.push_back(dir + "libzov_window.so");
    places.push_back(dir + "../lib/zov/libzov_window.so");
  }
#ifdef ZOV_WINDOW_MODULE_DIR
  const std::string buildDir = std::string(ZOV_WINDOW_MODULE_DIR) + "/";
  if (dir.compare(0, buildDir.size(), buildDir) == 0) places.push_back(buildDir + "libzov_window.so");
#endif
  loadError = "zov: das Fenster-Modul libzov_window.so fehlt.";
  for (const std::string& path : places) {
    if (access(path.c_str(), F_OK) != 0) continue;
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      const char* why = dlerror();
      loadError = std::string("zov: kein Fenster möglich (") + (why ? why : path.c_str()) + ").";
      break;
    }
    using EntryFn = const WindowModuleEntry* (*)();
    auto fn = reinterpret_cast<EntryFn>(dlsym(handle, "zov_window_module"));
    const WindowModuleEntry* entry = fn ? fn() : nullptr;
    if (!entry || entry->version != kWindowModuleVersion) {
      loadError = "zov: das Fenster-Modul passt nicht zu diesem Programm.";
      break;
    }
    loaded = entry;
    loadError.clear();
    break;
  }
  error = loadError;
  return loaded;
}

const WindowModuleEntry* g_module = nullptr;

}  // namespace

std::string StartWindowBackend(bool withMouse) {
  std::string error;
  const WindowModuleEntry* module = LoadWindowModule(error);
  if (!module) return error;
  std::string err = module->start(withMouse);
  if (err.empty()) g_module = module;
  return err;
}

bool WindowDisplayAvailable() {
  const char* x = std::getenv("DISPLAY");
  const char* wl = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wl && *wl);
}

int SaveWindowScreenshot(const std::string& osPath) { return g_module ? g_module->screenshot(osPath) : -1; }

void WindowSize(int& width, int& height) {
  width = height = 0;
  if (g_module) g_module->size(width, height);
}

void ResizeWindow(int width, int height) {
  if (g_module) g_module->resize(width, height);
}

void ToggleWindowFullScreen() {
  if (g_module) g_module->toggleFullScreen();
}

bool WindowFullScreen() { return g_module && g_module->fullScreen(); }

}  // namespace zov
