// The commands of the program for scripts: the same binary, run with a
// command word, works in the data folder without a screen.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace zov {

// Exit statuses of the commands.
inline constexpr int kExitDone = 0;        // every line taken / the output written
inline constexpr int kExitPassedOver = 1;  // an import passed lines over
inline constexpr int kExitError = 2;       // nothing (or not all) done: see the message

// What RunCommandLine returns for a line that names no command: the
// program on the screen runs.
inline constexpr int kRunScreen = -1;

struct ProgramOptions;

// Flushes the output; false, with a message on `err`, when any of it was
// lost (a full disk, a closed pipe).
bool OutputWritten(std::ostream& out, std::ostream& err);

// The program's one parser for the arguments (without the program name):
// runs the command they name (or --help, --version); output on `out`,
// messages on `err` (UTF-8). The working directory is the data folder
// afterwards (--data) as for the interactive program. Result: the exit
// status, or kRunScreen when no command is named, with the options of the
// program on the screen in `screen` (when given).
int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                   ProgramOptions* screen = nullptr);

}  // namespace zov
