#include <string>

#include "platform/drives.h"
#include "platform/terminal_backend.h"
#include "shell/shell.h"

namespace zov {

void ApplyProgramSettings(const ProgramOptions& options) {
  for (const std::string& map : options.driveMaps) MapDrive(map[0], map.substr(2));
}

std::string StartBackend(const ProgramOptions& options) {
  if (options.backend == "window") return "zov: das Fenster ist in diesem Build nicht verfügbar.";
  return StartTerminalBackend(options.mouse);
}

}  // namespace zov
