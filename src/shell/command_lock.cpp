/*
 * Turns the outcome of taking the data folder lock into messages on err and a yes or no for the
 * command.
 */
#include "shell/command_lock.h"

#include "platform/files/result_codes.h"

namespace zov {

bool CommandLock::Take(std::ostream& err) {
  // The callback writes the one waiting notice and flushes it so that it shows while the wait
  // lasts.
  int rc = lock_.Acquire(kCommandLockWaitSeconds, [&] {
    err << "zov: " << kFolderBusyText << ", warte bis zu " << kCommandLockWaitSeconds << " s\n";
    err.flush();
  });
  if (rc == 0) return true;
  // Any other nonzero code means the lock file could not be made.
  if (rc == kLockBusy)
    err << "zov: " << kFolderBusyText << "\n";
  else
    err << "zov: Sperrdatei " << kLockFileName << " des Datenordners nicht anlegbar (Fehler " << rc << ")\n";
  return false;
}

}  // namespace zov
