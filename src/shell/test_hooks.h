// Hooks for the tests of the shell. Only the tests set them.
#pragma once

#include <functional>

namespace zov {

struct MenuItem;

// Replaces the dialogs behind the menu items (true: a dialog ran).
extern std::function<bool(const MenuItem&)> CommandOverride;

}  // namespace zov
