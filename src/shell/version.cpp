#include "shell/version.h"

#include "zov_version.h"  // written by the build

namespace zov {

const char* ProgramVersion() { return ZOV_VERSION_TEXT; }

}  // namespace zov
