// Hooks for the tests of the shell. Only the tests set them.
#pragma once

#include <functional>

namespace zov {

// Replaces the dialogs behind the menu commands (true: a dialog ran).
extern std::function<bool(int)> CommandOverride;

}  // namespace zov
