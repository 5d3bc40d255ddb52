// Running outside tools (tmux, poppler, imagemagick) from tests.
#pragma once

#include <string>

namespace zov::testing_support {

// Standard output of a shell command line.
std::string CommandOutput(const std::string& command);

// A word for the shell: in single quotes, quotes inside escaped.
std::string ShellQuoted(const std::string& word);

}  // namespace zov::testing_support
