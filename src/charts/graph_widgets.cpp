/*
 * Implements a one-line text field and a paged title picker for the graphics screen. GraphLineEdit
 * repaints its field, waits for a key or a mouse press (left counts as Enter, right as F1),
 * applies the edit and repeats until a finishing key arrives. It then puts the pointer shape back
 * and writes the final text in the colour that was set on entry. TitleWindow steps from the head
 * of the title list to the first name not sorting below the search text and fills a
 * TitleWindowState page of 15 rows from there. It saves the screen under the window, then maps
 * arrow-box clicks to PgUp and PgDn and row clicks to a selection plus Enter, until Enter or Esc.
 * Both widgets read and change the program-wide pointer and insert-mode state of TheMachine().
 */
#include "charts/graph_widgets.h"

#include <algorithm>
#include <array>

#include "base/strings.h"
#include "charts/chart_engine.h"
#include "platform/machine/console.h"
#include "base/cp437.h"
#include "platform/graphics/graphics.h"
#include "store/data_set.h"
#include "ui/edit_field.h"
#include "ui/screen.h"

namespace zov {
namespace {

// A widget takes a left or right button press (as reported by the event
// routine), the left button still held at the pointer's position.
constexpr MousePressRule kWidgetPress{.left = true,
                                      .heldLeft = MousePressRule::Held::AtPointer,
                                      .right = MousePressRule::Right::PressOrHeld};

// The rule of MouseInRect (right and bottom edge excluded) for a point.
bool PointInRect(int px, int py, int x1, int y1, int x2, int y2) {
  return px >= x1 && px <= x2 - 1 && py >= y1 && py <= y2 - 1;
}

void Text(int x, int y, int colour, std::string_view text) {
  PointerVisibility pointer;
  SetColor(colour);
  OutTextXY(x, y, text);
}

// ---- Line editor ----

void DrawEditCursor(int x, int y, int cursor, int colour) {
  PointerVisibility pointer;
  // Cursor positions count from 1 in 8-pixel character cells, so cursor 1 underlines x to x+8 and
  // cursor 4 underlines x+24 to x+32.
  const int offset = (8 * (cursor - 1)) & 0xFF;
  SetColor(colour);
  // The underline's thickness shows the mode: thick while inserting, normal while overwriting.
  SetLineStyle(kSolidLn, 0, TheMachine().InsertMode ? kThickWidth : kNormWidth);
  Line(x + offset, y + 2, x + offset + 8, y + 2);
}

// Any code outside this set is handled as an edit, and the field keeps running.
bool IsFinishingKey(int code) {
  return code == key::kEsc || code == key::kEnter || code == kChartUp || code == kChartDown ||
         (code >= kChartF1 && code <= kChartF10);
}

// ---- Title window ----

constexpr int kRows = 15;

// A row whose Name is a single blank counts as empty (see RowEmpty). Rows past the end of the
// list, and rows the filter skipped, stay like that.
struct TitleRow {
  std::string Name = " ";
  TitleNode* Node = nullptr;
  char IndexKz = ' ';
};

// A blank filter accepts every title. Otherwise the title's IndexKz must be exactly one character,
// equal to the filter.
bool Matches(char filter, const TitleNode& n) {
  return filter == ' ' || (n.IndexKz.size() == 1 && n.IndexKz.Chars[0] == filter);
}

// Rows and Selected are counted from 1; row r is kept in Rows[r - 1].
struct TitleWindowState {
  int X = 0, Y = 0, Right = 0, Bottom = 0;
  char Filter = ' ';
  std::string FilterText;
  std::array<TitleRow, kRows> Rows;
  int Selected = 1;
  TitleNode* NextPage = nullptr;  // where the page after this one starts
  bool EndReached = false;

  bool RowEmpty(int r) const { return Rows[r - 1].Name == " "; }

  // Fills the 15 rows from start on; true when a row was filled.
  bool FillPage(TitleNode* start) {
    TitleNode* n = start;
    bool end = n == nullptr;
    bool filled = false;
    for (TitleRow& row : Rows) {
      // Each row is reset first, so no title from the page shown before stays behind once the list
      // has run out.
      row = TitleRow{};
      if (end) continue;
      // A title the filter rejects is stepped over once with the filter text. If that step reaches
      // the end and the title still does not match, the row is left empty.
      if (!Matches(Filter, *n)) {
        StepTitle(StepDirection::Forward, FilterText, n, end);
        if (end && !Matches(Filter, *n)) continue;
      }
      row.Name = n->Aktienname.Str();
      row.Node = n;
      row.IndexKz = n->IndexKz.empty() ? ' ' : n->IndexKz.Chars[0];
      filled = true;
      StepTitle(StepDirection::Forward, FilterText, n, end);
    }
    // NextPage is null once the list has ended, and EndReached tells the key handling not to page
    // forward.
    NextPage = end ? nullptr : n;
    EndReached = end;
    return filled;
  }

