// Folders with the folders above them.
#pragma once

#include <string>

namespace zov {

// Creates a folder and the missing folders above it; 0 also when it exists.
[[nodiscard]] int MakeFolderWithParents(const std::string& osPath);

}  // namespace zov
