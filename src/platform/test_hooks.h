// Hooks for the tests of the platform layer: device faults forced on
// purpose. Only the tests set them (the file faults: platform/file_faults.h).
#pragma once

namespace zov {

// After `bytes` more bytes every printer write fails with errno `err`
// (negative bytes: never).
void SetPrinterWriteFailureForTests(long bytes, int err);

}  // namespace zov
