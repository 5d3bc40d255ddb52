// Backup and restore of the data files: TITEL.DAT and the price files are
// copied to and from the backup drive through one verified file copy.
#pragma once

#include <string_view>

#include "platform/files/result_codes.h"

namespace zov {

// CopyFile results besides 0 and the file system's error numbers.
inline constexpr int kCopyNoMedium = -1;   // target drive gives no free space
inline constexpr int kCopySameOrBad = -2;  // same file, or the copy reads back differently
inline constexpr int kCopyDiskFull = kDiskFull;  // not enough room, or a short write
inline constexpr int kCopyStopped = -3;    // Esc during the copy: the old target stays

// Copies source to target (CP437 program paths, "X:" drive letters
// allowed) and verifies the copy byte for byte. The source must be a
// regular file, not a link (error 5 otherwise); no more than the size it
// had when it was opened is copied. Esc during a long copy stops it. The copy is written beside
// the target, synced and only then renamed over it, so a failed copy leaves
// an existing target as it was. A file is never copied onto itself.
int CopyFile(std::string_view source, std::string_view target);

// The report of one copy: a panel line at the cursor (0 and file errors)
// or a message box (-1, -2, 101).
void ReportCopy(std::string_view name, int result);

// The dialogs behind the menu items "Sichern Dateien" and "Einlagern Dateien".
void BackupFiles();
void RestoreFiles();

}  // namespace zov