  void DrawRow(int r, bool selected) {
    PointerVisibility pointer;
    const ChartPaletteRecord& p = ChartPalette();
    // Row r's bar runs from Y + 12r + 6 to Y + 12r + 18, with its text centred at Y + 12r + 12.
    // For row 1 the bar spans Y+18 to Y+30, which the click test in TitleWindow inverts.
    FillBox(X, Y + 12 * r + 6, X + 200, Y + 12 * r + 18, selected ? p.FieldFill : p.WindowFill);
    SetTextStyle(kDefaultFont, kHorizDir, 1);
    SetTextJustify(kLeftText, kCenterText);
    Text(X + 3, Y + 12 * r + 12, selected ? p.SelectedText : p.WindowText, Rows[r - 1].Name);
  }

  void DrawPage() {
    PointerVisibility pointer;
    FillBox(X + 1, Y + 12, Right - 1, Bottom - 1, ChartPalette().WindowFill);
    SetTextStyle(kDefaultFont, kHorizDir, 1);
    SetTextJustify(kLeftText, kCenterText);
    for (int r = 1; r <= kRows; ++r) {
      // Only the selected row gets a coloured bar; the others are plain text on the window fill
      // laid down just above.
      if (r == Selected) DrawRow(r, true);
      else Text(X + 3, Y + 12 * r + 12, ChartPalette().WindowText, Rows[r - 1].Name);
    }
  }

  void Select(int r) {
    // Reselecting the current row draws nothing. Otherwise the old row is drawn unselected before
    // the new one gets its bar.
    if (r == Selected) return;
    DrawRow(Selected, false);
    Selected = r;
    DrawRow(Selected, true);
  }

  // Moves the page a page forward or back from its first title.
  void MovePage(StepDirection dir, int selectRow) {
    // Paging counts from the first title of the current page. The end flag from StepTitlePage is
    // not used, because FillPage sets EndReached itself.
    TitleNode* start = Rows[0].Node;
    bool atEnd = false;
    StepTitlePage(dir, FilterText, kRows, start, atEnd);
    FillPage(start);
    Selected = selectRow;
    DrawPage();
  }

  bool HasPrevious() const { return Rows[0].Node && Rows[0].Node->Prev; }

  void DrawFrame() {
    PointerVisibility pointer;
    const ChartPaletteRecord& p = ChartPalette();
    // The shadow lies 3 pixels right of and below the window. The two arrow boxes exist only with
    // a mouse, and their positions must match the PgUp/PgDn click tests in TitleWindow.
    FillBox(X + 1, Y + 1, Right + 2, Bottom + 2, p.ShadowColour);
    FillBox(X + 1, Y + 1, Right - 1, Bottom - 1, p.WindowFill);
    if (TheMachine().MousePresent) {
      FillBox(Right + 2, Y + 18, Right + 10, Y + 26, p.ShadowColour);
      FillBox(Right - 1, Y + 15, Right + 7, Y + 23, p.WindowFill);
      FillBox(Right + 2, Bottom - 6, Right + 10, Bottom + 2, p.ShadowColour);
      FillBox(Right - 1, Bottom - 9, Right + 7, Bottom - 1, p.WindowFill);
      SetTextStyle(kDefaultFont, kHorizDir, 1);
      SetTextJustify(kCenterText, kCenterText);
      Text(Right + 3, Y + 20, p.HeadingText, std::string_view("\x18", 1));
      Text(Right + 3, Bottom - 4, p.HeadingText, std::string_view("\x19", 1));
    }
    SetTextStyle(kDefaultFont, kHorizDir, 1);
    SetTextJustify(kLeftText, kCenterText);
    const std::string_view heading = Filter == 'J' ? "Index" : Filter == 'N' ? "Aktie" : "Titel";
    Text(X + 60, Y + 4, p.HeadingText, heading);
    SetLineStyle(kSolidLn, 0, kThickWidth);
    Line(X, Y + 9, Right, Y + 9);
  }

