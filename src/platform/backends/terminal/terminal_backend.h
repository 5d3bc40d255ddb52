// The terminal back end: the 80 x 25 screen in any modern terminal
// through ncurses, keys decoded to PC scan codes, xterm mouse reports.
#pragma once

#include <string>

namespace zov {

// Starts the terminal back end and installs it. Result: "" on success,
// otherwise a message for the user (no terminal, ...).
std::string StartTerminalBackend(bool withMouse);

}  // namespace zov
