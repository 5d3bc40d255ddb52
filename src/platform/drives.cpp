/*
 * Keeps one process-wide table of 26 drive directories, indexed by letter, and rewrites "X:" paths
 * through it. MapDrive and ResetDrives fill the table; DriveDirectory and ResolveDrivePath only
 * read it.
 */
#include "platform/drives.h"

#include <array>

namespace zov {
namespace {
std::array<std::string, 26>& Table() {
  // Built on first use with only C: mapped, to the root, so lookups work even before ResetDrives
  // runs.
  static std::array<std::string, 26> table = [] {
    std::array<std::string, 26> t;
    t['C' - 'A'] = "/";
    return t;
  }();
  return table;
}
int Index(char letter) {
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 32);
  return (letter >= 'A' && letter <= 'Z') ? letter - 'A' : -1;
}
}  // namespace

void MapDrive(char letter, std::string_view directory) {
  int i = Index(letter);
  if (i < 0) return;
  std::string dir(directory);
  if (!dir.empty() && dir.back() != '/') dir += '/';
  Table()[static_cast<std::size_t>(i)] = dir;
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
  // One trailing slash is removed, so "data/" yields "data/backup/"; an empty folder gives
  // "./backup/".
  if (data.back() == '/') data.pop_back();
  MapDrive('A', data + "/backup");
}

}  // namespace zov
