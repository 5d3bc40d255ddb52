/*
 * Builds the list pickers of the dialogs. ListWindow shows a fifteen-line page in a framed box and
 * returns the key that left it together with the highlighted line. It only reports Up, PgUp, Down
 * or PgDn at the page's edges, so each caller turns the page itself, refills the lines and calls
 * ListWindow again. SelectTitle pairs the title edit field with the title picker. PickFile lists
 * drives, folders and matching files and turns the chosen file into a program path.
 */
#include "ui/pickers.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <map>
#include <vector>

#include "base/strings.h"
#include "platform/machine/console.h"
#include "base/cp437.h"
#include "platform/files/drives.h"
#include "platform/files/files.h"
#include "store/data_set.h"
#include "store/lists.h"
#include "ui/boxes.h"
#include "ui/edit_field.h"
#include "ui/screen.h"
#include "ui/screen_state.h"

namespace zov {

namespace {

constexpr int kPickerX = 51;
constexpr int kPickerY = 6;
constexpr int kPageLines = 15;

constexpr Point kPickerAt{kPickerX, kPickerY};

// Lines are 1-based: anything outside 1..15 counts as empty, as does a line of blanks.
bool LineEmpty(const ListPage& page, int line) {
  return line < 1 || line > kPageLines || Trim(page.Lines[static_cast<std::size_t>(line)]).empty();
}

// Puts the mouse range back to its fixed full extent once a picker has narrowed it to its box.
void ReleasePointer() {
  if (!TheMachine().MousePresent) return;
  MouseXRange(0, 632);
  MouseYRange(0, 288);
}

}  // namespace

// ---- The page window.

ListChoice ListWindow(const ListPage& page, Point topLeft) {
  const auto& p = TheMachine().ScreenPalette;
  const int x = topLeft.X, y = topLeft.Y;
  ScreenStateGuard guard(KeepScreen::Contents);
  Window(1, 1, 80, 25);

  // The shadow lies one column to the right of the box and one row below it.
  PaintAttr(x + 1, y, x + 27, y + 17, p.ShadowBack, p.MenuHotKey);
  Window(x, y, x + 26, y + 16);
  TextBackground(p.MenuBack);
  TextColor(p.MenuFrame);
  ClrScr();
  Window(1, 1, 80, 25);
  if (TheMachine().MousePresent)
    StatusLine("                             = Auswahl,                      = Abbruch"_cp,
               "      Linke Maustaste/Return            Rechte Maustaste/ESC"_cp);
  else
    StatusLine("                             = Auswahl,                      = Abbruch"_cp,
               "                      Return                             ESC"_cp);
  TextBackground(p.MenuBack);
  TextColor(p.MenuFrame);
  DrawFrame(x, y, x + 26, y + 16, 0);
  if (TheMachine().MousePresent) {
    WriteAt(x + 26, y + 1, "\x18");
    WriteAt(x + 26, y + 15, "\x19");
  }
  WriteAt(x - 1 + static_cast<int>(page.Title.size()) / 2, y, page.Title);
  TextColor(p.MenuText);
  for (int i = 1; i <= kPageLines; ++i)
    WriteAt(x + 1, y + i, Trim(page.Lines[static_cast<std::size_t>(i)]).substr(0, 25));

  auto highlight = [&](int l, bool on) {
    if (on) PaintAttr(x + 1, y + l, x + 25, y + l, p.SelectBack, p.SelectText);
    else PaintAttr(x + 1, y + l, x + 25, y + l, p.MenuBack, p.MenuText);
  };
  int line = 1;
  highlight(line, true);
  auto moveTo = [&](int l) {
    HideMouse();
    highlight(line, false);
    line = l;
    highlight(line, true);
    ShowMouse();
  };

  // Mouse units are eight per text cell; the pointer is kept inside the box and starts near its
  // top right.
  if (TheMachine().MousePresent) {
    MouseXRange(8 * x, 8 * (x + 25));
    MouseYRange(8 * y, 8 * (y + 14));
    MouseSetPos(8 * (x + 24), 8 * y);
  }
  ShowMouse();
  // Keys typed ahead stay: they choose in this window.

  int key = 0;
  for (;;) {
    int code = -1;
    bool arrow = false;  // a click on an arrow leaves the page at once
    if (TheMachine().MouseEvent) {
      int count = 0, px = 0, py = 0;
      // A right button, held or counted as pressed, cancels like ESC and wins over any left click.
      bool right = MouseRightDown();
      MousePressInfo(kRightButton, count, px, py);
      if (right || count > 0) {
        code = key::kEsc;
      } else {
        MousePressInfo(kLeftButton, count, px, py);
        if (count > 0) {
          // Pixel positions map back to 1-based text cells; for example, px 408 gives column 52.
          int col = px / 8 + 1, row = py / 8 + 1;
          // The frame column's second and second-to-last rows act as page buttons.
          if (col == x + 26 && (row == y + 1 || row == y + 15)) {
            code = row == y + 1 ? scan::kPgUp : scan::kPgDn;
            arrow = true;
          }
          else if (col >= x + 1 && col <= x + 24 && row >= y + 1 && row <= y + 15) {
            // A click on a list line first moves the highlight there and then acts as Enter, which
            // the switch ignores on an empty line.
            if (row - y != line) moveTo(row - y);
            code = key::kEnter;
          }
        }
      }
      TheMachine().MouseEvent = false;
    } else if (KeyPressed()) {
      code = key::Folded(ReadKeyCode());
    }
    if (code < 0) continue;

    bool leave = arrow;
    // Arrow clicks bypass the switch, so PgUp or PgDn leaves even when the highlight could still
    // move inside the page.
    switch (arrow ? 0 : code) {
      case key::kEnter:
        leave = !LineEmpty(page, line);
        break;
      case key::kEsc:
        leave = true;
        break;
      case scan::kUp:
        if (line > 1) moveTo(line - 1);
        else leave = true;
        break;
      case scan::kPgUp:
        if (line > 1) moveTo(1);
        else leave = true;
        break;
      case scan::kDown:
        if (line == kPageLines) leave = true;
        else if (!LineEmpty(page, line + 1)) moveTo(line + 1);
        break;
      case scan::kPgDn:
        if (line == kPageLines) {
          leave = true;
        } else {
          int last = kPageLines;
          while (last > 1 && LineEmpty(page, last)) --last;
          if (!LineEmpty(page, last) && last != line) moveTo(last);
        }
        break;
      default:
        break;
    }
    if (leave) {
      key = code;
      break;
    }
  }

  ReleasePointer();
  return {key, line};
}

// ---- Titles.

namespace {

// A blank filter matches every title; otherwise IndexKz must be exactly that one character.
bool Matches(char filter, const TitleNode& n) {
  return filter == ' ' || n.IndexKz.View() == std::string_view(&filter, 1);
}

TitleNode* FirstMatchFrom(char filter, TitleNode* n) {
  while (n && !Matches(filter, *n)) n = n->Next;
  return n;
}

// Lines and Shown are indexed 1 to 15. Lines holds the node behind each shown line, or null past
// the last match.
struct TitlePage {
  std::array<TitleNode*, 16> Lines{};
  ListPage Shown;
  bool EndReached = true;  // nothing matches after the last line
};

// Blank lines get a single space. After fifteen lines, n is the sixteenth match, so EndReached is
// true only when nothing matching follows the page.
void FillTitlePage(char filter, TitleNode* top, TitlePage& page) {
  TitleNode* n = FirstMatchFrom(filter, top);
  for (int i = 1; i <= kPageLines; ++i) {
    page.Lines[static_cast<std::size_t>(i)] = n;
    page.Shown.Lines[static_cast<std::size_t>(i)] =
        n ? std::string(n->Aktienname.View().substr(0, 25)) : std::string(" ");
    if (n) n = FirstMatchFrom(filter, n->Next);
  }
  page.EndReached = n == nullptr;
}

// The picker behind the title field. 13 with the chosen title, 27, or 0
// when no title could be offered.
int RunTitlePicker(char filter, std::string start, TitleNode*& picked) {
  const std::string_view f(&filter, 1);
  picked = nullptr;
  if (start.empty()) start = " ";
  // The search text is trimmed and loses one trailing '*', so "BAY*" searches from "BAY".
  start = TrimRight(start);
  if (!start.empty() && start.back() == '*') start.pop_back();
  const std::string wanted = UpCaseStr(start);

  TitleNode* node = Data().Titles.Head;
  bool atEnd = node == nullptr;
  // Steps forward, through titles StepTitle accepts for the filter, to the first name not below
  // wanted in upper-case order. An empty wanted stops at the head.
  while (node && !atEnd && UpCaseStr(node->Aktienname.View()) < wanted)
    StepTitle(StepDirection::Forward, f, node, atEnd);

  TitlePage page;
  FillTitlePage(filter, node, page);
  TitleNode* first = page.Lines[1];
  // The picker gives up when the page is empty, when no title matches the filter, or when the
  // first line does not match.
  if (!first || !FirstMatchFrom(filter, Data().Titles.Head) || !Matches(filter, *first)) {
    ShowMessage({"", std::string("      Es wurde kein Aktientitel gefunden."_cp),
                 std::string("    Die Titeldatei enthält keine Einträge."_cp), "", ""});
    return 0;
  }
  page.Shown.Title = filter == 'J'   ? std::string("┤    Index    ├"_cp)
                     : filter == 'N' ? std::string("┤ Aktientitel ├"_cp)
                                     : std::string("┤    Titel    ├"_cp);
  for (;;) {
    const auto [key, line] = ListWindow(page.Shown, kPickerAt);
    TitleNode* top = page.Lines[1];
    if (key == key::kEnter) {
      picked = page.Lines[static_cast<std::size_t>(line)];
      // A line without a node leaves picked null, and the loop shows the page again.
      if (picked) return key::kEnter;
    } else if (key == key::kEsc) {
      return key::kEsc;
    } else if ((key == scan::kUp || key == scan::kPgUp) && top->Prev) {
      StepTitlePage(StepDirection::Backward, f, kPageLines, top, atEnd);
      FillTitlePage(filter, top, page);
    } else if ((key == scan::kDown || key == scan::kPgDn) && top->Next && !page.EndReached) {
      StepTitlePage(StepDirection::Forward, f, kPageLines, top, atEnd);
      FillTitlePage(filter, top, page);
    }
    // If stepping left the top line empty, the page restarts at the first matching title.
    if (!page.Lines[1]) FillTitlePage(filter, FirstMatchFrom(filter, Data().Titles.Head), page);
  }
}

}  // namespace

// Loops between the name field and the picker. F1, or a '*' anywhere in the typed text, opens the
// picker with that text as its starting point. A pick ends the call with the chosen node and the
// key the field returned; ESC or an empty picker goes back to the field.
void SelectTitle(int x, int y, char filter, TitleNode*& title, std::string& name, int& key) {
  ScreenStateGuard guard(KeepScreen::Contents);
  if (TheMachine().MousePresent) StatusLine("                           Menüauswahl"_cp, "F1 oder rechte Maustaste = "_cp);
  else StatusLine("     Menüauswahl"_cp, "F1 = "_cp);
  static constexpr std::string_view kNameTemplate = "XXXXXXXXXXXXXXXXXXXXXXXXX";
  for (;;) {
    // The field always restarts from the current title's name, so text typed before a cancelled
    // picker is not kept in the field.
    std::string text = title ? title->Aktienname.Str() : std::string();
    EditField(x, y, text, kNameTemplate, key);
    name = text;
    if (key == scan::kF1 || text.find('*') != std::string::npos) {
      TitleNode* picked = nullptr;
      int result = RunTitlePicker(filter, text, picked);
      ReleasePointer();
      if (result == key::kEnter) {
        title = picked;
        break;
      }
      continue;
    }
    // Enter looks the typed name up, which may leave title null. ESC clears the title, and any
    // other ending key keeps it.
    if (key == key::kEnter) title = FindTitleByName(text);
    else if (key == key::kEsc) title = nullptr;
    break;
  }
}

// ---- Files.

namespace {

enum class EntryKind { Drive, Directory, File };

struct FileEntry {
  std::string Text;    // the line shown (CP437)
  EntryKind Kind;
  char Letter = 0;     // drive lines
  std::string OsName;  // directories and files: the name on disk
};

// A name as the list shows it: CP437, at most 12 characters. Longer names
// keep their start and their extension around a "~".
std::string ShownName(const std::string& osName) {
  std::string cp = Utf8ToCp437(osName, '?');
  if (cp.size() <= 12) return cp;
  std::size_t dot = cp.rfind('.');
  // An extension counts only when the dot is not first and at most three characters follow it. For
  // example, "VERYLONGNAME.TXT" becomes "VERYLON~.TXT".
  std::string ext = (dot != std::string::npos && dot > 0 && cp.size() - dot <= 4) ? cp.substr(dot) : "";
  return cp.substr(0, 12 - ext.size() - 1) + "~" + ext;
}

// DOS-style wildcard match ('*' any run, '?' one character), without
// regard to case; "NAME.*" also matches a name without an extension.
bool WildMatch(std::string_view pat, std::string_view s) {
  // Matching keeps one backtrack point at the last '*'; on a mismatch, the star swallows one more
  // character of s. For example, "*.DAT" against "A.B.DAT" tries the first dot, fails at 'B', and
  // retries from each later position until the second dot matches.
  std::size_t pi = 0, si = 0, starP = std::string_view::npos, starS = 0;
  while (si < s.size()) {
    if (pi < pat.size() && (pat[pi] == '?' || UpCaseChar(pat[pi]) == UpCaseChar(s[si]))) {
      ++pi;
      ++si;
    } else if (pi < pat.size() && pat[pi] == '*') {
      starP = pi++;
      starS = si;
    } else if (starP != std::string_view::npos) {
      pi = starP + 1;
      si = ++starS;
    } else {
      return false;
    }
  }
  while (pi < pat.size() && pat[pi] == '*') ++pi;
  return pi == pat.size();
}

// A name without a dot is tried again with a dot appended, so "NAME.*" accepts "NAME".
bool PatternMatches(const std::string& pattern, const std::string& cpName) {
  if (WildMatch(pattern, cpName)) return true;
  return pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0 &&
         cpName.find('.') == std::string::npos && WildMatch(pattern, cpName + ".");
}

std::string Canonical(const std::string& osPath) {
  return CanonicalPath(osPath);
}

std::string JoinOs(const std::string& dir, const std::string& name) {
  return dir == "/" ? "/" + name : dir + "/" + name;
}

std::string ParentOs(const std::string& dir) {
  std::size_t slash = dir.rfind('/');
  // The root keeps a single slash: ParentOs("/data") is "/", and JoinOs("/", "x") is "/x".
  return slash == 0 || slash == std::string::npos ? std::string("/") : dir.substr(0, slash);
}

struct FileList {
  std::vector<FileEntry> Entries;  // in list order
  int Build(const std::string& dir, const std::string& pattern);
};

// Lists drives, subdirectories and matching files of dir in the picker's
// order. 0, -203, or the DOS-style error of reading the directory.
int FileList::Build(const std::string& dir, const std::string& pattern) {
  Entries.clear();
  std::vector<FileEntry> found;
  const char drive = DriveOfOsPath(dir);
  // Every drive with a directory, other than the drive dir lies on, is listed as "(x:)" in lower
  // case.
  for (int i = 0; i < DriveCount(); ++i) {
    char l = static_cast<char>('A' + i);
    if (l == drive || DriveDirectory(l).empty()) continue;
    found.push_back({std::string("(") + static_cast<char>('a' + i) + ":)", EntryKind::Drive, l, ""});
  }
  // driveRoot holds at "/" or at the directory a drive maps to; there no ".." line is added.
  const bool driveRoot = dir == "/" || (drive != 0 && DriveOsDirectory(drive) == dir);
  int rc = 0;
  std::vector<FolderEntry> entries;
  rc = ListFolder(dir, entries);
  if (rc != 0) return rc;
  // ".." leads up, except at the root of a drive.
  if (!driveRoot) found.push_back({"<" + ShownName("..") + ">", EntryKind::Directory, 0, ".."});
  for (const FolderEntry& e : entries) {
    const std::string& name = e.Name;
    // The dot test also keeps the folder's own "." and ".." out, so the only ".." line is the one
    // added above.
    if (name[0] == '.') continue;  // hidden entries
    if (e.IsFolder) {
      found.push_back({"<" + ShownName(name) + ">", EntryKind::Directory, 0, name});
    } else if (e.IsFile && PatternMatches(pattern, Utf8ToCp437(name, '?'))) {
      found.push_back({ShownName(name), EntryKind::File, 0, name});
    }
  }

  // The sorted name list decides the order; each node stands for its entry.
  NameList names;
  // The map finds each sorted node's entry by pointer, not by its text.
  std::map<const NameNode*, std::size_t> entryOf;
  for (std::size_t i = 0; i < found.size(); ++i) {
    NameNode* node = MakeNameNode(found[i].Text);
    // A node that cannot be made ends the build with kOutOfMemory and leaves Entries empty.
    if (!node) return kOutOfMemory;
    InsertNameSorted(node, names);
    entryOf[node] = i;
  }
  for (const NameNode* n = names.Head; n; n = n->Next) Entries.push_back(found[entryOf[n]]);
  return 0;
}

// A name folded as the file-name lookup compares names: CP437 with "?"
// for what has no CP437 form, ASCII letters and umlauts in upper case.
std::string Folded(const std::string& osName) {
  std::string s = UpCaseStr(Utf8ToCp437(osName, '?'));
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// True when no other entry of dir folds to the same text as osName.
bool FoldsUniquely(const std::string& dir, const std::string& osName) {
  std::vector<FolderEntry> entries;
  if (ListFolder(dir, entries) != 0) return false;
  const std::string mine = Folded(osName);
  // osName's own entry counts too, so exactly one means no other entry folds alike. An unreadable
  // dir counts as not unique.
  int same = 0;
  for (const FolderEntry& e : entries)
    if (Folded(e.Name) == mine) ++same;
  return same == 1;
}

// The program path (CP437) of an entry of dir: the drive letter and the
// path below the drive's directory, or the whole path when no drive holds
// it. A character without a CP437 form becomes "?", which the file-name
// lookup matches back to the entry; "" when that would find another entry.
std::string ProgramPathOf(const std::string& dir, const std::string& osName) {
  const std::string osPath = JoinOs(dir, osName);
  const char drive = DriveOfOsPath(dir);
  std::string below = osPath;
  std::string result;
  if (drive != 0) {
    std::string root = DriveOsDirectory(drive);
    // below is osPath after the drive's directory and its slash. For example, drive directory
    // "/mnt/c" and osPath "/mnt/c/DATA/X.DAT" give "DATA/X.DAT" and the result "C:/DATA/X.DAT".
    below = root == "/" ? osPath.substr(1) : osPath.substr(std::min(osPath.size(), root.size() + 1));
    result = std::string(1, drive) + ":/";
  }
  bool lossy = false;
  result += Utf8ToCp437(below, '?', &lossy);
  // Only a lossy conversion needs the check, because a '?' may fit several entries.
  if (lossy && !FoldsUniquely(dir, osName)) return "";
  std::string resolved = Canonical(OsPath(result));
  // The program path must resolve to the same canonical path as the entry; otherwise the "" makes
  // PickFile beep and stay.
  if (resolved.empty() || resolved != Canonical(osPath)) return "";
  return result;
}

constexpr std::string_view kBuildStatusText = "                 Bitte Geduld, das                wird aufgebaut !";
constexpr std::string_view kBuildStatusHighlight = "                                   Auswahlfenster";

void FillFilePage(const FileList& list, int p, ListPage& page) {
  for (int i = 1; i <= kPageLines; ++i) {
    std::size_t pos = static_cast<std::size_t>(p + i - 1);
    page.Lines[static_cast<std::size_t>(i)] = pos < list.Entries.size() ? list.Entries[pos].Text : std::string(" ");
  }
}

}  // namespace

// Starts in the canonical working folder or "/", then splits the mask into a folder part and a
// pattern. Enter on a file returns its program path with key 13, and Enter on a drive or folder
// rebuilds the list there. ESC, a failed first build or running out of memory leaves key 27 and an
// empty fileName.
void PickFile(std::string_view mask, int& key, std::string& fileName) {
  ScreenStateGuard guard(KeepScreen::Contents);
  key = key::kEsc;
  fileName.clear();

  std::string cwd = CurrentFolder();
  std::string dir = cwd.empty() ? std::string() : Canonical(cwd);
  if (dir.empty()) dir = "/";

  std::string m(mask);
  std::replace(m.begin(), m.end(), '\\', '/');
  std::string dirPart, pattern;
  // The folder part ends before the last slash, except that "/X" keeps "/". Without a slash, a
  // leading drive is the folder part: "C:*.DAT" gives "C:/" and "*.DAT".
  std::size_t slash = m.rfind('/');
  if (slash != std::string::npos) {
    dirPart = m.substr(0, slash == 0 ? 1 : slash);
    pattern = m.substr(slash + 1);
  } else if (m.size() >= 2 && m[1] == ':') {
    dirPart = m.substr(0, 2);
    pattern = m.substr(2);
  } else {
    pattern = m;
  }
  if (dirPart.size() == 2 && dirPart[1] == ':') dirPart += '/';
  if (!dirPart.empty()) {
    std::string target = Canonical(OsPath(dirPart));
    // A folder part that does not name a folder is ignored, and the start folder stays.
    if (IsFolderPath(target)) dir = target;
  }
  if (pattern.empty()) pattern = "*.*";

  // Each drive remembers where it was last, as DOS keeps a current
  // directory per drive.
  std::array<std::string, 26> lastDir;
  if (char d = DriveOfOsPath(dir)) lastDir[static_cast<std::size_t>(d - 'A')] = dir;

  FileList list;
  StatusLine(kBuildStatusText, kBuildStatusHighlight);
  int rc = list.Build(dir, pattern);
  if (rc != 0) {
    ShowMessage({"Kritischer Speicherfehler", "       Es ist ein Fehler aufgetreten beim ",
                 std::string("    anlegen einer temporären Liste, weil der"_cp),
                 std::string("        Speicher nicht ausgereicht hat !"_cp),
                 std::string("               Bitte überprüfen."_cp)});
  } else if (list.Entries.empty()) {
    ShowMessage({"Lese-Fehler", std::string("            Dies Verzeichnis enthält "_cp),
                 std::string("                 keine Einträge"_cp), "", ""});
  } else {
    int p = 0;
    ListPage page;
    page.Title = std::string("┤   Dateien    ├"_cp);
    FillFilePage(list, p, page);
    for (;;) {
      const auto [k, line] = ListWindow(page, kPickerAt);
      const int n = static_cast<int>(list.Entries.size());
      if (k == key::kEnter) {
        std::size_t pos = static_cast<std::size_t>(p + line - 1);
        if (pos >= list.Entries.size()) continue;
        const FileEntry e = list.Entries[pos];
        if (e.Kind == EntryKind::File) {
          std::string path = ProgramPathOf(dir, e.OsName);
          if (path.empty()) {
            WriteChar('\a');  // no program path names this file alone
            continue;
          }
          fileName = path;
          key = key::kEnter;
          break;
        }
        std::string next;
        if (e.Kind == EntryKind::Drive) {
          const std::string& remembered = lastDir[static_cast<std::size_t>(e.Letter - 'A')];
          // A drive reopens where this picker last left it, or else at its directory.
          next = remembered.empty() ? DriveOsDirectory(e.Letter) : remembered;
        } else {
          next = e.OsName == ".." ? ParentOs(dir) : Canonical(JoinOs(dir, e.OsName));
        }
        StatusLine(kBuildStatusText, kBuildStatusHighlight);
        FileList entered;
        int r = next.empty() ? 2 : entered.Build(next, pattern);
        // Running out of memory ends the picker. Any other failure, or a folder with no entries,
        // beeps and keeps the current list.
        if (r == kOutOfMemory) {
          ShowMessageLines("Kritischer Fehler", "       Es ist ein Fehler aufgetreten beim ",
                           "        Abarbeiten einer internen Liste.",
                           std::string("                Bitte überprüfen."_cp));
          break;
        }
        if (r != 0 || entered.Entries.empty()) {
          WriteChar('\a');  // cannot be read or holds nothing: stay here
        } else {
          // Both the folder left and the folder entered are remembered under their drives, so
          // switching back to either drive resumes there.
          if (char d = DriveOfOsPath(dir)) lastDir[static_cast<std::size_t>(d - 'A')] = dir;
          dir = next;
          if (char d = DriveOfOsPath(dir)) lastDir[static_cast<std::size_t>(d - 'A')] = dir;
          list = std::move(entered);
        }
        // The page returns to the top after every Enter on a drive or folder, even when the beep
        // kept the old list.
        p = 0;
      } else if (k == key::kEsc) {
        break;
      } else if (k == scan::kUp) {
        if (p > 0) --p;
      } else if (k == scan::kPgUp) {
        // Up and PgUp scroll by one or fifteen entries and stop at 0. Down and PgDn scroll only
        // while entries remain below the page, so the last page may show fewer than fifteen.
        if (p > 0) p = std::max(0, p - kPageLines);
      } else if (k == scan::kDown) {
        if (p + kPageLines < n) ++p;
      } else if (k == scan::kPgDn) {
        if (p + kPageLines < n) p += kPageLines;
      }
      FillFilePage(list, p, page);
    }
  }
}

}  // namespace zov
