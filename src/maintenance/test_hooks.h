// Hooks for the tests of the maintenance dialogs: copy faults and drive
// sizes forced on purpose. Only the tests set them.
#pragma once

#include <functional>
#include <string_view>

namespace zov {

enum class CopyFault { None, ShortWrite, ReadBackDiffers };
// The next copy whose target name ends with `targetName` (any case) fails
// the given way; one copy only.
void SetCopyFaultForTests(CopyFault fault, std::string_view targetName = {});
// Replaces the free-space query of drive letters (null: the real one).
void SetDriveFreeBytesForTests(std::function<long long(char)> query);

}  // namespace zov
