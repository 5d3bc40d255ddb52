/*
 * Turns CP437 program paths into operating-system paths, with each existing component matched
 * without regard to case, and wraps the POSIX file calls so that each returns 0 or a DOS-style
 * code from DosErrorFromErrno. Every call that changes the disk first passes through Step, which
 * counts it and, as SetFileFault arranged, may end the process or return an injected errno.
 * Whole-file replacement builds on these calls: a scratch file is written, synced and renamed,
 * then its directory is synced. Lock files carry a little-endian change counter in their first
 * eight bytes, and FileStamp records tell a file's states apart.
 */
#include "platform/files/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "base/cp437.h"
#include "platform/files/drives.h"
#include "platform/files/file_faults.h"
#include "platform/files/result_codes.h"

namespace zov {
namespace {

// Finds an entry of `dir` whose name equals `name` without regard to case.
// Exact matches win; "" when none.
std::string FindEntryNoCase(const std::string& dir, const std::string& name) {
  // An exact lstat hit needs no directory scan; because it uses lstat, a dangling link also counts
  // as a hit.
  std::string exact = (dir.empty() ? std::string(".") : dir) + "/" + name;
  struct stat st;
  if (lstat(exact.c_str(), &st) == 0) return name;
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return "";
  std::string found;
  // The wanted name is converted and upper-cased once, but each candidate is converted,
  // upper-cased and folded inside the loop. The first folded match in readdir order wins.
  std::string upper = Utf8ToCp437(name);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  while (dirent* e = readdir(d)) {
    std::string cand = Utf8ToCp437(e->d_name);
    for (char& c : cand) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Umlauts fold too: ä/Ä, ö/Ö, ü/Ü.
    auto fold = [](std::string& s) {
      for (char& c : s) {
        auto b = static_cast<unsigned char>(c);
        if (b == 0x84) c = static_cast<char>(0x8E);
        else if (b == 0x94) c = static_cast<char>(0x99);
        else if (b == 0x81) c = static_cast<char>(0x9A);
      }
    };
    fold(cand);
    std::string u = upper;
    fold(u);
    if (cand == u) { found = e->d_name; break; }
  }
  closedir(d);
  return found;
}

// Walks the path one component at a time. Once a component is not found, every later one is
// appended as given, because a missing folder has nothing to search. Example: "DOCS/TITEL.DAT"
// with "docs/titel.dat" on disk becomes "docs/titel.dat". If "docs" were missing, the result would
// be "DOCS/TITEL.DAT".
std::string Resolve(std::string_view cp437Path, bool mustExist) {
  std::string path = Cp437ToUtf8(ResolveDrivePath(cp437Path));
  if (path.empty()) return mustExist ? "" : path;
  std::string out;
  std::size_t i = 0;
  // A leading slash keeps the result absolute; a relative path starts empty and is searched from
  // ".".
  if (path[0] == '/') { out = "/"; i = 1; }
  bool missing = false;
  while (i <= path.size()) {
    std::size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    std::string comp = path.substr(i, j - i);
    if (!comp.empty()) {
      std::string dir = out.empty() ? "" : out;
      if (!dir.empty() && dir.back() == '/' && dir.size() > 1) dir.pop_back();
      std::string name = comp;
      // "." and ".." are kept as written, because a directory scan would not fold them to anything
      // else.
      if (!missing && comp != "." && comp != "..") {
        std::string hit = FindEntryNoCase(dir.empty() ? "." : dir, comp);
        if (hit.empty()) missing = true; else name = hit;
      }
      if (!out.empty() && out.back() != '/') out += '/';
      out += name;
    }
    if (j == path.size()) break;
    i = j + 1;
  }
  // A trailing slash on the input is kept, so a path naming a folder still ends in '/'.
  if (path.back() == '/' && (out.empty() || out.back() != '/')) out += '/';
  if (mustExist) {
    struct stat st;
    // lstat is used here too, so a dangling link at the last component still counts as existing.
    if (missing || lstat(out.c_str(), &st) != 0) return "";
  }
  return out;
}

}  // namespace

std::string OsPath(std::string_view cp437Path) { return Resolve(cp437Path, false); }

std::string ResolveExistingPath(std::string_view cp437Path) { return Resolve(cp437Path, true); }

// The name is a CP437 program path, not an operating-system path: it goes through the drive table
// and the case-insensitive lookup.
bool FileExists(const std::string& name) { return !ResolveExistingPath(name).empty(); }

// ---- Write steps and their faults

namespace {

// Shared by Step and SetFileFault: the active fault, the step it starts at, and the number of
// steps since the last reset.
FileFault g_fault = FileFault::None;
long g_faultStep = 0;
long g_steps = 0;

// Counts one write step; an errno value when the step is to fail.
[[nodiscard]] int Step() {
  ++g_steps;
  // Steps before the chosen one always pass. From the chosen step on, Stop exits only at that
  // exact step, while DiskFull and IoError fail every later step as well.
  if (g_fault == FileFault::None || g_steps < g_faultStep) return 0;
  switch (g_fault) {
    case FileFault::Stop:
      if (g_steps == g_faultStep) _exit(kFileStopExitCode);
      return 0;
    case FileFault::DiskFull: return ENOSPC;
    case FileFault::IoError: return EIO;
    case FileFault::None: break;
  }
  return 0;
}

// A write that may be cut short by an injected full disk: the count written
// or -errno.
ssize_t FaultyPwrite(int fd, const char* p, std::size_t size, off_t off, bool positioned) {
  // Each call is one step, so a WriteLoop under DiskFull uses several. Example with 10 bytes:
  // halves of 5, 2, 1 and 1 land, so put reaches 9 after four steps. The fifth step sees one byte
  // (size < 2), returns -ENOSPC and ends in kDiskFull.
  if (int err = Step(); err != 0) {
    if (err != ENOSPC || size < 2) return -err;
    // Half of it fits, then the disk is full.
    std::size_t half = size / 2;
    ssize_t n = positioned ? pwrite(fd, p, half, off) : write(fd, p, half);
    return n < 0 ? -errno : n;
  }
  ssize_t n = positioned ? pwrite(fd, p, size, off) : write(fd, p, size);
  return n < 0 ? -errno : n;
}

// Loops until every byte is written. EINTR retries the same chunk. A zero-byte write is reported
// as kDiskFull, so the loop cannot spin forever.
[[nodiscard]] int WriteLoop(int fd, const void* data, std::size_t size, std::int64_t offset, bool positioned) {
  const char* p = static_cast<const char*>(data);
  std::size_t put = 0;
  while (put < size) {
    ssize_t n = FaultyPwrite(fd, p + put, size - put, static_cast<off_t>(offset) + static_cast<off_t>(put),
                             positioned);
    if (n == -EINTR) continue;
    if (n < 0) return DosErrorFromErrno(static_cast<int>(-n));
    if (n == 0) return kDiskFull;
    put += static_cast<std::size_t>(n);
  }
  return 0;
}

}  // namespace

void SetFileFault(FileFault fault, long step) {
  g_fault = fault;
  g_faultStep = step;
  g_steps = 0;
}

void ResetFileSteps() { SetFileFault(FileFault::None, 0); }

long FileStepCount() { return g_steps; }

// ---- Opening and closing

namespace {

// Opens without waiting (a FIFO without a writer, a device), keeps only a
// regular file and then lets it block again like any file: the descriptor
// or -1 with errno set.
int OpenRegular(const std::string& osPath, int flags, mode_t mode = 0) {
  // O_NONBLOCK keeps the open from hanging on a FIFO or device before fstat can refuse it. It is
  // cleared again afterwards, so reads and writes on the returned descriptor block as usual.
  int f = open(osPath.c_str(), flags | O_NONBLOCK | O_NOCTTY, mode);
  if (f < 0) return -1;
  struct stat st;
  if (fstat(f, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(f);
    // A non-regular file reports EACCES, which DosErrorFromErrno turns into kAccessDenied.
    errno = EACCES;
    return -1;
  }
  int fl = fcntl(f, F_GETFL);
  if (fl == -1 || fcntl(f, F_SETFL, fl & ~O_NONBLOCK) == -1) {
    close(f);
    errno = EIO;
    return -1;
  }
  return f;
}

}  // namespace

int OpenFileForReading(const std::string& osPath, int& fd, ReadOpen how) {
  fd = -1;
  int f = OpenRegular(osPath, O_RDONLY | O_CLOEXEC | (how == ReadOpen::NoLink ? O_NOFOLLOW : 0));
  // O_NOFOLLOW on a link gives ELOOP, which is reported as access denied rather than through the
  // general mapping.
  if (f < 0) return errno == ELOOP ? kAccessDenied : DosErrorFromErrno(errno);
  fd = f;
  return 0;
}

int OpenFileForWriting(const std::string& osPath, WriteOpen how, int& fd) {
  fd = -1;
  int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW;
  bool creates = false;
  struct stat st;
  bool exists = lstat(osPath.c_str(), &st) == 0;
  // Under Scratch an existing entry costs two steps, the unlink and the exclusive create. A
  // missing entry costs only the create. Opening an existing file for writing counts no step.
  if (how == WriteOpen::Scratch) {
    // A scratch file left by a dead run (or anything planted under its
    // name) goes first; a folder of that name is an error.
    if (exists) {
      if (S_ISDIR(st.st_mode)) return kAccessDenied;
      if (int err = Step(); err != 0) return DosErrorFromErrno(err);
      if (unlink(osPath.c_str()) != 0 && errno != ENOENT) return DosErrorFromErrno(errno);
    }
    flags |= O_CREAT | O_EXCL;
    creates = true;
  } else {
    // lstat lets a link be refused before open, and O_NOFOLLOW also refuses a link that appears
    // between the lstat and the open.
    if (exists && S_ISLNK(st.st_mode)) return kAccessDenied;
    if (!exists && how == WriteOpen::OpenOrCreate) {
      flags |= O_CREAT | O_EXCL;
      creates = true;
    }
  }
  if (creates)
    if (int err = Step(); err != 0) return DosErrorFromErrno(err);
  int f = OpenRegular(osPath, flags, 0644);
  if (f < 0) return errno == ELOOP ? kAccessDenied : DosErrorFromErrno(errno);
  // The new directory entry is synced right away, so a created file survives a crash even before
  // it is renamed.
  if (creates) SyncDirectoryOf(osPath);
  fd = f;
  return 0;
}

int CloseFile(int& fd) {
  if (fd < 0) return 0;
  // The descriptor is set to -1 even when close fails, so a second CloseFile does nothing.
  int rc = close(fd) == 0 ? 0 : DosErrorFromErrno(errno);
  fd = -1;
  return rc;
}

// ---- Reading and writing

int ReadAt(int fd, void* data, std::size_t size, std::int64_t offset, std::size_t& got) {
  got = 0;
  auto* p = static_cast<char*>(data);
  while (got < size) {
    ssize_t n = pread(fd, p + got, size - got, static_cast<off_t>(offset) + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return DosErrorFromErrno(errno);
    // A return of 0 is still success: a read that reaches end of file leaves got short of size.
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return 0;
}

int ReadNext(int fd, void* data, std::size_t size, std::size_t& got) {
  got = 0;
  auto* p = static_cast<char*>(data);
  while (got < size) {
    ssize_t n = read(fd, p + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return DosErrorFromErrno(errno);
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return 0;
}

int RewindFile(int fd) { return lseek(fd, 0, SEEK_SET) == 0 ? 0 : DosErrorFromErrno(errno); }

int WriteAt(int fd, const void* data, std::size_t size, std::int64_t offset) {
  return WriteLoop(fd, data, size, offset, true);
}

// positioned is false, so the offset 0 is ignored and write() continues from the file position.
int WriteNext(int fd, const void* data, std::size_t size) { return WriteLoop(fd, data, size, 0, false); }

int WriteRecordAt(int fd, const void* data, std::size_t size, std::int64_t offset) {
  struct stat st;
  // The size before the write becomes the length a failed write is cut back to.
  if (fstat(fd, &st) != 0) return DosErrorFromErrno(errno);
  return WriteRecordsAt(fd, data, size, offset, static_cast<std::int64_t>(st.st_size));
}

int WriteRecordsAt(int fd, const void* data, std::size_t size, std::int64_t offset, std::int64_t oldSize) {
  int rc = 0;
  for (;;) {
    // The whole record goes in one call. A short positive count is not continued; it is treated as
    // a failure (kDiskFull). EINTR restarts the whole record at the same offset.
    ssize_t n = FaultyPwrite(fd, static_cast<const char*>(data), size, static_cast<off_t>(offset), true);
    if (n == static_cast<ssize_t>(size)) return 0;
    if (n == -EINTR) continue;
    rc = n < 0 ? DosErrorFromErrno(static_cast<int>(-n)) : kDiskFull;
    break;
  }
  // Nothing of a failed write stays behind the old end of the file.
  struct stat now;
  // Only growth is undone. Bytes a failed write changed inside the old length stay, and a failed
  // ftruncate other than EINTR is ignored.
  if (fstat(fd, &now) == 0 && now.st_size > oldSize) {
    while (ftruncate(fd, static_cast<off_t>(oldSize)) != 0 && errno == EINTR) {
    }
  }
  return rc;
}

int SyncFile(int fd) {
  if (int err = Step(); err != 0) return DosErrorFromErrno(err);
  return fsync(fd) == 0 ? 0 : DosErrorFromErrno(errno);
}

int TruncateFile(int fd, std::int64_t size) {
  if (int err = Step(); err != 0) return DosErrorFromErrno(err);
  return ftruncate(fd, static_cast<off_t>(size)) == 0 ? 0 : DosErrorFromErrno(errno);
}

int FileSize(int fd, std::int64_t& size) {
  struct stat st;
  if (fstat(fd, &st) != 0) return DosErrorFromErrno(errno);
  size = static_cast<std::int64_t>(st.st_size);
  return 0;
}

// ---- Names

int RenameFile(const std::string& fromOsPath, const std::string& toOsPath) {
  if (int err = Step(); err != 0) return DosErrorFromErrno(err);
  return rename(fromOsPath.c_str(), toOsPath.c_str()) == 0 ? 0 : DosErrorFromErrno(errno);
}

int RemoveFile(const std::string& osPath) {
  struct stat st;
  // A missing path returns 0 before Step, so removing nothing counts no write step.
  if (osPath.empty() || lstat(osPath.c_str(), &st) != 0) return 0;
  if (int err = Step(); err != 0) return DosErrorFromErrno(err);
  if (unlink(osPath.c_str()) != 0 && errno != ENOENT) return DosErrorFromErrno(errno);
  return 0;
}

int MakeFolder(const std::string& osPath) {
  // IsFolderPath follows links, so a link to a folder also counts as present and costs no step.
  if (IsFolderPath(osPath)) return 0;
  if (int err = Step(); err != 0) return DosErrorFromErrno(err);
  if (mkdir(osPath.c_str(), 0755) != 0) return DosErrorFromErrno(errno);
  SyncDirectoryOf(osPath);
  return 0;
}

int ListFolder(const std::string& osPath, std::vector<FolderEntry>& entries) {
  entries.clear();
  std::string dir = osPath.empty() ? std::string(".") : osPath;
  DIR* d = opendir(dir.c_str());
  if (!d) return DosErrorFromErrno(errno);
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    FolderEntry entry;
    entry.Name = name;
    std::string full = dir + (dir.back() == '/' ? "" : "/") + name;
    struct stat st;
    // lstat decides IsLink; stat then describes the target. For a dangling link, IsFile and
    // IsFolder stay false.
    if (lstat(full.c_str(), &st) == 0) entry.IsLink = S_ISLNK(st.st_mode);
    if (stat(full.c_str(), &st) == 0) {
      entry.IsFile = S_ISREG(st.st_mode);
      entry.IsFolder = S_ISDIR(st.st_mode);
    }
    entries.push_back(std::move(entry));
  }
  closedir(d);
  return 0;
}

bool IsLinkPath(const std::string& osPath) {
  struct stat st;
  return !osPath.empty() && lstat(osPath.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool IsFolderPath(const std::string& osPath) {
  struct stat st;
  return !osPath.empty() && stat(osPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool SameFile(const std::string& aOsPath, const std::string& bOsPath) {
  struct stat a, b;
  return stat(aOsPath.c_str(), &a) == 0 && stat(bOsPath.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

bool FileMayOnlyBeRead(const std::string& osPath) {
  struct stat st;
  if (lstat(osPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // Tried with the effective rights (access() would ask with the real ones).
  int fd = open(osPath.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd >= 0) {
    close(fd);
    return false;
  }
  return IsReadOnlyError(errno);
}

bool FileWriteProtected(const std::string& osPath) {
  struct stat st;
  if (stat(osPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // The mode check uses stat and so follows a link, while the FileMayOnlyBeRead part answers false
  // for a link.
  return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || FileMayOnlyBeRead(osPath);
}

// An offset and length of 0 cover the whole file. The advice's result is not checked.
void ForgetCachedData(int fd) { posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED); }

long long FreeBytesAt(const std::string& osPath) {
  struct statvfs st;
  if (statvfs(osPath.c_str(), &st) != 0) return -1;
  // f_bavail counts blocks free to unprivileged users. Example: 1000 blocks of 4096 bytes give
  // 4096000.
  return static_cast<long long>(st.f_bavail) * static_cast<long long>(st.f_frsize);
}

std::size_t OpenFileLimit() {
  rlimit rl{};
  // The soft limit is returned. An unlimited soft limit, or a failed query, gives 0.
  if (getrlimit(RLIMIT_NOFILE, &rl) != 0 || rl.rlim_cur == RLIM_INFINITY) return 0;
  return static_cast<std::size_t>(rl.rlim_cur);
}

std::string CanonicalPath(const std::string& osPath) {
  char buf[PATH_MAX];
  return realpath(osPath.c_str(), buf) ? std::string(buf) : std::string();
}

int ChangeCurrentFolder(const std::string& osPath) {
  return chdir(osPath.c_str()) == 0 ? 0 : DosErrorFromErrno(errno);
}

std::string CurrentFolder() {
  char buf[4096];
  if (!getcwd(buf, sizeof buf)) return "";
  return buf;
}

void SyncDirectoryOf(const std::string& osPath) {
  std::size_t slash = osPath.rfind('/');
  // "a/b/c" syncs "a/b", "/c" syncs "/", and "c" syncs ".". A failed open or fsync is ignored.
  std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : osPath.substr(0, slash));
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
}

// ---- Replacing whole files

int WriteFileAtomic(const std::string& osPath, const void* data, std::size_t size) {
  // Steps for a fresh scratch file and one write call: create, write, sync, rename, which is 4
  // steps. A stop at step 4 leaves the old file in place beside the ".tmp~" file.
  std::string tmp = osPath + ".tmp~";
  int fd = -1;
  int rc = OpenFileForWriting(tmp, WriteOpen::Scratch, fd);
  if (rc != 0) return rc;
  rc = WriteAt(fd, data, size, 0);
  if (rc == 0) rc = SyncFile(fd);
  int closed = CloseFile(fd);
  // A close error is reported only when writing and syncing succeeded, so the first error wins.
  if (rc == 0) rc = closed;
  if (rc == 0) rc = RenameFile(tmp, osPath);
  if (rc != 0) {
    (void)RemoveFile(tmp);  // best effort: the first error is the one reported
    return rc;
  }
  SyncDirectoryOf(osPath);
  return 0;
}

int ReplaceFile(const std::string& fromOsPath, const std::string& toOsPath) {
  // The source is opened only to fsync it. O_NOFOLLOW refuses a link, and the open itself counts
  // no step; SyncFile and RenameFile count one step each.
  int fd = open(fromOsPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return DosErrorFromErrno(errno);
  int rc = SyncFile(fd);
  close(fd);
  if (rc != 0) return rc;
  rc = RenameFile(fromOsPath, toOsPath);
  if (rc != 0) return rc;
  SyncDirectoryOf(toOsPath);
  return 0;
}

int OpenLockFile(const std::string& osPath, int& fd) {
  fd = -1;
  int f = ::open(osPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  // When the folder or file may not be written, the lock file is opened read-only. flock still
  // works on such a descriptor, but counter writes fail silently.
  if (f < 0 && IsReadOnlyError(errno)) f = ::open(osPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (f < 0) return DosErrorFromErrno(errno);
  fd = f;
  return 0;
}

int TryLockFile(int fd) {
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
    if (errno == EINTR) continue;
    // EWOULDBLOCK means another open file description holds the lock. EINTR simply retries,
    // because LOCK_NB never waits.
    return errno == EWOULDBLOCK ? kLockBusy : DosErrorFromErrno(errno);
  }
}

void UnlockFile(int fd) {
  if (fd >= 0) (void)::flock(fd, LOCK_UN);
}

std::uint64_t ReadLockCounter(int fd) {
  unsigned char b[8] = {};
  // A file shorter than eight bytes, or a closed descriptor, reads as counter 0.
  if (fd < 0 || ::pread(fd, b, sizeof b, 0) != static_cast<ssize_t>(sizeof b)) return 0;
  std::uint64_t v = 0;
  // Little-endian: byte 0 is the lowest. Bytes 01 02 00 00 00 00 00 00 give 0x0201 = 513.
  for (int i = 7; i >= 0; --i) v = (v << 8) | b[i];
  return v;
}

void WriteLockCounter(int fd, std::uint64_t counter) {
  unsigned char b[8];
  // Same byte order as ReadLockCounter, lowest byte first. This write counts no step.
  for (int i = 0; i < 8; ++i) b[i] = static_cast<unsigned char>(counter >> (8 * i));
  // One small write into the start of the file (after the first one, the
  // file never grows); a failed one leaves the old counter.
  if (fd >= 0) (void)!::pwrite(fd, b, sizeof b, 0);
}

namespace {
FileStamp StampOf(const struct stat& st) {
  FileStamp s;
  s.Device = static_cast<std::uint64_t>(st.st_dev);
  s.Inode = static_cast<std::uint64_t>(st.st_ino);
  s.Size = static_cast<std::int64_t>(st.st_size);
  // Example: 2 s and 5 ns give 2000000005.
  s.ModifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return s;
}
}  // namespace

FileStamp StampOfPath(const std::string& osPath) {
  struct stat st;
  // A failed stat returns the default stamp, whose Size is -1, so any existing file compares
  // unequal to it.
  if (::stat(osPath.c_str(), &st) != 0) return FileStamp{};
  return StampOf(st);
}

FileStamp StampOfFile(int fd) {
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0) return FileStamp{};
  return StampOf(st);
}

int DosErrorFromErrno(int err) {
  switch (err) {
    case 0: return 0;
    case ENOENT: return kFileNotFound;
    case ENOTDIR: return kPathNotFound;
    case EMFILE: case ENFILE: return kTooManyOpenFiles;
    case EACCES: case EPERM: case EROFS: case EISDIR: case EEXIST: return kAccessDenied;
    case EBADF: return kNotOpen;
    case ENOMEM: return kNotEnoughMemory;
    case ENOSPC: return kDiskFull;
    case EIO: return kDeviceFault;
    default: return err % 50 == 0 ? kDiskFull : kReadPastEnd;
  }
}

}  // namespace zov

namespace zov {

bool DirectoryWritable(const std::string& osDir) {
  // AT_EACCESS checks with the effective ids. X_OK is needed as well, because entries of a
  // directory without search rights cannot be created or renamed.
  return faccessat(AT_FDCWD, osDir.empty() ? "." : osDir.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

// These three errno values are the ones OpenLockFile and FileMayOnlyBeRead treat as "may be read,
// not written".
bool IsReadOnlyError(int err) { return err == EACCES || err == EROFS || err == EPERM; }

}  // namespace zov
