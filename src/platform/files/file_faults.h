// Fault injection into the program's file calls, for the tests only.
// Every call of platform/files/files that changes the disk is one numbered write
// step (counted from 1 after ResetFileSteps). A test can make the process
// end at once before a chosen step (as a kill or a power cut would), or
// make the steps from a chosen one on fail as on a full or broken disk.
#pragma once

namespace zov {

enum class FileFault {
  None,
  Stop,      // _exit(kFileStopExitCode) before the chosen step
  DiskFull,  // from the chosen step on: a write puts half its bytes and
             // fails with ENOSPC, every other step fails with ENOSPC
  IoError,   // from the chosen step on every step fails with EIO
};

inline constexpr int kFileStopExitCode = 86;

// Sets the fault and restarts the step count.
void SetFileFault(FileFault fault, long step);
// Restarts the step count and clears the fault.
void ResetFileSteps();
// The number of write steps since the last reset.
long FileStepCount();

}  // namespace zov
