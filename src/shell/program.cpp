// The program entry on this system: options, data folder and back end.
#include <cstdio>
#include <iostream>

#include "platform/machine/console.h"
#include "platform/files/files.h"
#include "platform/files/drives.h"
#include "platform/files/settings.h"
#include "platform/backends/terminal/terminal_backend.h"
#include "shell/command_line.h"
#include "shell/data_folder.h"
#include "shell/shell.h"

namespace zov {

int RunProgram(int argc, char** argv) {
  // A command word (or --help, --version): the commands for scripts;
  // without one the program on the screen.
  std::vector<std::string> args(argv + 1, argv + argc);
  ProgramOptions options;
  if (int rc = RunCommandLine(args, std::cout, std::cerr, &options); rc != kRunScreen) {
    // Whatever still sits in the C library's buffer leaves it here.
    if (rc != kExitError && !OutputWritten(std::cout, std::cerr)) rc = kExitError;
    return rc;
  }
  if (!DefaultDataFolder(options.dataDir, std::cerr)) return 2;
  if (!options.dataDir.empty() && ChangeCurrentFolder(options.dataDir) != 0) {
    std::fprintf(stderr, "zov: Datenordner %s nicht gefunden\n", options.dataDir.c_str());
    return 2;
  }
  std::string cwd = CurrentFolder();
  ResetDrives(cwd.empty() ? "." : cwd);
  // The user's settings, the data folder's, the command line over both.
  // Without a settings file (the usual case) the defaults stay.
  const std::vector<HeldSetting> held = ApplyProgramSettings(options);
  std::string err = StartBackend(options);
  if (!err.empty()) {
    std::fprintf(stderr, "%s\n", err.c_str());
    return 2;
  }
  int rc = StartUp(options.adapterArg);
  if (rc != 0) Halt(rc);
  DrawDesktop();
  AskAboutFolderSettings(held);
  MenuLoop();
  Halt(0);
}

}  // namespace zov
