// The program's version as the build knows it.
#pragma once

namespace zov {

// "1.0.0", followed by the git description in brackets when the program
// was built from a git clone, e.g. "1.0.0 (v1.0.0-3-g1234abc)".
const char* ProgramVersion();

}  // namespace zov
