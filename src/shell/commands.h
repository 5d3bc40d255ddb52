// The dialogs behind the menu commands; each runs to its end.
#pragma once

namespace zov {

// Runs the dialog of a command code; false when the code has no dialog.
bool RunDialog(int code);

}  // namespace zov
