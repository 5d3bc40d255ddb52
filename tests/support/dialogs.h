// Running a dialog of the headless back end until it waits for input
// that the script no longer has.
#pragma once

#include <functional>
#include <string>

namespace zov::testing_support {

// Runs a dialog whose script ends while it waits; returns the screen it
// waited on ("" when it did not wait).
std::string ScreenWhenWaiting(const std::function<void()>& dialog);
// The same for a dialog that must wait: a test failure when it ended.
std::string ScreenWhereItWaits(const std::function<void()>& dialog);
// Every screen a dialog showed on its way (at each key it took, closed
// messages included), oldest last, then the screen it ended or waited on.
std::string ScreensOfRun(const std::function<void()>& dialog);

}  // namespace zov::testing_support
