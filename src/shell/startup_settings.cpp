#include <string>

#include "platform/drives.h"
#include "platform/terminal_backend.h"
#include "shell/shell.h"
#ifdef ZOV_HAVE_SDL2
#include "platform/window_backend.h"
#endif

namespace zov {

void ApplyProgramSettings(const ProgramOptions& options) {
  for (const std::string& map : options.driveMaps) MapDrive(map[0], map.substr(2));
}

// --window and --terminal choose; without either the program opens its
// window when a display is there and it can be opened, else it runs in
// the terminal.
std::string StartBackend(const ProgramOptions& options) {
#ifdef ZOV_HAVE_SDL2
  if (options.backend == "window") return StartWindowBackend(options.mouse);
  if (options.backend.empty() && WindowDisplayAvailable() && StartWindowBackend(options.mouse).empty())
    return "";
#else
  if (options.backend == "window") return "zov: das Fenster ist in diesem Build nicht verfügbar.";
#endif
  return StartTerminalBackend(options.mouse);
}

}  // namespace zov
