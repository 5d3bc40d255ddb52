#include "support/dialogs.h"

#include "platform/headless.h"

namespace zov::testing_support {

std::optional<std::string> ScreenIfWaiting(const std::function<void()>& dialog) {
  try {
    dialog();
  } catch (const headless::ScriptExhausted& e) {
    return std::string(e.what());
  }
  return std::nullopt;
}

std::string ScreenWhenWaiting(const std::function<void()>& dialog) {
  return ScreenIfWaiting(dialog).value_or("");
}

}  // namespace zov::testing_support
