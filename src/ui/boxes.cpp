/*
 * Draws the desk header, the bottom status line, a message box with an Ok button and a two-button
 * question, and waits on keyboard and mouse for the boxes. Screen cells map to mouse pixels at 8
 * per cell from 0, so column c spans x from (c-1)*8 to c*8-1, and rows the same for y. The boxes
 * confine the mouse to their buttons and release it once answered.
 */
#include "ui/boxes.h"

#include "base/strings.h"
#include "platform/machine/console.h"
#include "base/cp437.h"
#include "ui/screen.h"
#include "ui/screen_state.h"

namespace zov {

namespace {

// Gives the mouse the full screen: 632 is the first pixel of column 80 and 192 that of row 25.
void ReleaseConfinement() {
  if (!TheMachine().MousePresent) return;
  MouseXRange(0, 632);
  MouseYRange(0, 192);
}

// The event flag is cleared whenever a release was counted, inside or not, so a release outside is
// spent.
bool LeftReleaseInside(int x1, int y1, int x2, int y2) {
  if (!TheMachine().MouseEvent) return false;
  int count, x, y;
  MouseReleaseInfo(kLeftButton, count, x, y);
  if (count == 0) return false;  // the press came first; wait for its release
  TheMachine().MouseEvent = false;
  return x >= x1 && x <= x2 && y >= y1 && y <= y2;
}

}  // namespace

// With a 20-character title, c is 30, the small frame runs from column 29 to 51, the title fills
// 30 to 49, and the joint characters go at 29 and 51.
void ScreenHeader(std::string_view title) {
  ScreenStateGuard guard;
  Window(1, 1, 80, 25);
  const auto& p = TheMachine().ScreenPalette;
  ClearArea(1, 1, 80, 24, p.DeskBack);
  TextColor(p.DeskFrame);
  TextBackground(p.DeskBack);
  DrawFrame(1, 2, 79, 24, 1);
  int n = static_cast<int>(title.size());
  int c = (80 - n) / 2;
  DrawFrame(c - 1, 1, c + n + 1, 3, 0);
  ClearArea(c, 2, c + n, 2, p.DeskBack);
  TextColor(p.DeskFrame);
  TextBackground(p.DeskBack);
  WriteAt(c - 1, 2, "\xB5");
  WriteAt(c + n + 1, 2, "\xC6");
  WriteAt(c, 2, title);
  PaintAttr(c, 2, c + n, 2, p.SelectBack, p.SelectText);
}

// Writes row 25 straight into screen memory at two bytes per cell (character, then background*16 +
// foreground), past the 24*160 bytes of the rows above. Text beyond 80 columns is cut; each
// non-blank highlight character replaces the cell at its index in the hot-key colour.
void StatusLine(std::string_view text, std::string_view highlights) {
  ScreenStateGuard guard;
  Window(1, 1, 80, 25);
  const auto& p = TheMachine().ScreenPalette;
  std::uint8_t* mem = ScreenMemory();
  std::uint8_t base = static_cast<std::uint8_t>(p.MenuBack * 16 + p.MenuText);
  std::uint8_t hot = static_cast<std::uint8_t>(p.MenuBack * 16 + p.MenuHotKey);
  for (int x = 1; x <= 80; ++x) {
    std::uint8_t* cell = mem + 24 * 160 + (x - 1) * 2;
    cell[0] = x <= static_cast<int>(text.size()) ? static_cast<std::uint8_t>(text[x - 1]) : ' ';
    cell[1] = base;
  }
  for (int i = 0; i < static_cast<int>(highlights.size()) && i < 80; ++i) {
    if (highlights[i] == ' ') continue;
    std::uint8_t* cell = mem + 24 * 160 + i * 2;
    cell[0] = static_cast<std::uint8_t>(highlights[i]);
    cell[1] = hot;
  }
  MaybePresent();
}

// Each empty text line moves the box down one row while its bottom stays at row 23: four lines
// give top 14, one line gives 17. It waits for a left release on Ok (x 288 to 335, y 152 to 175:
// columns 37 to 42, rows 20 to 22), Enter, Esc or O.
void ShowMessage(const MessageText& lines) {
  const auto& p = TheMachine().ScreenPalette;
  int empty = 0;
  for (std::size_t i = 1; i <= 4; ++i)
    if (lines[i].empty()) ++empty;
  int top = 14 + empty;
  ScreenStateGuard guard(KeepScreen::Contents);
  Window(1, 1, 80, 25);
  PaintAttr(16, top + 1, 67, 24, p.ShadowBack, p.SelectText);
  ClearArea(15, top, 66, 23, p.MenuBack);
  TextColor(p.MenuText);
  TextBackground(p.MenuBack);
  DrawFrame(15, top, 66, 23, 1);
  if (!lines[0].empty()) {
    const std::string title = (" " + lines[0] + " ").substr(0, 50);
    TextColor(p.SelectHotKey);
    WriteAt((50 - static_cast<int>(title.size())) / 2 + 16, top, title);
  }
  TextColor(p.DeskText);
  for (std::size_t i = 1; i <= 4; ++i)
    if (!lines[i].empty()) WriteAt(16, top + static_cast<int>(i), lines[i]);
  TextColor(p.MenuText);
  DrawFrame(37, 20, 42, 22, 0);
  TextColor(p.SelectHotKey);
  WriteAt(39, 21, "O");
  TextColor(p.MenuText);
  Write("k");
  if (TheMachine().MousePresent) {
    MouseXRange(288, 328);
    MouseYRange(152, 168);
    MouseSetPos(312, 160);
  }
  ShowMouse();
  DiscardTypeAhead();
  TheMachine().MouseEvent = false;
  for (;;) {
    if (LeftReleaseInside(288, 152, 335, 175)) break;
    if (KeyPressed()) {
      char k = ReadKey();
      if (k == key::kEnter || k == key::kEsc || k == 'O' || k == 'o') break;
    }
  }
  ReleaseConfinement();
}

namespace {

struct YesNoButtons {
  std::string_view text[2];
  int pos[2];
};

// Finds the hot letter's 1-based position at the first non-blank: "   Ja" gives 4, "  Nein" gives
// 3, and an empty or blank text gives 1.
int HotPos(std::string_view t) {
  for (int i = 0; i < static_cast<int>(t.size()); ++i)
    if (t[i] != ' ') return i + 1;
  return 1;
}

// The hot letter goes at left + pos, so the J of "   Ja" lands at column 21; the text after it
// follows in the normal colour.
void DrawButton(const YesNoButtons& b, int which, bool selected) {
  const auto& p = TheMachine().ScreenPalette;
  int left = which == 0 ? 17 : 54;
  TextColor(p.MenuText);
  TextBackground(p.MenuBack);
  DrawFrame(left, 20, left + 9, 22, 0);
  ClearArea(left + 1, 21, left + 8, 21, selected ? p.SelectBack : p.MenuBack);
  std::string_view t = b.text[which];
  int pp = b.pos[which];
  TextBackground(selected ? p.SelectBack : p.MenuBack);
  TextColor(p.SelectHotKey);
  if (pp <= static_cast<int>(t.size())) WriteAt(left + pp, 21, t.substr(static_cast<std::size_t>(pp - 1), 1));
  TextColor(selected ? p.SelectText : p.MenuText);
  if (pp < static_cast<int>(t.size())) Write(t.substr(static_cast<std::size_t>(pp)));
}

}  // namespace

// A left release on a button or a typed hot letter answers at once; Tab, 4/K and 6/M only move the
// selection, and Enter takes the selected one. Letters are upper-cased first, so n matches the hot
// N.
void AskYesNo(std::string_view question, std::string_view first, std::string_view second, bool& answer) {
  ScreenStateGuard guard(KeepScreen::Contents);
  const auto& p = TheMachine().ScreenPalette;
  Window(1, 1, 80, 25);
  PaintAttr(16, 19, 66, 24, p.ShadowBack, p.MenuBack);
  ClearArea(15, 18, 65, 23, p.MenuBack);
  TextColor(p.MenuText);
  TextBackground(p.MenuBack);
  DrawFrame(15, 18, 65, 23, 1);
  YesNoButtons b{{first, second}, {HotPos(first), HotPos(second)}};
  TextColor(p.MenuText);
  TextBackground(p.MenuBack);
  WriteAt((80 - static_cast<int>(question.size())) / 2, 19, question);
  DrawButton(b, 0, answer);
  DrawButton(b, 1, !answer);
  if (TheMachine().MousePresent) {
    MouseXRange(112, 512);
    MouseYRange(136, 176);
    MouseSetPos(320, 168);
  }
  ShowMouse();
  SetCursorShape(kCursorHidden);
  char hot[2] = {UpCaseChar(first.empty() ? ' ' : first[b.pos[0] - 1]),
                 UpCaseChar(second.empty() ? ' ' : second[b.pos[1] - 1])};
  auto select = [&](bool firstSelected) {
    HideMouse();
    answer = firstSelected;
    DrawButton(b, 0, answer);
    DrawButton(b, 1, !answer);
    ShowMouse();
  };
  for (;;) {
    if (TheMachine().MouseEvent) {
      int count, x, y;
      MouseReleaseInfo(kLeftButton, count, x, y);
      if (count > 0) {
        TheMachine().MouseEvent = false;
        if (x >= 128 && x <= 207 && y >= 152 && y <= 175) { answer = true; break; }
        if (x >= 424 && x <= 503 && y >= 152 && y <= 175) { answer = false; break; }
      }
    }
    if (!KeyPressed()) continue;
    char k = static_cast<char>(key::Folded(ReadKeyCode()));
    if (k >= 'a' && k <= 'z') k = static_cast<char>(k - 32);
    if (k == key::kTab) select(!answer);
    else if (k == '6' || k == 'M') select(false);
    else if (k == '4' || k == 'K') select(true);
    else if (k == key::kEnter) break;
    else if (UpCaseChar(k) == hot[0]) { answer = true; break; }
    else if (UpCaseChar(k) == hot[1]) { answer = false; break; }
  }
  ReleaseConfinement();
}

// Every mouse event is cleared, but only a left release ends the wait; after a key read as 0 the
// second code is read too, so it does not reach the next input.
void WaitForAnyKey() {
  ScreenStateGuard guard;
  StatusLine("                         Weiter mit einer beliebigen Taste", "");
  ShowMouse();
  TheMachine().MouseEvent = false;
  for (;;) {
    if (TheMachine().MouseEvent) {
      int count = 0, x = 0, y = 0;
      MouseReleaseInfo(kLeftButton, count, x, y);
      TheMachine().MouseEvent = false;
      if (count > 0) break;
    }
    if (KeyPressed()) {
      if (ReadKey() == 0) ReadKey();
      break;
    }
  }
}

void ShowMessageLines(std::string_view title, std::string_view l1, std::string_view l2, std::string_view l3,
                      std::string_view l4) {
  ShowMessage({std::string(title), std::string(l1), std::string(l2), std::string(l3), std::string(l4)});
}

// With preselectJa true, Enter alone answers true.
bool AskJaNein(std::string_view question, bool preselectJa) {
  bool answer = preselectJa;
  AskYesNo(question, "   Ja", "  Nein", answer);
  return answer;
}

}  // namespace zov

