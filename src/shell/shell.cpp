/*
 * Runs the interactive side of the program: the start-up checks of the data folder, the desk with
 * its menu bar, and the keyboard and mouse loop that drives the drop-down menus. StartUp chooses
 * the adapter and palette and leaves at most one start-up message in the shared ShellState.
 * DrawDesktop draws the desk and saves it as the base screen, which every menu move restores
 * before it draws. MenuLoop shows that message and then feeds each event through ReadEvent into
 * HandleKey. All menu state lives in TheShell().MenuState, with menus and items counted from 1,
 * and a mouse click is turned into the key code a keyboard user would press.
 */
#include "shell/shell.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/strings.h"
#include "maintenance/import_profiles.h"
#include "maintenance/recovery.h"
#include "platform/machine/backend.h"
#include "platform/machine/console.h"
#include "base/cp437.h"
#include "platform/files/files.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/graphics_modes.h"
#include "store/config.h"
#include "store/data_lock.h"
#include "store/data_set.h"
#include "store/lists.h"
#include "store/title_file.h"
#include "ui/boxes.h"
#include "ui/screen.h"
#include "ui/screen_state.h"

namespace zov {

// A function-local static, built on the first call; every part of the shell reads and writes this
// one instance.
ShellState& TheShell() {
  static ShellState shell;
  return shell;
}

namespace {

// Menu m and its item i, both counted from 1 as in the menu state.
const Menu& MenuAt(int m) { return MenuBar()[static_cast<std::size_t>(m - 1)]; }
// Each of these helpers expects m, and i where it is taken, to be 1-based, so callers must not
// pass the 0 that MenuStateRecord uses for "none".
int ItemCount(int m) { return static_cast<int>(MenuAt(m).Items.size()); }
const MenuItem& ItemAt(int m, int i) { return MenuAt(m).Items[static_cast<std::size_t>(i - 1)]; }
char HotKey(const MenuItem& item) { return item.Label[static_cast<std::size_t>(item.HotKeyPos - 1)]; }

// Alt and this letter open the menu (see OpensMenu), and a left click on the bar is turned into
// exactly that key.
char HotKey(const Menu& menu) { return menu.Title[static_cast<std::size_t>(menu.HotKeyPos - 1)]; }

// The bar's titles stand this many columns apart.
constexpr int kTitleSpacing = 20;
// Menu 1 starts at column 3, menu 2 at 23, menu 3 at 43 and menu 4 at 63.
int TitleColumn(int m) { return kTitleSpacing * (m - 1) + 3; }

// Places the box under menu m and pushes it left when it would pass column 79. For example, menu 4
// with labels 25 wide gives Left 61 and Right 88, so Left moves to 52 and Right to 79. The frame
// takes rows 2 and Bottom, and item i sits on row Top + i, so five items give a Bottom of 8.
void DropDownGeometry(int m) {
  auto& s = TheShell().MenuState;
  s.Left = 20 * (m - 1) + 1;
  s.Right = s.Left + MenuAt(m).Width() + 2;
  if (s.Right > 79) {
    s.Left -= s.Right - 79;
    s.Right = 79;
  }
  s.Top = 2;
  s.Bottom = s.Top + ItemCount(m) + 1;
}

// Labels are written from Left + 1, so the label's hot key character (index HotKeyPos - 1) lands
// at column Left + HotKeyPos. That cell is painted a second time in the hot-key colour.
void HighlightItem(int m, int i, bool on) {
  const auto& p = TheMachine().ScreenPalette;
  PointerVisibility pointer;
  int row = TheShell().MenuState.Top + i;
  PaintAttr(TheShell().MenuState.Left + 1, row, TheShell().MenuState.Left + MenuAt(m).Width() + 1, row, on ? p.SelectBack : p.MenuBack,
            on ? p.SelectText : p.MenuText);
  int hot = TheShell().MenuState.Left + ItemAt(m, i).HotKeyPos;
  PaintAttr(hot, row, hot, row, on ? p.SelectBack : p.MenuBack, on ? p.SelectHotKey : p.MenuHotKey);
}

void HighlightTitle(int m, bool on) {
  const auto& p = TheMachine().ScreenPalette;
  PointerVisibility pointer;
  int c = TitleColumn(m);
  int len = static_cast<int>(MenuAt(m).Title.size());
  PaintAttr(c, 1, c + len, 1, on ? p.SelectBack : p.MenuBack, on ? p.SelectText : p.MenuText);
  int hot = c + MenuAt(m).HotKeyPos - 1;
  PaintAttr(hot, 1, hot, 1, on ? p.SelectBack : p.MenuBack, on ? p.SelectHotKey : p.MenuHotKey);
}

// The shadow is cleared first, one column and one row down and to the right, so the box drawn over
// it leaves only a strip of shadow on the right and at the bottom. The geometry is recomputed
// here, so ReadEvent's hit test always uses the box last drawn.
void DrawDropDown(int m, int s) {
  const auto& p = TheMachine().ScreenPalette;
  PointerVisibility pointer;
  DropDownGeometry(m);
  auto& st = TheShell().MenuState;
  ClearArea(st.Left + 1, st.Top + 1, st.Right + 1, st.Bottom + 1, p.ShadowBack);
  ClearArea(st.Left, st.Top, st.Right, st.Bottom, p.MenuBack);
  TextColor(p.MenuFrame);
  TextBackground(p.MenuBack);
  DrawFrame(st.Left, st.Top, st.Right, st.Bottom, 0);
  for (int i = 1; i <= ItemCount(m); ++i) {
    const MenuItem& item = ItemAt(m, i);
    TextColor(p.MenuText);
    WriteAt(st.Left + 1, st.Top + i, item.Label);
    TextColor(p.MenuHotKey);
    WriteAt(st.Left + item.HotKeyPos, st.Top + i, std::string(1, HotKey(item)));
  }
  HighlightItem(m, s, true);
  HighlightTitle(m, true);
}

void RestoreBase() { RestoreScreen(TheShell().BaseScreen); }

// Restoring the base screen first erases any other menu's box. The box opens on the item last
// selected in this menu.
void OpenMenu(int m) {
  auto& s = TheShell().MenuState;
  s.BarActive = s.DropDownOpen = true;
  s.CurrentMenu = m;
  RestoreBase();
  DrawDropDown(m, s.SelectedItem[m]);
}

// With the bar inactive only CurrentMenu changes, and nothing is drawn on the restored desk.
void MoveMenu(int m) {
  auto& s = TheShell().MenuState;
  RestoreBase();
  s.CurrentMenu = m;
  if (!s.BarActive) return;
  if (s.DropDownOpen) DrawDropDown(m, s.SelectedItem[m]);
  else HighlightTitle(m, true);
}

void SelectItem(int m, int item) {
  HighlightItem(m, TheShell().MenuState.SelectedItem[m], false);
  TheShell().MenuState.SelectedItem[m] = item;
  HighlightItem(m, item, true);
}

// The menu's extended keys as KeyCodes.
constexpr int kAltX = key::Extended(scan::AltLetter('X')), kF9 = key::Extended(scan::kF9),
              kLeft = key::Extended(scan::kLeft), kRight = key::Extended(scan::kRight),
              kUp = key::Extended(scan::kUp), kDown = key::Extended(scan::kDown),
              kHome = key::Extended(scan::kHome), kEnd = key::Extended(scan::kEnd);

// The KeyCode of Alt and a letter.
int AltKey(char letter) { return key::Extended(scan::AltLetter(UpCaseChar(letter))); }

// Both letters are compared upper-cased through AltKey, so a lower-case OtherAltLetter still
// works.
bool OpensMenu(const Menu& menu, int code) {
  return code == AltKey(HotKey(menu)) || (menu.OtherAltLetter != 0 && code == AltKey(menu.OtherAltLetter));
}

// The menu whose part of the bar holds pixel column x (a title's part is
// as wide as the room between two titles; the last takes the rest).
int MenuUnderPixel(int x) {
  // Each menu owns 8 * 20 = 160 pixels. x = 160 gives (160 + 159) / 160 = 1, x = 161 gives 2, and
  // x = 0 or x = 700 are clamped to 1 and 4.
  const int menus = static_cast<int>(MenuBar().size());
  const int width = 8 * kTitleSpacing;
  return std::clamp((x + width - 1) / width, 1, menus);
}

// The digit keys 6, 4, 2, 8, 7 and 1 act like the arrow, Home and End keys at the same places on a
// numeric keypad. Keys that have nothing to do with the open box fall through to the hot-key match
// at the end.
void HandleKey() {
  auto& s = TheShell().MenuState;
  int m = s.CurrentMenu;
  int code = s.KeyCode;
  bool open = s.BarActive && s.DropDownOpen;
  int items = m >= 1 ? ItemCount(m) : 0;
  const int menus = static_cast<int>(MenuBar().size());
  switch (code) {
    case kAltX: ExitProgram(true); return;
    // Wraps around: from menu 4, or from 0 (no menu), this goes to menu 1. Moving from menu 1 or
    // from 0 to the left goes to the last menu.
    case kRight: case '6': MoveMenu(m % menus + 1); return;
    case kLeft: case '4': MoveMenu(m - 1 == 0 || m == 0 ? menus : m - 1); return;
    case kF9: MouseShowPointer(); return;
    default: break;
  }
  for (int i = 1; i <= menus; ++i)
    if (OpensMenu(MenuAt(i), code)) {
      OpenMenu(i);
      return;
    }
  // The cases below need a current menu, because they index SelectedItem and the items of m.
  if (m < 1) return;
  if (code == kDown || code == '2') {
    // Wraps around: with five items, the step after item 5 goes back to item 1.
    if (open) SelectItem(m, s.SelectedItem[m] % items + 1);
    else if (s.BarActive) {
      s.DropDownOpen = true;
      s.SelectedItem[m] = 1;
      DrawDropDown(m, 1);
    }
    return;
  }
  // Enter on a highlighted title opens its box at the first item, not at the one remembered for
  // that menu.
  if (code == key::kEnter && s.BarActive && !s.DropDownOpen) {
    s.DropDownOpen = true;
    RestoreBase();
    s.SelectedItem[m] = 1;
    DrawDropDown(m, 1);
    return;
  }
  if (!open) return;
  switch (code) {
    case kUp: case '8': SelectItem(m, s.SelectedItem[m] - 1 == 0 ? items : s.SelectedItem[m] - 1); return;
    case kHome: case '7': SelectItem(m, 1); return;
    case kEnd: case '1': SelectItem(m, items); return;
    case key::kEnter: RunCommand(ItemAt(m, s.SelectedItem[m])); return;
    case key::kEsc:
      RestoreBase();
      HighlightTitle(m, true);
      s.DropDownOpen = false;
      return;
    default: break;
  }
  // Upper-casing happens only on this path. A 'q' typed with a box open therefore becomes 'Q' and
  // does not end MenuLoop; it is matched as a hot key instead.
  s.LastKey = UpCaseChar(s.LastKey);
  for (int i = 1; i <= items; ++i) {
    if (UpCaseChar(HotKey(ItemAt(m, i))) == s.LastKey) {
      SelectItem(m, i);
      RunCommand(ItemAt(m, i));
      return;
    }
  }
}

// One pass of the menu loop's event step; false when there was nothing.
bool ReadEvent() {
  auto& s = TheShell().MenuState;
  // Mouse events come before keys. A press that does not map to a title or an item leaves KeyCode
  // at 0, and the event is dropped.
  if (TheMachine().MouseEvent) {
    const MousePress press = TakeMousePress({});
    const int x = press.X, y = press.Y;
    s.LastKey = 0;
    s.KeyCode = 0;
    if (press.Pressed == MousePress::Button::Left) {
      // Text row r covers pixel rows 8(r-1) to 8r-1, so y < 9 is the bar and the first pixel row
      // below it. LastKey is set to 1 so that no item's hot key can match.
      if (y < 9) {
        s.LastKey = 1;  // not a letter
        s.KeyCode = AltKey(HotKey(MenuAt(MenuUnderPixel(x))));
      } else if (s.DropDownOpen && s.Left <= x / 8 && x / 8 < s.Right) {
        // y / 8 is the 0-based text row, and item i sits on 1-based row 2 + i. For example, y = 20
        // gives row index 2, which is item 1. The x test admits the 1-based columns Left + 1
        // through Right.
        int item = y / 8 - 1;
        int m = s.CurrentMenu;
        if (m >= 1 && item >= 1 && item <= ItemCount(m)) {
          s.LastKey = HotKey(ItemAt(m, item));
          // The click becomes the item's hot key, so HandleKey's final letter match selects and
          // runs it.
          s.KeyCode = static_cast<unsigned char>(s.LastKey);
        }
      }
    }
    return s.KeyCode != 0;
  }
  if (KeyPressed()) {
    s.KeyCode = ReadKeyCode();
    s.LastKey = key::IsExtended(s.KeyCode) ? '\0' : static_cast<char>(s.KeyCode);
    return true;
  }
  s.LastKey = 0;
  s.KeyCode = 0;
  return false;
}

}  // namespace

namespace {

// The adapters the program knows, the words that choose them and the
// graphics mode each runs the charts in.
struct Adapter {
  std::string_view Word;
  int Driver, Mode;
};
// An adapter word is compared upper-cased with these words. In automatic detection a Hercules card
// matches whatever mode was detected.
constexpr Adapter kAdapters[] = {
    {"HERC", kHercMono, kHercMonoHi}, {"CGA", kCga, kCgaHi}, {"EGA", kEga, kEgaHi}, {"VGA", kVga, kVgaHi}};

}  // namespace

// Example: "vga" becomes "VGA" and chooses kVga in kVgaHi. An unknown word is not rejected; like a
// failed detection, it falls back to kDetect with the monochrome palette on the CGA screen size.
// LargestX and LargestY come from the chosen mode's size minus one.
int ChooseAdapter(const std::string& adapterArg) {
  const std::string arg = UpCaseStr(adapterArg);
  const Adapter* chosen = nullptr;
  if (!adapterArg.empty()) {
    for (const Adapter& a : kAdapters)
      if (arg == a.Word) chosen = &a;
  } else {
    int driver = 0, mode = 0;
    DetectGraph(driver, mode);
    for (const Adapter& a : kAdapters)
      if (driver == a.Driver && (mode == a.Mode || a.Driver == kHercMono)) chosen = &a;
    // A back end without colours shows the monochrome set.
    if (!ActiveBackend().HasColour()) chosen = nullptr;
  }
  // Without a known adapter: the monochrome set on the CGA's screen.
  const int kind = chosen ? chosen->Driver : kDetect;
  const GraphMode* screen = chosen ? FindGraphMode(chosen->Driver, chosen->Mode) : FindGraphMode(kCga, kCgaHi);
  TheMachine().LargestX = screen->width - 1;
  TheMachine().LargestY = screen->height - 1;
  TheMachine().HerculesFlag = kind == kHercMono;
  ChooseScreenPalette(kind);
  return kind;
}

namespace {

// Both the title and the price directory take new files.
bool DataFolderWritable() {
  // A blank path means the current folder. The first folder that cannot be written ends the check.
  for (std::string_view dir : {Data().Config.TitlePath.View(), Data().Config.PricePath.View()}) {
    std::string os = OsPath(Trim(dir).empty() ? std::string(".") : Trim(dir));
    if (!DirectoryWritable(os)) return false;
  }
  return true;
}

}  // namespace

// Returns nonzero only when the profile file cannot be created. Every later problem is kept as one
// message in StartUpProblem. Each assignment below replaces the one before it, so an unreadable
// title file wins over a linked one, a linked one over a read-only folder, and a read-only folder
// over a moved one.
int StartUp(const std::string& adapterArg) {
  TheShell().StartUpProblem = {};
  StartToolkit();
  TheMachine().MouseEvent = false;
  Window(1, 1, 80, 25);
  // Mouse events are handled from here on. ReadEvent only polls TheMachine().MouseEvent, which was
  // cleared above.
  MouseSetHandler(10, MouseHandler);
  TheShell().MenuState = MenuStateRecord{};
  TheMachine().AdapterKind = ChooseAdapter(adapterArg);
  if (TheMachine().AdapterKind == kHercMono) BiosVideoMode() = 7;  // the monochrome text mode
  // A parameter file that cannot be read is replaced by the defaults; when
  // even they cannot be saved the run goes on with them (a data folder that
  // may only be read is reported below).
  (void)LoadConfig();
  // A folder moved or copied from where it was set up: its own files are
  // used (and the record corrected, so this is said once).
  const bool moved = RepairMovedPaths(Data().Config) != 0;
  // A data folder that may only be read is shown as it is: nothing in it
  // is created, and the user is told why nothing can be stored.
  const bool writable = DataFolderWritable();
  if (writable) {
    // Creating the profile file is tried only where writing is possible, so a read-only folder
    // still starts.
    if (int rc = CreateEmptyProfileFileIfMissing(); rc != 0) return rc;
  }
  if (moved) {
    if (writable) (void)SaveConfig();  // else said again at the next start
    TheShell().StartUpProblem = {"Datenordner verschoben", "   CONFIG.ZOV nennt einen Ordner, den es nicht",
                        std::string("   mehr gibt. Titel und Kurse werden aus diesem"_cp),
                        std::string("   Datenordner gelesen und hier gespeichert."_cp)};
  }
  const Status loaded = LoadTitleList();
  const bool titleFileThere =
      !ResolveExistingPath(DirectoryPrefix(Data().Config.TitlePath.View()) + std::string(kTitleFileName)).empty();
  if (!loaded.ok() && titleFileThere)
    TheShell().StartUpProblem = {"Titeldatei nicht lesbar", "   Die Titeldatei TITEL.DAT kann nicht gelesen",
                        std::string("   werden. Sie bleibt unverändert; Titel und"_cp),
                        std::string("   Kurse sind nicht verfügbar."_cp)};
  else if (TitleFileReadOnly() && IsLinkPath(TitleFileOsPath()))
    TheShell().StartUpProblem = {"Titeldatei nur lesbar", "   TITEL.DAT ist ein Verweis auf eine Datei",
                        std::string("   anderswo: die Titel werden nur gelesen."_cp),
                        std::string("   Zum Ändern die Datei in den Ordner legen."_cp)};
  else if (!writable || TitleFileReadOnly())
    TheShell().StartUpProblem = {std::string("Datenordner schreibgeschützt"_cp),
                        "   Der Datenordner kann nur gelesen werden.",
                        std::string("   Ansehen, Grafik und Analyse sind möglich;"_cp),
                        std::string("   Eingaben können nicht gespeichert werden."_cp)};
  // A run that was killed is set right before anything else happens.
  // Only when no other process works in the folder: its scratch files
  // are alive.
  if (DataFolderLock lock; writable && !TitleFileReadOnly() && lock.TryAcquire() == 0) {
    std::vector<std::string> reported;
    RemoveDeadRunScratch(reported);
    // This note appears only when no other problem is pending. It names the first removed entry
    // and counts the others: three entries show the first one and " (+2)".
    if (!reported.empty() && TheShell().StartUpProblem[0].empty()) {
      std::string shown = Utf8ToCp437(reported.front(), '?');
      if (shown.rfind("./", 0) == 0) shown.erase(0, 2);
      for (char& c : shown)
        if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
      // Keeps the message line within 38 characters. A 50-character name becomes "..." followed by
      // its last 35 characters.
      if (shown.size() > 38) shown = "..." + shown.substr(shown.size() - 35);
      TheShell().StartUpProblem = {"Reste entfernt", std::string("   Beim Start wurde entfernt, was keine Datei"),
                          std::string("   dieses Programms war (Verweis o. ä.):"_cp),
                          "   " + shown + (reported.size() > 1 ? " (+" + std::to_string(reported.size() - 1) + ")" : "")};
    }
    CheckTitleExtremes();
  }
  Data().CurrentTitle.Clear();
  SetCursorShape(kCursorHidden);
  MouseSetShape(kArrowShape);
  TheMachine().CurrentMouseShape = kArrowShape;
  return 0;
}

// Must run after StartUp and before MenuLoop: the saved screen is what RestoreBase copies back at
// every menu move and every Esc.
void DrawDesktop() {
  const auto& p = TheMachine().ScreenPalette;
  Window(1, 1, 80, 25);
  ClearArea(1, 1, 80, 1, p.MenuBack);
  for (int i = 1; i <= static_cast<int>(MenuBar().size()); ++i) {
    const Menu& t = MenuAt(i);
    TextColor(p.MenuText);
    TextBackground(p.MenuBack);
    WriteAt(TitleColumn(i), 1, t.Title);
    TextColor(p.MenuHotKey);
    WriteAt(TitleColumn(i) + t.HotKeyPos - 1, 1, t.Title.substr(static_cast<std::size_t>(t.HotKeyPos - 1), 1));
  }
  ClearArea(1, 2, 80, 25, p.DeskBack);
  TextColor(p.DeskFrame);
  TextBackground(p.DeskBack);
  DrawFrame(1, 2, 79, 24, 1);
  StatusLine("        , das Programm zur Technischen Chartanalyse",
             "     ZOV                                            V1.0");
  SaveScreen(TheShell().BaseScreen);
}

// Polls without waiting. The loop ends on a lower-case 'q' that reaches the test unchanged, which
// happens when no box is open.
void MenuLoop() {
  auto& s = TheShell().MenuState;
  if (!TheShell().StartUpProblem[0].empty()) {
    ShowMessageLines(TheShell().StartUpProblem[0], TheShell().StartUpProblem[1], TheShell().StartUpProblem[2], TheShell().StartUpProblem[3]);
    TheShell().StartUpProblem = {};
  }
  ShowMouse();
  while (s.LastKey != 'q') {
    if (!ReadEvent()) continue;
    HideMouse();
    HandleKey();
    ShowMouse();
  }
}

// A test override takes precedence over the item's own dialog. With neither, or when the override
// returns false, a box names the item and the next key is awaited.
void RunCommand(const MenuItem& item) {
  ScreenStateGuard guard(KeepScreen::Contents);
  ShowMouse();
  TextColor(TheMachine().ScreenPalette.DeskText);
  TextBackground(TheMachine().ScreenPalette.DeskBack);
  bool ran = true;
  if (TheShell().CommandOverride) ran = TheShell().CommandOverride(item);
  else if (item.Run) item.Run();
  else ran = false;
  if (!ran) {
    DrawFrame(5, 15, 75, 19, 1);
    WriteAt(7, 17, std::string("Ausgeführt wird : "_cp) + std::string(item.Label));
    // A first read of 0 is followed by a second read, so a two-part key is consumed whole.
    if (ReadKey() == 0) ReadKey();
  }
}

void ShowAbout() {
  PointerVisibility pointer;
  char number[32];
  std::snprintf(number, sizeof number, "%7lld", FreeMemoryBytes());
  ShowMessage({" ZOV", "", std::string(" Version 1.0,   freier Speicher: ") + number + " Bytes.", "", ""});
}

// Answering "Nein" returns to the caller with the exit status line still shown. Otherwise the
// screen and cursor are reset and Halt(0) ends the run.
void ExitProgram(bool skipConfirm) {
  StatusLine("        Beenden von    , dem Programm zur Technischen Chartanalyse",
             "                    ZOV                                            V1.0");
  if (!skipConfirm) {
    bool answer = true;
    AskYesNo("ZOV wirklich beenden ?", "   Ja", "  Nein", answer);
    if (!answer) return;
  }
  HideMouse();
  TextColor(15);
  TextBackground(0);
  Window(1, 1, 80, 25);
  ClrScr();
  std::string scratch = ResolveExistingPath("TempZov.~~~");
  if (!scratch.empty()) (void)RemoveFile(scratch);  // best effort: it goes at the next start too
  GotoXY(1, 1);
  SetCursorShape(kCursorUnderline);
  Halt(0);
}

}  // namespace zov
