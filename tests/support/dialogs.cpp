/*
 * Runs dialogs against the headless back end. When the back end throws ScriptExhausted, the dialog
 * is waiting for input it will not get, and the exception's message carries the screen text.
 */
#include "support/dialogs.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/backends/scripted/headless.h"

namespace zov::testing_support {
namespace {

// Empty when the dialog returned before the scripted input ran out.
std::optional<std::string> WaitingScreen(const std::function<void()>& dialog) {
  try {
    dialog();
  } catch (const headless::ScriptExhausted& e) {
    return std::string(e.what());
  }
  return std::nullopt;
}

}  // namespace

std::string ScreenWhenWaiting(const std::function<void()>& dialog) { return WaitingScreen(dialog).value_or(""); }

std::string ScreenWhereItWaits(const std::function<void()>& dialog) {
  std::optional<std::string> screen = WaitingScreen(dialog);
  if (!screen) ADD_FAILURE() << "the dialog ended";
  return screen.value_or("");
}

std::string ScreensOfRun(const std::function<void()>& dialog) {
  // Screens are only collected while keeping is switched on.
  headless::KeepScreensAtKeys(true);
  std::string screens;
  try {
    dialog();
    screens = headless::ScreenUtf8();
  } catch (const headless::ScriptExhausted& e) {
    screens = e.what();
  }
  // Prepending reverses the kept list, so its last entry comes first and the final screen stays at
  // the bottom.
  for (const std::string& s : headless::ScreensAtKeys()) screens = s + "\n" + screens;
  headless::KeepScreensAtKeys(false);
  return screens;
}

}  // namespace zov::testing_support
