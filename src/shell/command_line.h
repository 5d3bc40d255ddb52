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

// True when the arguments (without the program name) ask for a command,
// --help or --version rather than the interactive program.
bool IsCommandLine(const std::vector<std::string>& args);

// Flushes the output; false, with a message on `err`, when any of it was
// lost (a full disk, a closed pipe).
bool OutputWritten(std::ostream& out, std::ostream& err);

// Runs the command; output on `out`, messages on `err` (UTF-8). The
// working directory is the data folder afterwards (--data) as for the
// interactive program. Result: the exit status.
int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace zov
