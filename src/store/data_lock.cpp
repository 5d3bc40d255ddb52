#include "store/data_lock.h"

#include <chrono>
#include <string>
#include <thread>

#include "platform/files/files.h"
#include "platform/files/result_codes.h"
#include "store/lists.h"
#include "store/title_file.h"

namespace zov {
namespace {

constexpr double kPauseSeconds = 0.1;

struct LockState {
  int Fd = -1;
  int Depth = 0;              // holders of this process
  std::uint64_t Seen = 0;     // the change counter this process last saw
  FileStamp SeenIn;           // in this lock file, as it was then
  bool SeenKnown = false;
};
LockState g_lock;

void RealPause(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }
std::function<void(double)> g_pause = RealPause;

// The title list follows the title file when the counter moved.
bool CatchUp(int fd) {
  const std::uint64_t counter = ReadLockCounter(fd);
  const FileStamp in = StampOfFile(fd);
  // The file's stamp too: a lock file made anew starts its count again.
  bool changed = !g_lock.SeenKnown || counter != g_lock.Seen || !(in == g_lock.SeenIn);
  g_lock.Seen = counter;
  g_lock.SeenIn = in;
  g_lock.SeenKnown = true;
  if (!changed || !TitleFileIsOpen()) return false;
  (void)RefreshTitleList();  // a read error shows when the titles are used
  return true;
}

}  // namespace

int DataFolderLock::TryAcquire() {
  if (held_) return 0;
  if (g_lock.Depth > 0) {
    ++g_lock.Depth;
    held_ = true;
    return 0;
  }
  int fd = -1;
  if (int rc = OpenLockFile(OsPath(kLockFileName), fd); rc != 0) {
    // A folder that may only be read: whatever tries to write in it fails
    // and says so; there is nothing to guard.
    if (rc == kAccessDenied && !DirectoryWritable(OsPath("."))) {
      ++g_lock.Depth;
      held_ = true;
      return 0;
    }
    return rc;
  }
  if (int rc = TryLockFile(fd); rc != 0) {
    (void)CloseFile(fd);
    return rc;
  }
  g_lock.Fd = fd;
  g_lock.Depth = 1;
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
  if (--g_lock.Depth > 0 || g_lock.Fd < 0) return;
  // Whatever this process wrote is told to the others by the counter.
  std::uint64_t next = ReadLockCounter(g_lock.Fd) + 1;
  WriteLockCounter(g_lock.Fd, next);
  g_lock.Seen = ReadLockCounter(g_lock.Fd);
  g_lock.SeenIn = StampOfFile(g_lock.Fd);
  g_lock.SeenKnown = true;
  UnlockFile(g_lock.Fd);
  (void)CloseFile(g_lock.Fd);
}

bool DataFolderLocked() { return g_lock.Depth > 0; }

bool RefreshIfChangedElsewhere() {
  if (g_lock.Depth > 0) return false;  // the holder is up to date
  int fd = -1;
  std::string os = ResolveExistingPath(kLockFileName);
  if (os.empty() || OpenFileForReading(os, fd) != 0) return false;
  const bool changed = CatchUp(fd);
  (void)CloseFile(fd);
  return changed;
}

void SetLockPause(const std::function<void(double seconds)>& pause) { g_pause = pause ? pause : RealPause; }

}  // namespace zov
