// Hooks for the tests of the platform layer: device faults forced on
// purpose. Only the tests set them (the file faults: platform/files/file_faults.h).
#pragma once

#include <chrono>

namespace zov {

// After `bytes` more bytes every printer write fails with errno `err`
// (negative bytes: never).
void SetPrinterWriteFailureForTests(long bytes, int err);

// The clock the console's idle detection measures the program's work
// between two polls by (nullptr: the steady clock). A test sets one that
// stands still to have every unchanged poll taken for a wait, however slow
// the machine.
void SetWorkClockForTests(std::chrono::steady_clock::time_point (*clock)());

}  // namespace zov
