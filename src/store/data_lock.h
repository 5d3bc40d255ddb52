// The lock of the data folder. Every operation that writes the folder's
// files (a command that writes, a dialog's write step) holds an exclusive
// lock (flock) on "ZOV.LCK" in the data folder for as long as it writes;
// readers take none. The lock file also carries a change counter that
// each writer advances when it lets go, so a process sees whether another
// one wrote since it last looked and reads the title list again.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/files/files.h"

namespace zov {

inline constexpr std::string_view kLockFileName = "ZOV.LCK";
inline constexpr std::string_view kFolderBusyText = "Datenordner wird von einem anderen ZOV-Prozess benutzt";

// What this process knows of the data folder's lock; the data set keeps it.
struct DataFolderLockState {
  int Fd = -1;
  int Depth = 0;              // holders of this process
  std::uint64_t Seen = 0;     // the change counter this process last saw
  FileStamp SeenIn;           // in this lock file, as it was then
  bool SeenKnown = false;
};

// Holds the lock of the data folder (the current folder) while it lives.
// Holders nest within a process: only the outermost one takes and drops
// the lock. When it takes the lock and another process wrote since, the
// title list in memory is brought up to the title file first.
class DataFolderLock {
 public:
  DataFolderLock() = default;
  ~DataFolderLock() { Release(); }
  DataFolderLock(const DataFolderLock&) = delete;
  DataFolderLock& operator=(const DataFolderLock&) = delete;

  // One try, never waits: 0 held, kLockBusy when another process holds
  // it, else the DOS error of making the lock file. In a folder that may
  // only be read no lock is needed (nothing can be written): 0.
  [[nodiscard]] int TryAcquire();
  // Tries until it holds the lock or `seconds` have passed, calling
  // `waiting` once before the first wait. 0, kLockBusy or an error.
  [[nodiscard]] int Acquire(double seconds, const std::function<void()>& waiting = {});
  void Release();
  bool Held() const { return held_; }

 private:
  bool held_ = false;
};

// True while this process holds the data folder's lock.
bool DataFolderLocked();
// Reads the title list again when another process changed the data
// folder since this process last looked (readers call it before they show
// titles). True when it read them again.
bool RefreshIfChangedElsewhere();

// How long a waiting writer sleeps between two tries (the tests shorten
// or replace it).
void SetLockPause(const std::function<void(double seconds)>& pause);

}  // namespace zov
