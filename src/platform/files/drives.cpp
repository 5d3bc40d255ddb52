/*
 * Keeps the drive table of 26 letters, with a flag per letter marking the program's own default
 * folders, and maps between drive letters and canonical OS directories. MapDrive makes relative
 * directories absolute against the working directory; DriveOfOsPath and CurrentDrive go the other
 * way by finding the drive whose canonical directory holds a path. ResetDrives must set the A:
 * default flag after MapDrive, because MapDrive clears it.
 */
#include "platform/files/drives.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <cstdlib>

#include "base/cp437.h"

namespace zov {
namespace {
std::array<std::string, 26>& Table() {
  static std::array<std::string, 26> table = [] {
    std::array<std::string, 26> t;
    t['C' - 'A'] = "/";
    return t;
  }();
  return table;
}
// The letters whose directory is the program's own default, not one the
// user chose (only such a folder may be created by the program).
std::array<bool, 26>& Defaults() {
  static std::array<bool, 26> defaults{};
  return defaults;
}
int Index(char letter) {
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 32);
  return (letter >= 'A' && letter <= 'Z') ? letter - 'A' : -1;
}

// The canonical form of an existing OS directory; "" when it is missing.
std::string Canonical(const std::string& osPath) {
  char buf[PATH_MAX];
  // Gives "" when the directory does not exist, so callers treat a missing folder like an unmapped
  // drive.
  if (!realpath(osPath.c_str(), buf)) return "";
  return buf;
}

bool Contains(const std::string& dir, const std::string& path) {
  if (dir == "/") return !path.empty() && path[0] == '/';
  // Matches on a component boundary: "/data" holds "/data/x" but not "/database"; the root holds
  // every absolute path.
  return path.compare(0, dir.size(), dir) == 0 && (path.size() == dir.size() || path[dir.size()] == '/');
}
}  // namespace

void MapDrive(char letter, std::string_view directory) {
  int i = Index(letter);
  if (i < 0) return;
  std::string dir(directory);
  if (!dir.empty() && dir[0] != '/') {
    char cwd[PATH_MAX];
    bool lossy = false;
    std::string base = getcwd(cwd, sizeof cwd) ? Utf8ToCp437(cwd, '?', &lossy) : std::string();
    // If the working directory is unknown or does not fit CP437, the relative path is stored
    // unchanged. With cwd "/home/u", "save" becomes "/home/u/save/"; with cwd "/", it becomes
    // "/save/".
    if (!base.empty() && !lossy) {
      if (dir == ".") dir = base;
      else if (dir.rfind("./", 0) == 0) dir = base + "/" + dir.substr(2);
      else dir = (base == "/" ? "" : base) + "/" + dir;
    }
  }
  if (!dir.empty() && dir.back() != '/') dir += '/';
  Table()[static_cast<std::size_t>(i)] = dir;
  Defaults()[static_cast<std::size_t>(i)] = false;
}

bool DriveIsDefault(char letter) {
  int i = Index(letter);
  return i >= 0 && Defaults()[static_cast<std::size_t>(i)];
}

std::string DriveDirectory(char letter) {
  int i = Index(letter);
  return i < 0 ? std::string() : Table()[static_cast<std::size_t>(i)];
}

std::string ResolveDrivePath(std::string_view p) {
  if (p.size() >= 2 && p[1] == ':' && Index(p[0]) >= 0) {
    std::string dir = DriveDirectory(p[0]);
    if (dir.empty()) return std::string(p);
    std::string_view rest = p.substr(2);
    while (!rest.empty() && (rest.front() == '\\' || rest.front() == '/')) rest.remove_prefix(1);
    return dir + std::string(rest);
  }
  return std::string(p);
}

void ResetDrives(std::string_view dataFolder) {
  for (auto& d : Table()) d.clear();
  MapDrive('C', "/");
  std::string data(dataFolder);
  if (data.empty()) data = ".";
  if (data.back() == '/') data.pop_back();
  MapDrive('A', data + "/backup");
  Defaults()['A' - 'A'] = true;
}

int DriveCount() {
  // Counts up to the highest mapped letter, gaps included: A: and C: mapped give 3.
  for (int i = 25; i >= 0; --i)
    if (!Table()[static_cast<std::size_t>(i)].empty()) return i + 1;
  return 0;
}

int DisketteCount() { return (Table()[0].empty() ? 0 : 1) + (Table()[1].empty() ? 0 : 1); }

std::string DriveOsDirectory(char letter) {
  std::string dir = DriveDirectory(letter);
  if (dir.empty()) return "";
  return Canonical(Cp437ToUtf8(dir));
}

char DriveOfOsPath(const std::string& osPath) {
  std::string path = Canonical(osPath);
  // A path that does not exist yet is compared as given.
  if (path.empty()) path = osPath;
  char best = 0;
  std::size_t bestLen = 0;
  for (char l = 'A'; l <= 'Z'; ++l) {
    std::string dir = DriveOsDirectory(l);
    if (dir.empty() || !Contains(dir, path)) continue;
    // The deepest containing drive wins; on equal lengths the earlier letter stays, and C: at the
    // root catches every other absolute path.
    if (best == 0 || dir.size() > bestLen) {
      best = l;
      bestLen = dir.size();
    }
  }
  return best;
}

char CurrentDrive() {
  char cwd[PATH_MAX];
  if (!getcwd(cwd, sizeof cwd)) return 'C';
  char l = DriveOfOsPath(cwd);
  // With no matching drive or no working directory, C: is assumed.
  return l == 0 ? 'C' : l;
}

long long DriveFreeBytes(char letter) {
  std::string dir = DriveOsDirectory(letter);
  if (dir.empty()) return -1;
  struct statvfs st;
  if (statvfs(dir.c_str(), &st) != 0) return -1;
  // Free space open to unprivileged users, counted in fragment-size units; -1 for an unmapped
  // drive or a failed statvfs.
  return static_cast<long long>(st.f_bavail) * static_cast<long long>(st.f_frsize);
}

}  // namespace zov
