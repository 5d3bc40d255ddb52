/*
 * Saves the dialog's screen state when a guard is built and restores it when the guard is
 * destroyed, so the restore happens on every exit path.
 */
#include "ui/screen_state.h"

#include <exception>

#include "platform/machine/backend.h"
#include "platform/machine/console.h"

namespace zov {

ScreenStateGuard::ScreenStateGuard(KeepScreen keep, WindowAfter after)
    : exceptions_(std::uncaught_exceptions()), attr_(TextAttr()), shown_(MouseShown()), after_(after) {
  GetWindow(x1_, y1_, x2_, y2_);
  HideMouse();
  if (keep == KeepScreen::Contents) SaveScreen(saved_);
}

void ScreenStateGuard::RestoreWindow() const { Window(x1_, y1_, x2_, y2_); }

ScreenStateGuard::~ScreenStateGuard() {
  if (after_ == WindowAfter::WholeScreen) Window(1, 1, 80, 25);
  else RestoreWindow();
  HideMouse();
  // The characters are left unrestored only when an exception started during the guard's life and
  // the scripted input has ended; the copy is freed either way.
  const bool waitsForEver = std::uncaught_exceptions() > exceptions_ && ActiveBackend().InputEnded();
  if (saved_ && !waitsForEver) RestoreScreen(saved_);
  FreeScreen(saved_);
  SetTextAttr(attr_);
  if (shown_) ShowMouse();
}

PointerVisibility::PointerVisibility() : wasShown_(MouseShown()) { HideMouse(); }

PointerVisibility::~PointerVisibility() {
  if (wasShown_) ShowMouse();
  else HideMouse();
}

}  // namespace zov
