// The dialogs under random key and mouse scripts on the headless back end:
// the field editor (text, numeric and date fields, any preset), the title
// field with its picker, the file picker and the menu loop. The first byte
// chooses the dialog, the next ones its set-up, the rest is the script
// (see QueueScript). A dialog stopped because its script ran out is no
// fault; a crash, a sanitizer finding, an exception or a broken invariant
// (a field value that does not fit its template, the working folder not
// left as found) is.
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "platform/machine/console.h"
#include "platform/files/drives.h"
#include "platform/machine/keys.h"
#include "shell/shell.h"
#include "store/data_set.h"
#include "store/lists.h"
#include "ui/edit_field.h"
#include "ui/pickers.h"
#include "ui/screen.h"

namespace {

using zov::fuzz::Fault;

constexpr std::string_view kTemplates[] = {
    "X", "XXXXXX", "XXXXXXXXXXXXXXX", "XXXXXXXXXXXXXXXXXXXXXXXXX",
    "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX.XXX",  // a file name
    "9", "999", "999999", "9.9", "9999999.99", "99.99.9999", "A", "AAAAAAAAAA",
};

bool IsUmlaut(unsigned char c) { return c == 0x81 || c == 0x84 || c == 0x8E || c == 0x94 || c == 0x99 || c == 0x9A; }

// What a field of this kind may hold at a position that is no template dot.
bool FitsKind(char kind, int dots, unsigned char c) {
  switch (kind) {
    case '9': return c == ' ' || (c >= '0' && c <= '9');
    case 'A': return c == ' ' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || IsUmlaut(c);
    default:
      return ((c >= ' ' && c <= ':') || c == '?' || (c >= 'A' && c <= '~') || IsUmlaut(c)) &&
             !(c == '.' && dots > 0);
  }
  (void)dots;
}

std::string Hex(const std::string& s) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : s) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

void FuzzEditField(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return;
  const std::string_view tmpl = kTemplates[data[0] % std::size(kTemplates)];
  const bool anyPreset = (data[1] & 0x80) != 0;
  zov::TheMachine().InsertMode = (data[1] & 0x40) != 0;
  std::size_t presetLen = std::min<std::size_t>(data[1] & 0x3F, size - 2);
  const std::uint8_t* p = data + 2;
  const int width = static_cast<int>(tmpl.size());
  int dots = 0;
  for (char c : tmpl) dots += c == '.';
  const char kind = tmpl[0];
  // A preset the field itself could have given back (the template's dots
  // in place, allowed characters elsewhere), or any bytes at all.
  std::string preset;
  for (std::size_t i = 0; i < presetLen; ++i) {
    unsigned char c = p[i];
    if (!anyPreset) {
      if (static_cast<int>(i) >= width) break;
      if (tmpl[i] == '.') c = '.';
      else if (!FitsKind(kind, dots, c)) c = kind == '9' ? static_cast<unsigned char>('0' + c % 10) : ' ';
    }
    preset += static_cast<char>(c);
  }
  zov::fuzz::StartScriptedScreen((data[1] & 0x80) == 0 || (data[2] & 1));
  zov::fuzz::QueueScript(p + presetLen, size - 2 - presetLen);
  std::string value = preset;
  int key = -1;
  const int x = 1 + data[2] % 16, y = 1 + data[2] % 25;
  if (!zov::fuzz::PlayScript([&] { zov::EditField(x, y, value, tmpl, key); })) return;
  if (key != 13 && key != 27 && key != 59 && key != 72 && key != 73 && key != 80 && key != 81)
    Fault("EditField ended with key " + std::to_string(key));
  if (value == preset) return;
  if (static_cast<int>(value.size()) != width)
    Fault("EditField value of " + std::to_string(value.size()) + " characters for a template of " +
          std::to_string(width) + ": '" + Hex(value) + "' preset '" + Hex(preset) + "'");
  if (anyPreset) return;
  for (int i = 0; i < width; ++i) {
    const unsigned char c = static_cast<unsigned char>(value[static_cast<std::size_t>(i)]);
    const bool ok = tmpl[static_cast<std::size_t>(i)] == '.' ? c == '.' : FitsKind(kind, dots, c);
    if (!ok)
      Fault("EditField value '" + Hex(value) + "' does not fit the template " + std::string(tmpl) + " at " +
            std::to_string(i + 1) + " (preset '" + Hex(preset) + "')");
  }
}

