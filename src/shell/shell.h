// The program shell: start-up, menu bar and command dispatch.
#pragma once

namespace zov {

int RunProgram(int argc, char** argv);

}  // namespace zov
