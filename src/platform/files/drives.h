// Drive letters on this system: each letter maps to a directory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zov {

// Maps a drive letter (A..Z) to a directory (CP437 path). An empty
// directory removes the mapping. A relative directory is taken from the
// current directory at the time of mapping, so a later change of
// directory does not move the drive.
void MapDrive(char letter, std::string_view directory);
// The directory of a letter, or "" when it is not mapped.
std::string DriveDirectory(char letter);
// "X:rest" becomes directory-of-X + rest; other paths stay as they are.
// An unmapped letter stays as written (it then names no existing file).
std::string ResolveDrivePath(std::string_view cp437Path);
// Restores the default table: C: the file-system root, A: the folder
// "backup" inside the data folder given.
void ResetDrives(std::string_view dataFolder);
// True while a letter keeps the directory ResetDrives gave it (A:); false
// once the settings file or the command line mapped it.
bool DriveIsDefault(char letter);

// The number of drives: the number (A = 1) of the highest mapped letter.
int DriveCount();
// Mapped diskette letters (A: and B:).
int DisketteCount();
// The drive of an operating-system directory: the letter whose directory
// contains it (the longest match wins); 0 when no drive contains it.
char DriveOfOsPath(const std::string& osPath);
// The drive of the current directory; C when no drive contains it.
char CurrentDrive();
// The directory of a letter as an absolute operating-system path without a
// trailing slash ("/" for the root); "" when the letter is not mapped or
// its directory does not exist.
std::string DriveOsDirectory(char letter);
// Free bytes on the file system of a drive; -1 when it is not mapped or
// cannot be queried.
long long DriveFreeBytes(char letter);

}  // namespace zov
