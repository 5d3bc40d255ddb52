// The terminal description curses works with: the one TERM names, or the
// closest common one where this machine has no description of TERM.
#pragma once

#include <string>

namespace zov {

// The name of the description to use for term (TERM): term itself when
// the terminal database knows it, else the first known of xterm-256color,
// xterm and vt100; "" when none is known.
std::string UsableTerminalEntry(const char* term);

}  // namespace zov
