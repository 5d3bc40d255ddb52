#include "platform/backends/terminal/terminal_entry.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

namespace zov {
namespace {

bool Known(const char* name) {
  int err = 0;
  TERMINAL* saved = cur_term;
  // Read into a description of its own, then the one in use is put back.
  if (setupterm(name, STDOUT_FILENO, &err) != OK) {
    set_curterm(saved);
    return false;
  }
  TERMINAL* probe = set_curterm(saved);
  if (probe && probe != saved) del_curterm(probe);
  return true;
}

}  // namespace

std::string UsableTerminalEntry(const char* term) {
  if (term && *term && Known(term)) return term;
  for (const char* common : {"xterm-256color", "xterm", "vt100"})
    if (Known(common)) return common;
  return "";
}

}  // namespace zov
