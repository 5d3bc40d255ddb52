#include "shell/shell.h"

namespace zov {

int RunProgram(int, char**) { return 0; }

}  // namespace zov
