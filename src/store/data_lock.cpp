#include "store/data_lock.h"

#include <chrono>
#include <string>
#include <thread>

#include "platform/files/files.h"
#include "platform/files/result_codes.h"
#include "store/data_set.h"
#include "store/lists.h"
#include "store/title_file.h"

namespace zov {
namespace {

constexpr double kPauseSeconds = 0.1;

DataFolderLockState& LockState() { return Data().FolderLock; }

void RealPause(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }
std::function<void(double)> g_pause = RealPause;

// The title list follows the title file when the counter moved.
bool CatchUp(int fd) {
  const std::uint64_t counter = ReadLockCounter(fd);
  const FileStamp in = StampOfFile(fd);
  // The file's stamp too: a lock file made anew starts its count again.
  bool changed = !LockState().SeenKnown || counter != LockState().Seen || !(in == LockState().SeenIn);
  LockState().Seen = counter;
  LockState().SeenIn = in;
  LockState().SeenKnown = true;
  if (!changed || !TitleFileIsOpen()) return false;
  (void)RefreshTitleList();  // a read error shows when the titles are used
  return true;
}

}  // namespace

int DataFolderLock::TryAcquire() {
  if (held_) return 0;
  if (LockState().Depth > 0) {
    ++LockState().Depth;
    held_ = true;
    return 0;
  }
  int fd = -1;
  if (int rc = OpenLockFile(OsPath(kLockFileName), fd); rc != 0) {
    // A folder that may only be read: whatever tries to write in it fails
    // and says so; there is nothing to guard.
    if (rc == kAccessDenied && !DirectoryWritable(OsPath("."))) {
      ++LockState().Depth;
      held_ = true;
      return 0;
    }
    return rc;
  }
  if (int rc = TryLockFile(fd); rc != 0) {
    (void)CloseFile(fd);
    return rc;
  }
  LockState().Fd = fd;
  LockState().Depth = 1;
  held_ = true;
  CatchUp(fd);
  return 0;
}

int DataFolderLock::Acquire(double seconds, const std::function<void()>& waiting) {
  int rc = TryAcquire();
  for (double waited = 0; rc == kLockBusy && waited < seconds; waited += kPauseSeconds) {
    if (waited == 0 && waiting) waiting();
    g_pause(kPauseSeconds);
    rc = TryAcquire();
  }
  return rc;
}

void DataFolderLock::Release() {
  if (!held_) return;
  held_ = false;
  if (--LockState().Depth > 0 || LockState().Fd < 0) return;
  // Whatever this process wrote is told to the others by the counter.
  std::uint64_t next = ReadLockCounter(LockState().Fd) + 1;
  WriteLockCounter(LockState().Fd, next);
  LockState().Seen = ReadLockCounter(LockState().Fd);
  LockState().SeenIn = StampOfFile(LockState().Fd);
  LockState().SeenKnown = true;
  UnlockFile(LockState().Fd);
  (void)CloseFile(LockState().Fd);
}

bool DataFolderLocked() { return LockState().Depth > 0; }

bool RefreshIfChangedElsewhere() {
  if (LockState().Depth > 0) return false;  // the holder is up to date
  int fd = -1;
  std::string os = ResolveExistingPath(kLockFileName);
  if (os.empty() || OpenFileForReading(os, fd) != 0) return false;
  const bool changed = CatchUp(fd);
  (void)CloseFile(fd);
  return changed;
}

void SetLockPause(const std::function<void(double seconds)>& pause) { g_pause = pause ? pause : RealPause; }

}  // namespace zov
