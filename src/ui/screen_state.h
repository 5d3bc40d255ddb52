// The screen state a dialog finds and leaves as it found it.
#pragma once

#include <cstdint>

#include "ui/screen.h"

namespace zov {

// Whether the guard also keeps the characters of the screen.
enum class KeepScreen { StateOnly, Contents };
// The text window the guard leaves: the one it found, or the whole screen
// (the dialogs of the menu commands end on the whole screen).
enum class WindowAfter { AsFound, WholeScreen };

// Remembers colours, text window, pointer visibility and, with
// KeepScreen::Contents, the screen's characters, hides the pointer, and
// puts them all back when it goes out of scope, on every way out: a return,
// a break or an exception. Only when the input has ended (the test back
// end's script ran out while the dialog waited) do the characters stay as
// the waiting dialog showed them.
class ScreenStateGuard {
 public:
  explicit ScreenStateGuard(KeepScreen keep = KeepScreen::StateOnly, WindowAfter after = WindowAfter::AsFound);
  ~ScreenStateGuard();
  ScreenStateGuard(const ScreenStateGuard&) = delete;
  ScreenStateGuard& operator=(const ScreenStateGuard&) = delete;

  // The text window as found, before the guard ends.
  void RestoreWindow() const;

 private:
  int exceptions_;  // in flight when the guard began
  std::uint8_t attr_;
  bool shown_;
  WindowAfter after_;
  int x1_ = 1, y1_ = 1, x2_ = 80, y2_ = 25;
  ScreenCopy saved_;
};

// Keeps the pointer's visibility: hides it while alive, shows it again at
// the end only when it was visible before.
class PointerVisibility {
 public:
  PointerVisibility();
  ~PointerVisibility();
  PointerVisibility(const PointerVisibility&) = delete;
  PointerVisibility& operator=(const PointerVisibility&) = delete;
  bool WasShown() const { return wasShown_; }

 private:
  bool wasShown_;
};

}  // namespace zov
