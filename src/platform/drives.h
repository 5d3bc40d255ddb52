// Drive letters on this system: each letter maps to a directory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zov {

// Maps a drive letter (A..Z) to a directory (CP437 path). An empty
// directory removes the mapping.
void MapDrive(char letter, std::string_view directory);
// The directory of a letter, or "" when it is not mapped.
std::string DriveDirectory(char letter);
// "X:rest" becomes directory-of-X + rest; other paths stay as they are.
// An unmapped letter stays as written (it then names no existing file).
std::string ResolveDrivePath(std::string_view cp437Path);
// Restores the default table: C: the file-system root, A: "backup"
// beside the data folder given.
void ResetDrives(std::string_view dataFolder);

}  // namespace zov
