/*
 * Turns CP437 program paths into UTF-8 operating-system paths, matching each component against the
 * directory listing without regard to case, and writes, replaces and reads files so a crash leaves
 * whole data. Resolve walks the path one component at a time and asks FindEntryNoCase for the
 * stored name. The write helpers sync the file before renaming, then sync the directory through
 * SyncDirectoryOf, and the record helpers report DOS-style numbers from DosErrorFromErrno.
 */
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/cp437.h"
#include "platform/drives.h"

namespace zov {
namespace {

// Finds an entry of `dir` whose name equals `name` without regard to case.
// Exact matches win; "" when none.
std::string FindEntryNoCase(const std::string& dir, const std::string& name) {
  std::string exact = (dir.empty() ? std::string(".") : dir) + "/" + name;
  struct stat st;
  // A name that exists exactly as typed skips the directory scan.
  if (lstat(exact.c_str(), &st) == 0) return name;
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return "";
  std::string found;
  // Both sides are compared as upper-case CP437; the first listing entry that matches wins, in
  // readdir order, and its stored UTF-8 name is returned.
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

std::string Resolve(std::string_view cp437Path, bool mustExist) {
  std::string path = Cp437ToUtf8(ResolveDrivePath(cp437Path));
  if (path.empty()) return mustExist ? "" : path;
  std::string out;
  std::size_t i = 0;
  // An absolute path keeps its leading slash; a relative one is looked up under the working
  // directory.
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
      // Dot components are copied as they are, and after the first missing component so is every
      // later one, since nothing below it can be listed: with no NEW folder, "/Save/NEW/x.dat"
      // keeps "NEW/x.dat" as typed.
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
  if (path.back() == '/' && (out.empty() || out.back() != '/')) out += '/';
  if (mustExist) {
    struct stat st;
    // Only the existing-path variant rejects; OsPath returns a path whose tail may not exist.
    if (missing || lstat(out.c_str(), &st) != 0) return "";
  }
  return out;
}

}  // namespace

std::string OsPath(std::string_view cp437Path) { return Resolve(cp437Path, false); }

std::string ResolveExistingPath(std::string_view cp437Path) { return Resolve(cp437Path, true); }

void SyncDirectoryOf(const std::string& osPath) {
  std::size_t slash = osPath.rfind('/');
  // For "save.dat" this is ".", for "/x" it is "/", for "/a/b" it is "/a"; a directory that cannot
  // be opened is skipped silently.
  std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : osPath.substr(0, slash));
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd >= 0) { fsync(fd); close(fd); }
}

int WriteFileAtomic(const std::string& osPath, const void* data, std::size_t size) {
  // The temporary file lies in the target's own directory, so the rename below stays within one
  // file system.
  std::string tmp = osPath + ".tmp~";
  int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return errno;
  const char* p = static_cast<const char*>(data);
  std::size_t left = size;
  while (left > 0) {
    ssize_t n = write(fd, p, left);
    if (n < 0) {
      // An interrupted write is retried; any other error removes the temporary file so no partial
      // copy is left behind.
      if (errno == EINTR) continue;
      int err = errno;
      close(fd);
      unlink(tmp.c_str());
      return err;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  // The data must reach the disk before the rename, or a crash could leave the target name on
  // incomplete contents.
  if (fsync(fd) != 0 || close(fd) != 0) {
    int err = errno;
    unlink(tmp.c_str());
    return err;
  }
  if (rename(tmp.c_str(), osPath.c_str()) != 0) {
    int err = errno;
    unlink(tmp.c_str());
    return err;
  }
  SyncDirectoryOf(osPath);
  return 0;
}

int ReplaceFile(const std::string& fromOsPath, const std::string& toOsPath) {
  int fd = open(fromOsPath.c_str(), O_RDONLY);
  if (fd < 0) return errno;
  // The source is synced through a read-only descriptor before it takes the target's name.
  int rc = fsync(fd) == 0 ? 0 : errno;
  close(fd);
  if (rc != 0) return rc;
  if (rename(fromOsPath.c_str(), toOsPath.c_str()) != 0) return errno;
  SyncDirectoryOf(toOsPath);
  return 0;
}

int WriteRecordAt(int fd, const void* data, std::size_t size, std::int64_t offset) {
  for (;;) {
    ssize_t n = pwrite(fd, data, size, static_cast<off_t>(offset));
    if (n == static_cast<ssize_t>(size)) return 0;
    if (n < 0 && errno == EINTR) continue;
    // A partial write counts as 101, the same number ENOSPC maps to.
    return n < 0 ? DosErrorFromErrno(errno) : 101;
  }
}

int ReadAt(int fd, void* data, std::size_t size, std::int64_t offset, std::size_t& got) {
  got = 0;
  auto* p = static_cast<char*>(data);
  while (got < size) {
    ssize_t n = pread(fd, p + got, size - got, static_cast<off_t>(offset) + static_cast<off_t>(got));
    // Reads repeat until size bytes arrive or read returns 0 at end of file, so got falls short
    // only there.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return DosErrorFromErrno(errno);
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return 0;
}

int DosErrorFromErrno(int err) {
  switch (err) {
    case 0: return 0;
    case ENOENT: return 2;
    case ENOTDIR: return 3;
    case EMFILE: case ENFILE: return 4;
    case EACCES: case EPERM: case EROFS: case EISDIR: case EEXIST: return 5;
    case EBADF: return 6;
    case ENOMEM: return 8;
    case ENOSPC: return 101;
    case EIO: return 162;
    default: return 100 + (err % 50 == 0 ? 1 : 0);
  }
}

}  // namespace zov

namespace zov {

bool DirectoryWritable(const std::string& osDir) {
  // An empty path means the working directory; X_OK is required too, since entries are created
  // through the directory.
  return faccessat(AT_FDCWD, osDir.empty() ? "." : osDir.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

bool IsReadOnlyError(int err) { return err == EACCES || err == EROFS || err == EPERM; }

}  // namespace zov
