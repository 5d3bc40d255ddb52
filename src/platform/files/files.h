// File-system services. Program paths are CP437 text; the file system
// holds UTF-8 names. Every name is found without regard to case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zov {

// The operating-system path (UTF-8) for a program path (CP437). A drive
// letter with a colon resolves through the drive table; each component
// that exists under another case is replaced by the existing name, so
// "TITEL.DAT" finds "titel.dat". Components that do not exist stay as given.
std::string OsPath(std::string_view cp437Path);

// As OsPath, but "" when no entry of that name exists.
std::string ResolveExistingPath(std::string_view cp437Path);

// True when a directory entry of that name exists (file or directory);
// the name is matched without regard to case.
bool FileExists(const std::string& name);

// ---- The program's file calls
// Every file call of the program goes through these functions (OS paths,
// results 0 or a DOS-style error number). The calls that change the disk
// (create, write, sync, truncate, rename, remove, make a folder) are the
// program's write steps; the tests can stop the process at any one of them
// or make them fail (platform/files/file_faults.h).

enum class ReadOpen {
  FollowLink,  // a link is followed to the file it names
  NoLink,      // a link is refused (error 5): files from others' folders
};
// Opens an existing regular file for reading. A FIFO, a device or a folder
// is refused (error 5) without waiting for it: the open does not block,
// and a FIFO with no writer or a device cannot stall the program.
[[nodiscard]] int OpenFileForReading(const std::string& osPath, int& fd, ReadOpen how = ReadOpen::FollowLink);

enum class WriteOpen {
  Existing,      // an existing regular file, read and write
  OpenOrCreate,  // the same, created empty when missing
  Scratch,       // a file of the program's own: a stale file of that name
                 // (or a link) is removed, then it is created exclusively
};
// Opens a file for writing. A symbolic link is never followed (error 5),
// nor is anything but a regular file accepted.
[[nodiscard]] int OpenFileForWriting(const std::string& osPath, WriteOpen how, int& fd);
// Closes fd (when open) and sets it to -1; the close's error, if any.
[[nodiscard]] int CloseFile(int& fd);

// Reads up to size bytes at a byte offset; got is short only at the end
// of the file.
[[nodiscard]] int ReadAt(int fd, void* data, std::size_t size, std::int64_t offset, std::size_t& got);
// Reads up to size bytes from the current position (short at the end).
[[nodiscard]] int ReadNext(int fd, void* data, std::size_t size, std::size_t& got);
// Moves the position of a file read with ReadNext back to its start.
[[nodiscard]] int RewindFile(int fd);
// Writes all of data at a byte offset: 0, 101 (disk full) or a DOS error.
[[nodiscard]] int WriteAt(int fd, const void* data, std::size_t size, std::int64_t offset);
// Writes a fixed-size record with one write call at a byte offset. When the
// write fails, a file it made longer is cut back to its old length: a
// failed record write leaves the file as it was.
[[nodiscard]] int WriteRecordAt(int fd, const void* data, std::size_t size, std::int64_t offset);
// The same for a block of records when the caller knows the file's size
// (no look at the file before the write): a failed write is cut back to
// oldSize.
[[nodiscard]] int WriteRecordsAt(int fd, const void* data, std::size_t size, std::int64_t offset,
                                 std::int64_t oldSize);
// Writes all of data at the current position (text and logs).
[[nodiscard]] int WriteNext(int fd, const void* data, std::size_t size);
[[nodiscard]] int SyncFile(int fd);
[[nodiscard]] int TruncateFile(int fd, std::int64_t size);
[[nodiscard]] int FileSize(int fd, std::int64_t& size);

// Renames a file of the program's own over another (a link at the target
// is replaced, never followed).
[[nodiscard]] int RenameFile(const std::string& fromOsPath, const std::string& toOsPath);
// Removes a file (a link itself, never its target); 0 also when missing.
[[nodiscard]] int RemoveFile(const std::string& osPath);
// Creates a folder; 0 also when it exists.
[[nodiscard]] int MakeFolder(const std::string& osPath);

