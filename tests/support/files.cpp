/*
 * Reads and writes whole files in binary mode. Takes a snapshot of a folder tree as a
 * name-to-contents map, so two snapshots show any change. Generates weekday price lines for CSV
 * tests.
 */
#include "support/files.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace zov::testing_support {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<unsigned char> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& path, const std::string& bytes) { WriteBytes(path, bytes.data(), bytes.size()); }

void WriteBytes(const std::string& path, const void* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

std::map<std::string, std::string> FolderImage(const std::string& dir) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> image;
  // Names are relative to dir, so snapshots of different folders compare equal when their contents
  // match.
  for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) {
    std::string name = fs::relative(it->path(), dir).string();
    // The link test comes first because is_regular_file follows links; a linked folder is recorded
    // but not entered, since the iterator does not follow directory links by default.
    if (it->is_symlink()) image[name] = "-> " + fs::read_symlink(it->path()).string();
    else if (it->is_regular_file()) image[name] = ReadAll(it->path());
    else if (it->is_fifo()) image[name] = "<fifo>";
    else image[name] = "<folder>";
  }
  return image;
}

std::string WeekdayCsvLines(int n, char separator, const std::function<double(int)>& price) {
  std::string csv;
  // wd counts 0 for Sunday to 6 for Saturday. Only days 1 to 5 write a line and advance i, so n
  // counts lines, not calendar days. For example, Fri 01.03 gives i=0, Sat and Sun are skipped,
  // and Mon 04.03 gives i=1.
  int y = 2024, m = 3, d = 1, wd = 5;  // 01.03.2024 was a Friday
  for (int i = 0; i < n;) {
    if (wd != 0 && wd != 6) {
      char line[48];
      std::snprintf(line, sizeof line, "%04d-%02d-%02d%c%.2f\n", y, m, d, separator, price(i));
      csv += line;
      ++i;
    }
    wd = (wd + 1) % 7;
    static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // February has 29 days minus one when the year is not divisible by 4, so 2025 gives 28.
    if (++d > kDays[m - 1] + (m == 2 && y % 4 != 0 ? -1 : 0)) {
      d = 1;
      if (++m > 12) m = 1, ++y;
    }
  }
  return csv;
}

}  // namespace zov::testing_support
