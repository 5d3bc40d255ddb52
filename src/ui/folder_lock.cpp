/*
 * Takes the data folder's lock in a loop. A free lock returns true at once, and any failure other
 * than busy ends with a message. A busy lock shows a framed box over the kept screen and asks
 * whether to try again.
 */
#include "ui/folder_lock.h"

#include <string>

#include "platform/machine/console.h"
#include "platform/files/result_codes.h"
#include "ui/boxes.h"
#include "ui/screen.h"
#include "ui/screen_state.h"

namespace zov {

bool LockForWriting(DataFolderLock& lock) {
  for (;;) {
    int rc = lock.TryAcquire();
    if (rc == 0) return true;
    // Only the busy code is worth retrying; any other non-zero code means the lock file itself
    // could not be made.
    if (rc != kLockBusy) {
      ShowMessageLines("Sperrdatei", "  Die Sperrdatei des Datenordners " + std::string(kLockFileName),
                       "  kann nicht angelegt werden (Fehler " + std::to_string(rc) + ").",
                       "  Es wurde nichts gespeichert.");
      return false;
    }
    // The text above the question, in a box of its own.
    const auto& p = TheMachine().ScreenPalette;
    ScreenStateGuard guard(KeepScreen::Contents);
    Window(1, 1, 80, 25);
    ClearArea(10, 13, 71, 16, p.MenuBack);
    TextColor(p.MenuText);
    TextBackground(p.MenuBack);
    DrawFrame(10, 13, 71, 16, 1);
    TextColor(p.DeskText);
    const std::string text(kFolderBusyText);
    WriteAt(41 - static_cast<int>(text.size()) / 2, 14, text);
    WriteAt(12, 15, "Es wurde noch nichts gespeichert.");
    if (!AskJaNein("Nochmal versuchen ?", true)) return false;
  }
}

}  // namespace zov