struct FolderEntry {
  std::string Name;     // as the file system holds it (UTF-8)
  bool IsFolder = false;  // a folder (or a link to one)
  bool IsFile = false;    // a regular file (or a link to one)
  bool IsLink = false;    // a symbolic link (to whatever, or dangling)
};
// The entries of a folder without "." and "..", in the folder's order.
[[nodiscard]] int ListFolder(const std::string& osPath, std::vector<FolderEntry>& entries);
// True when osPath itself is a symbolic link (to whatever, or dangling).
bool IsLinkPath(const std::string& osPath);
// True when osPath names a folder (a link to one too).
bool IsFolderPath(const std::string& osPath);
// True when both paths name one file (the same device and inode).
bool SameFile(const std::string& aOsPath, const std::string& bOsPath);
// Drops the cached pages of a synced file, so that reading it again reads
// the medium.
void ForgetCachedData(int fd);
// Free bytes on the file system holding osPath; -1 when it is not there.
long long FreeBytesAt(const std::string& osPath);
// How many files the process may hold open at once (0: no limit known).
std::size_t OpenFileLimit();
// The working directory ("" when it cannot be had).
std::string CurrentFolder();
[[nodiscard]] int ChangeCurrentFolder(const std::string& osPath);
// The absolute path without links, "." or ".." ("" when it does not exist).
std::string CanonicalPath(const std::string& osPath);

// Writes data to a scratch file beside osPath, flushes it to disk and
// renames it over osPath (then syncs the directory). A crash leaves the old
// or the new file, never neither. 0 or a DOS error number.
[[nodiscard]] int WriteFileAtomic(const std::string& osPath, const void* data, std::size_t size);

// Syncs a finished scratch file and renames it over another (both OS
// paths): the data-safe way to replace a file. 0 or a DOS error number.
[[nodiscard]] int ReplaceFile(const std::string& fromOsPath, const std::string& toOsPath);

// Syncs the directory that holds osPath, so a rename in it is durable.
void SyncDirectoryOf(const std::string& osPath);

// True when the program may create and replace files in an operating-system
// directory (checked with the program's effective rights; a read-only
// file system counts as not writable).
bool DirectoryWritable(const std::string& osDir);

// True for the errno values of a file or folder that may be read but not
// written (no permission, read-only file system).
bool IsReadOnlyError(int err);

// True when an existing regular file (not a link) may only be read: its
// opening for writing would fail for want of rights or on a read-only
// file system.
bool FileMayOnlyBeRead(const std::string& osPath);

// ---- Locks and change stamps
// Opens (creating it when missing) a lock file: read and write, or only
// read when the folder may not be written. Never follows a link.
[[nodiscard]] int OpenLockFile(const std::string& osPath, int& fd);
// An exclusive lock on an open file (flock): 0 held, kLockBusy when another
// open file holds it, else a DOS error. Never waits. The kernel drops the
// lock when the file is closed or the process ends.
[[nodiscard]] int TryLockFile(int fd);
void UnlockFile(int fd);
// The change counter at the start of a lock file (0 when it has none).
std::uint64_t ReadLockCounter(int fd);
// Stores the change counter (a lock file that may only be read keeps its
// old one: its folder cannot be written either).
void WriteLockCounter(int fd, std::uint64_t counter);

// What tells a file's contents apart from an earlier state of them: the
// file itself (device, inode) and its size and modification time.
struct FileStamp {
  std::uint64_t Device = 0, Inode = 0;
  std::int64_t Size = -1, ModifiedNs = 0;
  bool operator==(const FileStamp&) const = default;
};
// The stamp of the file at osPath (a missing file: Size -1).
FileStamp StampOfPath(const std::string& osPath);
// The stamp of an open file.
FileStamp StampOfFile(int fd);

// True when an existing file may not be replaced by the user: it may only
// be read (FileMayOnlyBeRead), or its permissions let nobody write it
// (mode 444), which is honoured even where the program's rights would
// allow the write.
bool FileWriteProtected(const std::string& osPath);

// Maps an errno value to the DOS-style result codes the dialogs report
// (2 file not found, 3 path not found, 5 access denied, ...).
int DosErrorFromErrno(int err);

}  // namespace zov
