// The data folder's lock as the commands that write take it.
#pragma once

#include <ostream>

#include "store/data_lock.h"

namespace zov {

// How long a command waits for another ZOV process's write to end.
inline constexpr double kCommandLockWaitSeconds = 30;

// Held by a command from Take() to its end. Take waits up to 30 s for
// another process, saying so on `err` once; then (or when the lock file
// cannot be made) it says what failed and gives false: the command ends
// with exit 2 without writing.
class CommandLock {
 public:
  [[nodiscard]] bool Take(std::ostream& err);

 private:
  DataFolderLock lock_;
};

}  // namespace zov