  void Confine() {
    if (!TheMachine().MousePresent) return;
    // The pointer's range includes the arrow column out to Right + 7. TitleWindow sets the range
    // back to the full screen when it closes.
    MouseXRange(X + 1, Right + 7);
    MouseYRange(Y + 1, Bottom - 1);
    MouseSetPos(X + 2, Y + 2);
    SetChartPointerShape(kHandShape);
  }
};

// Sounded for every key the title window has no use for.
void Beep() {
  Sound(220);
  Delay(200);
  NoSound();
}

}  // namespace

void GraphLineEdit(int x, int y, int maxLength, char& lastKey, std::string& text) {
  PointerVisibility pointer;
  const MouseShape oldShape = TheMachine().CurrentMouseShape;
  const int entryColour = GetColor();
  const std::string onEntry = text;
  // The cursor starts after the last character, so for "ABC" it is 4.
  int cursor = static_cast<int>(text.size()) + 1;
  bool firstKey = true;
  bool emptyOnEntry = text.empty();
  lastKey = 0;
  // Keys typed before the field opened do not count as editing.
  DiscardTypeAhead();
  ShowMouse();
  if (TheMachine().MousePresent) SetChartPointerShape(kHandShape);

  // Each character gets 9 pixels of field, so 25 characters take x to x+225.
  const int fieldRight = x + 9 * maxLength;
  bool finished = false;
  while (!finished) {
    // The whole field is painted over on every pass, so deleted characters leave no trace.
    FillBox(x, y - 5, fieldRight, y + 5, ChartPalette().FieldFill);
    Text(x, y, ChartPalette().ChartAccent, text);
    DrawEditCursor(x, y, cursor, ChartPalette().ChartAccent);

    int code = 0;
    // A mouse press that maps to 0 (neither left nor right) is ignored, and polling goes on.
    while (code == 0) {
      code = PollKeyOrMouse(InputOrder::MouseFirst, kWidgetPress, [](const MousePress& p) {
               return p.Pressed == MousePress::Button::Left    ? key::kEnter
                      : p.Pressed == MousePress::Button::Right ? kChartF1
                                                               : 0;
             }).Code;
    }
    DrawEditCursor(x, y, cursor, ChartPalette().WindowFill);
    lastKey = static_cast<char>(key::Folded(code));

    const int length = static_cast<int>(text.size());
    if (code == key::kEsc) {
      // Esc puts the old text back and also ends the field.
      text = onEntry;
    } else if (code == key::kEnter) {
      if (emptyOnEntry && firstKey) text = onEntry;
    } else if (code >= 32 && code <= 175) {
      const char c = static_cast<char>(code);
      // The first key typed replaces the old text completely and leaves the cursor after the new
      // character.
      if (length == 0 || firstKey) {
        text.assign(1, c);
        cursor = 2;
      } else if (length < maxLength) {
        // At the end of the text a character is appended, even in overwrite mode.
        if (TheMachine().InsertMode || cursor == length + 1) text.insert(static_cast<std::size_t>(cursor - 1), 1, c);
        else text[static_cast<std::size_t>(cursor - 1)] = c;
        ++cursor;
      }
    } else if (code == key::kBackspace) {
      if (cursor > 1) {
        // Backspace removes the character before the cursor: with the cursor at 3, index 1 goes.
        text.erase(static_cast<std::size_t>(cursor - 2), 1);
        --cursor;
      }
    } else if (code == kChartDel) {
      // Del removes the character under the cursor and leaves the cursor where it is.
      if (length > 0 && cursor <= length) text.erase(static_cast<std::size_t>(cursor - 1), 1);
    } else if (code == kChartLeft) {
      if (cursor > 1) --cursor;
    } else if (code == kChartRight) {
      if (cursor <= length) ++cursor;
    } else if (code == kChartHome) {
      cursor = 1;
    } else if (code == kChartEnd) {
      cursor = length + 1;
    } else if (code == kChartIns) {
      TheMachine().InsertMode = !TheMachine().InsertMode;
    }
    finished = IsFinishingKey(code);
    // After any key, even a cursor move such as Home, typing edits the text instead of replacing
    // it.
    firstKey = false;
    emptyOnEntry = false;
  }

  if (TheMachine().MousePresent) SetChartPointerShape(oldShape);
  // The cursor and the field colour are erased, and the final text is written in the colour that
  // was set on entry.
  DrawEditCursor(x, y, cursor, ChartPalette().WindowFill);
  FillBox(x, y - 5, fieldRight, y + 5, ChartPalette().WindowFill);
  SetTextJustify(kLeftText, kCenterText);
  Text(x, y, entryColour, text);
}

void TitleWindow(int x, int y, char filter, std::string_view name, TitleNode*& node) {
  TitleWindowState w;
  w.X = x;
  w.Y = y;
  w.Right = x + 205;
  w.Bottom = y + 200;
  w.Filter = filter;
  // The filter character, as a string, is what StepTitle and StepTitlePage use to pass over
  // titles.
  w.FilterText.assign(1, filter);
  PointerVisibility pointer;
  const MouseShape oldShape = TheMachine().CurrentMouseShape;

  TitleNode* start = Data().Titles.Head;
  bool atEnd = start == nullptr;
  std::string search = TrimRight(name);
  // For example, "sie*  " becomes "sie*", then "sie", then "SIE". The list then starts at the
  // first title whose upper-cased name is not below "SIE".
  if (!search.empty() && search.back() == '*') search.pop_back();
  search = UpCaseStr(search);
  while (!atEnd && UpCaseStr(start->Aktienname.View()) < search)
    StepTitle(StepDirection::Forward, w.FilterText, start, atEnd);

  const bool filled = w.FillPage(start);
  w.Selected = 1;
  // The window does not open when the first row is empty, when nothing was filled, or when a
  // filter is set and the first title found does not carry it.
  if (w.RowEmpty(1) || !filled || (filter != ' ' && filter != w.Rows[0].IndexKz)) {
    node = nullptr;
    ShowChartMessage("Es wurde kein", "Aktientitel gefunden", true);
    return;
  }

  // The saved rectangle also takes in the shadow and the arrow boxes on the right.
  ScreenImage background = SaveRect(x, y, w.Right + 11, w.Bottom + 3);
  if (!background) {
    ShowChartMessage("Nicht genügend Speicher"_cp, "für das Titel-Window !"_cp, true);
    node = nullptr;
    return;
  }
  HideMouse();
  w.DrawFrame();
  w.DrawPage();
  w.Confine();
  ShowMouse();

  for (;;) {
    int code = -1;
    const MousePress press = TakeMousePress(kWidgetPress);
    const int mx = press.X, my = press.Y;
    if (press.Pressed == MousePress::Button::Left) {
      // These rectangles are the arrow boxes drawn by DrawFrame, with the same corners.
      if (PointInRect(mx, my, w.Right - 1, y + 15, w.Right + 7, y + 23)) {
        code = scan::kPgUp;
      } else if (PointInRect(mx, my, w.Right - 1, w.Bottom - 9, w.Right + 7, w.Bottom - 1)) {
        code = scan::kPgDn;
      } else if (PointInRect(mx, my, x + 1, y + 15, w.Right, w.Bottom)) {
        // The last pixel rows below row 15 still belong to its bar.
        w.Select(std::clamp((my - y - 18) / 12 + 1, 1, kRows));
        // A click on a row chooses it at once. A click on an empty row only selects it, because
        // Enter on an empty row is ignored below.
        code = key::kEnter;
      }
    } else if (KeyPressed()) {
      // Keys are read only when no left press came in on this pass.
      code = key::Folded(ReadKeyCode());
    }
    // Nothing happened on this pass, so polling starts again.
    if (code < 0) continue;

    if (code == scan::kUp) {
      // Up on row 1 pages back and selects the last row, so the selection keeps moving one title
      // at a time.
      if (w.Selected > 1) w.Select(w.Selected - 1);
      else if (w.HasPrevious()) w.MovePage(StepDirection::Backward, kRows);
    } else if (code == scan::kDown) {
      if (w.Selected < kRows) {
        if (!w.RowEmpty(w.Selected + 1)) w.Select(w.Selected + 1);
      } else if (w.Rows[kRows - 1].Node && w.Rows[kRows - 1].Node->Next && !w.EndReached) {
        w.MovePage(StepDirection::Forward, 1);
      }
    } else if (code == scan::kPgUp) {
      // PgUp first jumps to row 1, and only a second PgUp pages back.
      if (w.Selected > 1) w.Select(1);
      else if (w.HasPrevious()) w.MovePage(StepDirection::Backward, 1);
    } else if (code == scan::kPgDn) {
      // PgDn first jumps to the last filled row, and pages forward only from row 15.
      if (w.Selected < kRows) {
        int last = kRows;
        while (last > 1 && w.RowEmpty(last)) --last;
        w.Select(last);
      } else if (!w.EndReached) {
        w.MovePage(StepDirection::Forward, kRows);
      }
    } else if (code == key::kEnter) {
      if (!w.RowEmpty(w.Selected)) {
        node = w.Rows[w.Selected - 1].Node;
        break;
      }
    } else if (code == key::kEsc) {
      node = nullptr;
      break;
    } else {
      Beep();
    }
  }

  // The pointer's shape and range are put back before the screen under the window is restored.
  HideMouse();
  if (TheMachine().MousePresent) {
    SetChartPointerShape(oldShape);
    MouseXRange(0, GetMaxX());
    MouseYRange(0, GetMaxY());
  }
  RestoreRect(background);
}

}  // namespace zov
