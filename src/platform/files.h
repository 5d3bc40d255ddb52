// File-system services. Program paths are CP437 text; the file system
// holds UTF-8 names. Every name is found without regard to case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zov {

// The operating-system path (UTF-8) for a program path (CP437). A drive
// letter with a colon resolves through the drive table; each component
// that exists under another case is replaced by the existing name, so
// "TITEL.DAT" finds "titel.dat". Components that do not exist stay as given.
std::string OsPath(std::string_view cp437Path);

// As OsPath, but "" when no entry of that name exists.
std::string ResolveExistingPath(std::string_view cp437Path);

// Writes data to a temporary file beside osPath, flushes it to disk and
// renames it over osPath (then syncs the directory). A crash leaves the old
// or the new file, never neither. Result 0 or an errno value.
int WriteFileAtomic(const std::string& osPath, const void* data, std::size_t size);

// Syncs a finished file and renames it over another (both OS paths):
// the data-safe way to replace a file. Result 0 or an errno value.
int ReplaceFile(const std::string& fromOsPath, const std::string& toOsPath);

// Syncs the directory that holds osPath, so a rename in it is durable.
void SyncDirectoryOf(const std::string& osPath);

// Writes a fixed-size record with one write call at a byte offset, so a
// crash never leaves half of it: 0, 101 (disk full) or a DOS error number.
int WriteRecordAt(int fd, const void* data, std::size_t size, std::int64_t offset);
// Reads up to size bytes at a byte offset; got is short only at the end
// of the file. 0 or a DOS error number.
int ReadAt(int fd, void* data, std::size_t size, std::int64_t offset, std::size_t& got);

// True when the program may create and replace files in an operating-system
// directory (checked with the program's effective rights; a read-only
// file system counts as not writable).
bool DirectoryWritable(const std::string& osDir);

// True for the errno values of a file or folder that may be read but not
// written (no permission, read-only file system).
bool IsReadOnlyError(int err);

// Maps an errno value to the DOS-style result codes the dialogs report
// (2 file not found, 3 path not found, 5 access denied, ...).
int DosErrorFromErrno(int err);

}  // namespace zov