void FuzzSelectTitle(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return;
  static constexpr char kFilters[] = {'J', 'N', ' '};
  zov::fuzz::MakeDataFolder();
  zov::fuzz::StartScriptedScreen(data[0] & 1);
  zov::ChooseScreenPalette(9);
  zov::TitleNode* title = (data[0] & 2) ? zov::FindTitleByWPK("723610") : nullptr;
  std::string name;
  int key = 0;
  zov::fuzz::QueueScript(data + 2, size - 2);
  if (!zov::fuzz::PlayScript([&] { zov::SelectTitle(10, 5 + data[1] % 15, kFilters[data[1] % 3], title, name, key); }))
    return;
  if (title) {
    // The chosen title is one of the list.
    bool listed = false;
    for (zov::TitleNode* t = zov::Data().Titles.Head; t; t = t->Next) listed = listed || t == title;
    if (!listed) Fault("SelectTitle gave a title that is not in the list");
  }
}

std::string Cwd() {
  char cwd[PATH_MAX];
  return getcwd(cwd, sizeof cwd) ? cwd : "";
}

void FuzzPickFile(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return;
  static const std::string root = [] {
    const std::string& s = zov::fuzz::ScratchDir();
    return s + "pick";
  }();
  // A small tree: drive C with a folder and files, drive A with one file.
  zov::fuzz::ClearScratchDir();
  for (const char* d : {"pick", "pick/c", "pick/c/Daten", "pick/c/Daten/Alt", "pick/a"})
    if (mkdir((zov::fuzz::ScratchDir() + d).c_str(), 0755) != 0) std::abort();
  for (const char* f : {"pick/c/kurse.txt", "pick/c/LISTE.TXT", "pick/c/Daten/werte.txt", "pick/c/Daten/b.prn",
                        "pick/a/sicher.txt"})
    zov::fuzz::WriteScratchFile(f, reinterpret_cast<const std::uint8_t*>("x"), 1);
  for (char l = 'A'; l <= 'Z'; ++l) zov::MapDrive(l, "");
  zov::MapDrive('C', root + "/c");
  zov::MapDrive('A', root + "/a");
  if (chdir((root + "/c").c_str()) != 0) std::abort();
  static constexpr const char* kMasks[] = {"*.TXT", "C:\\*.*", "C:\\DATEN\\*.TXT", "A:\\*.TXT", "*.PRN", "X:\\*.*"};
  zov::fuzz::StartScriptedScreen(data[0] & 1);
  zov::ChooseScreenPalette(9);
  zov::fuzz::QueueScript(data + 2, size - 2);
  int key = 0;
  std::string fileName;
  const std::string before = Cwd();
  const bool returned = zov::fuzz::PlayScript([&] { zov::PickFile(kMasks[data[1] % std::size(kMasks)], key, fileName); });
  if (returned && Cwd() != before) Fault("PickFile left the working folder at " + Cwd());
  if (returned && key == 13 && fileName.empty()) Fault("PickFile chose a file without a name");
  if (chdir(zov::fuzz::ScratchDir().c_str()) != 0) std::abort();
}

void FuzzMenuLoop(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return;
  zov::fuzz::MakeDataFolder();
  zov::fuzz::StartScriptedScreen(data[0] & 1);
  static constexpr const char* kAdapters[] = {"", "VGA", "EGA", "CGA", "HERC"};
  if (zov::StartUp(kAdapters[data[1] % 5]) != 0) return;
  zov::DrawDesktop();
  // The commands themselves are not run here: each one reports itself as
  // run or as not there (the menu then names it).
  const bool ran = (data[1] & 0x80) != 0;
  zov::TheShell().CommandOverride = [ran](const zov::MenuItem& item) {
    bool listed = false;
    for (const zov::Menu& menu : zov::MenuBar())
      for (const zov::MenuItem& i : menu.Items) listed = listed || &i == &item;
    if (!listed) Fault("menu item outside the menu bar");
    return ran;
  };
  zov::fuzz::QueueScript(data + 2, size - 2);
  zov::fuzz::PlayScript([] { zov::MenuLoop(); });
  zov::TheShell().CommandOverride = nullptr;
  // The program's end handlers of this start.
  zov::fuzz::PlayScript([] { zov::Halt(0); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  zov::fuzz::ScratchDir();
  switch (data[0] % 4) {
    case 0: FuzzEditField(data + 1, size - 1); break;
    case 1: FuzzSelectTitle(data + 1, size - 1); break;
    case 2: FuzzPickFile(data + 1, size - 1); break;
    default: FuzzMenuLoop(data + 1, size - 1); break;
  }
  return 0;
}
