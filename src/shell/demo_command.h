// `zov demo DIR`: the demonstration data folder, written by the program
// itself so that an installed ZOV can show what it does.
#pragma once

#include <ostream>
#include <string>

namespace zov {

// Writes the demo data set into osFolder; one line on out when done, one
// on err when not. An exit status of the commands.
int RunDemo(const std::string& osFolder, std::ostream& out, std::ostream& err);

}  // namespace zov
