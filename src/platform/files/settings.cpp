/*
 * Keeps every setting in one process-wide map, keyed by the stripped, upper-cased key, and maps
 * drive-letter keys through MapDrive as they are set. LoadSettings feeds each KEY=VALUE line of a
 * file through SetSetting. LoadFolderSettings applies a data folder's lines the same way when
 * FolderSettingHarmless allows them. It applies any other line only when the answers file in the
 * user's settings folder holds a yes for that folder and line. The lines it does not apply are
 * returned as held. RememberFolderSetting rewrites that answers file, so a later
 * LoadFolderSettings sees the new answer.
 */
#include "platform/files/settings.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "base/cp437.h"
#include "platform/files/drives.h"
#include "platform/files/files.h"
#include "platform/print/printer_port.h"

namespace zov {
namespace {

// Created on first use and shared by every function here; keys are always in KeyOf form and values
// are stripped.
std::map<std::string, std::string>& Store() {
  static std::map<std::string, std::string> store;
  return store;
}

// Only spaces, tabs, CR and LF at the two ends go; inner blanks stay, so " a b " becomes "a b".
std::string Strip(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return std::string(s);
}

// Only ASCII letters are upper-cased, so " lpt1 " becomes "LPT1", and any other byte is kept as
// written.
std::string KeyOf(std::string_view key) {
  std::string k = Strip(key);
  for (char& c : k)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return k;
}

// Exactly one capital letter and a colon, such as "C:"; a written "c:" qualifies only after KeyOf.
bool IsDriveKey(const std::string& k) { return k.size() == 2 && k[1] == ':' && k[0] >= 'A' && k[0] <= 'Z'; }

}  // namespace

void SetSetting(std::string_view key, std::string_view value) {
  std::string k = KeyOf(key);
  // A key that is empty after stripping is dropped without a trace.
  if (k.empty()) return;
  std::string v = Strip(value);
  // The value is stored even when the drive mapping below is skipped, so SettingValue still
  // returns it.
  Store()[k] = v;
  if (IsDriveKey(k)) {
    // The drive table holds program (CP437) paths; a directory that has no
    // CP437 form cannot be reached through a letter and is not mapped.
    bool lossy = false;
    std::string dir = Utf8ToCp437(v, '?', &lossy);
    // An empty value is passed on whatever the conversion reported, so the letter is mapped to an
    // empty directory.
    if (!lossy || v.empty()) MapDrive(k[0], dir);
  }
}

std::string SettingValue(std::string_view key) {
  // The lookup goes through KeyOf too, so any case and any surrounding blanks find the same entry.
  auto it = Store().find(KeyOf(key));
  return it == Store().end() ? std::string() : it->second;
}

void ClearSettings() { Store().clear(); }

namespace {

// The whole text of a file; 0 or a DOS-style error number.
int ReadText(const std::string& path, std::string& text) {
  // Binary mode keeps CR bytes; Strip removes them from each line later.
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return DosErrorFromErrno(errno);
  // Appends to text without clearing it; on a read error the bytes read so far stay in text.
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  int rc = std::ferror(f) ? DosErrorFromErrno(EIO) : 0;
  std::fclose(f);
  return rc;
}

// Each "KEY=VALUE" line of a settings text (comments and other lines left
// out), key and value stripped.
template <class Fn>
void ForEachSetting(const std::string& text, Fn fn) {
  // pos moves to one past each newline; a last line without a newline ends at the text's end.
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = Strip(std::string_view(text).substr(pos, end - pos));
    pos = end + 1;
    if (line.empty() || line[0] == '#') continue;
    // The line is split at its first '=', so a value may hold '=' itself: "KEY=a=b" gives KEY and
    // "a=b".
    std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    fn(KeyOf(std::string_view(line).substr(0, eq)), Strip(std::string_view(line).substr(eq + 1)));
  }
}

constexpr const char* kAnswersFileName = "datenordner.txt";

// The answers file's line of a folder's setting (without its answer).
std::string AnswerKey(const std::string& folderOs, const HeldSetting& s) { return folderOs + "\t" + s.Line(); }

// A path (relative to the current directory) lies inside the folder:
// resolved through every link of the part that exists, no ".." in the
// rest.
bool InsideFolder(const std::string& path, const std::string& folderOs) {
  // An empty path stands for the current directory.
  std::string p = path.empty() ? std::string(".") : path;
  if (p[0] != '/') p = CurrentFolder() + "/" + p;
  std::string rest;
  std::string real = CanonicalPath(p);
  // Walks up one component at a time until CanonicalPath gives a result, collecting the dropped
  // components in rest. Example: folder /d/f, path out/x.pdf in /d/f with out missing: rest
  // becomes "/out/x.pdf", real "/d/f", and the joined path is "/d/f/out/x.pdf".
  while (real.empty()) {
    std::size_t slash = p.find_last_of('/');
    // Reaching the root without a prefix that resolves counts as outside.
    if (slash == std::string::npos || slash == 0) return false;
    rest = p.substr(slash) + rest;
    p = p.substr(0, slash);
    real = CanonicalPath(p);
  }
  // The unresolved tail is not normalised, so any "/.." in it rejects the path.
  if (rest.find("/..") != std::string::npos) return false;
  real += rest;
  // The added '/' keeps "/d/fx" from matching the folder "/d/f".
  return real == folderOs || real.compare(0, folderOs.size() + 1, folderOs + "/") == 0;
}

}  // namespace

