/*
 * Runs shell commands through popen and collects their standard output, and quotes single words so
 * the shell takes them literally.
 */
#include "support/commands.h"

#include <cstdio>

namespace zov::testing_support {

std::string CommandOutput(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  pclose(pipe);
  return out;
}

std::string ShellQuoted(const std::string& word) {
  std::string out = "'";
  // A quote becomes '\'' (close, escaped quote, reopen), so it's gives 'it'\''s'.
  for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace zov::testing_support
