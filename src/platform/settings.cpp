/*
 * Keeps the program's settings in one process-wide map, keyed by the trimmed and upper-cased key,
 * with trimmed values. LoadSettings reads the whole file, splits it into lines and feeds each
 * KEY=VALUE line through SetSetting, so a later line overrides an earlier one. SetSetting also
 * maps a drive letter at once when the key is "A:" to "Z:". ClearSettings empties only the map.
 */
#include "platform/settings.h"

#include <cerrno>
#include <cstdio>
#include <map>

#include "platform/cp437.h"
#include "platform/drives.h"
#include "platform/files.h"

namespace zov {
namespace {

std::map<std::string, std::string>& Store() {
  static std::map<std::string, std::string> store;
  return store;
}

std::string Strip(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return std::string(s);
}

// Only ASCII letters are upper-cased, so " lpt1" becomes "LPT1" and "a:" becomes "A:".
std::string KeyOf(std::string_view key) {
  std::string k = Strip(key);
  for (char& c : k)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return k;
}

bool IsDriveKey(const std::string& k) { return k.size() == 2 && k[1] == ':' && k[0] >= 'A' && k[0] <= 'Z'; }

}  // namespace

void SetSetting(std::string_view key, std::string_view value) {
  std::string k = KeyOf(key);
  if (k.empty()) return;
  std::string v = Strip(value);
  // Drive keys are stored too, so SettingValue("a:") returns the directory text.
  Store()[k] = v;
  if (IsDriveKey(k)) {
    // The drive table holds program (CP437) paths; a directory that has no
    // CP437 form cannot be reached through a letter and is not mapped.
    bool lossy = false;
    std::string dir = Utf8ToCp437(v, '?', &lossy);
    // A value with no CP437 form leaves the letter's mapping as it was; an empty value is still
    // passed on.
    if (!lossy || v.empty()) MapDrive(k[0], dir);
  }
}

std::string SettingValue(std::string_view key) {
  auto it = Store().find(KeyOf(key));
  return it == Store().end() ? std::string() : it->second;
}

void ClearSettings() { Store().clear(); }

int LoadSettings(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return DosErrorFromErrno(errno);
  std::string text;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  // A read error is kept as the result, but the text read so far is still applied.
  int rc = std::ferror(f) ? DosErrorFromErrno(EIO) : 0;
  std::fclose(f);
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = Strip(std::string_view(text).substr(pos, end - pos));
    pos = end + 1;
    if (line.empty() || line[0] == '#') continue;
    // Only the first '=' splits the line, so a value may itself contain '='.
    std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    SetSetting(std::string_view(line).substr(0, eq), std::string_view(line).substr(eq + 1));
  }
  return rc;
}

}  // namespace zov