int LoadSettings(const std::string& path) {
  std::string text;
  int rc = ReadText(path, text);
  // Text read before an error is still applied, and the error is returned afterwards.
  if (rc != 0 && text.empty()) return rc;
  ForEachSetting(text, [](const std::string& key, const std::string& value) { SetSetting(key, value); });
  return rc;
}

std::string UserSettingsFolder() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is ignored; when neither variable can be used, the result is empty.
  if (xdg && xdg[0] == '/') return std::string(xdg) + "/zov";
  const char* home = std::getenv("HOME");
  return home && home[0] ? std::string(home) + "/.config/zov" : std::string();
}

std::string UserSettingsPath() {
  std::string folder = UserSettingsFolder();
  // Empty when there is no user folder, so callers can tell "no file" from a path.
  return folder.empty() ? folder : folder + "/" + kSettingsFileName;
}

bool FolderSettingHarmless(std::string_view key, std::string_view value, const std::string& folderOs) {
  const std::string k = KeyOf(key);
  // Drive letters always count as harmful here, whatever their value.
  if (IsDriveKey(k)) return false;
  // Apart from drive letters, only keys beginning with LPT are checked; every other key is
  // applied.
  if (k.rfind("LPT", 0) != 0) return true;
  PrinterTarget t;
  if (!ParsePrinterTarget(Strip(value), t)) return true;  // names nothing: the default is used
  switch (t.Kind) {
    case PrinterTargetKind::Queue: return true;
    // A PDF target passes only when its path resolves inside the folder.
    case PrinterTargetKind::Pdf: return InsideFolder(t.Where, folderOs);
    default: return false;
  }
}

int LoadFolderSettings(const std::string& path, const std::string& folderOs, std::vector<HeldSetting>& held) {
  held.clear();
  std::string text;
  int rc = ReadText(path, text);
  if (rc != 0 && text.empty()) return rc;
  std::string answers;
  (void)ReadText(UserSettingsFolder() + "/" + kAnswersFileName, answers);  // none yet: nothing agreed
  ForEachSetting(text, [&](const std::string& key, const std::string& value) {
    if (FolderSettingHarmless(key, value, folderOs)) {
      SetSetting(key, value);
      return;
    }
    HeldSetting s{key, value};
    // Answer lines read "ja=<folder>\t<KEY>=<VALUE>", and KeyOf turns their "ja" into "JA". Every
    // line is checked, so the last matching answer wins, and any other word counts as no.
    ForEachSetting(answers, [&](const std::string& answer, const std::string& line) {
      if (line == AnswerKey(folderOs, s)) s.Answer = answer == "JA" ? 1 : 0;
    });
    // A held line keeps its answer: 0 when refused, -1 when never asked.
    if (s.Answer == 1) SetSetting(key, value);
    else held.push_back(s);
  });
  return rc;
}

int RememberFolderSetting(const std::string& folderOs, const HeldSetting& setting, bool use) {
  const std::string folder = UserSettingsFolder();
  const std::string key = AnswerKey(folderOs, setting);
  // Returns 2 when there is no user folder, or when the key holds a line break that would split
  // its stored line so it could never match again.
  if (folder.empty() || key.find('\n') != std::string::npos || key.find('\r') != std::string::npos) return 2;
  // The folder of the user's settings, made when missing (its parent too).
  const std::string parent = folder.substr(0, folder.find_last_of('/'));
  // Only the one level above the folder is made here; for HOME=/u that is /u/.config, then
  // /u/.config/zov.
  if (!IsFolderPath(parent) && MakeFolder(parent) != 0) return 3;
  if (!IsFolderPath(folder) && MakeFolder(folder) != 0) return 3;
  const std::string path = folder + "/" + kAnswersFileName;
  std::string text, kept;
  (void)ReadText(path, text);
  // The older answer for the same line goes.
  std::size_t pos = 0;
  // Drops empty lines and any line whose text after its first '=' equals the new key; every other
  // line, comments included, is kept as written.
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    std::size_t eq = line.find('=');
    if (line.empty() || (eq != std::string::npos && line.substr(eq + 1) == key)) continue;
    kept += line + "\n";
  }
  // Written in lower case; reading it back goes through KeyOf, which matches "ja" against "JA".
  kept += std::string(use ? "ja" : "nein") + "=" + key + "\n";
  return WriteFileAtomic(path, kept.data(), kept.size());
}

}  // namespace zov
