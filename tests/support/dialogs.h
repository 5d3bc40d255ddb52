// Running a dialog of the headless back end until it waits for input
// that the script no longer has.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace zov::testing_support {

// The screen the dialog waited on, or nothing when it ended.
std::optional<std::string> ScreenIfWaiting(const std::function<void()>& dialog);

// The screen the dialog waited on ("" when it ended).
std::string ScreenWhenWaiting(const std::function<void()>& dialog);

}  // namespace zov::testing_support
