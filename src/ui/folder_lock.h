// The data folder's lock as the dialogs take it for their write steps.
#pragma once

#include "store/data_lock.h"

namespace zov {

// Takes the lock for a dialog's write step. When another ZOV process holds
// it, a box says "Datenordner wird von einem anderen ZOV-Prozess benutzt"
// and asks "Nochmal versuchen ?": Ja tries again, Nein gives the write up.
// True when the lock is held; false when the user gave up or the lock file
// could not be made (a message said so). Nothing is written then.
bool LockForWriting(DataFolderLock& lock);

}  // namespace zov
