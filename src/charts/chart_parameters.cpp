/*
 * Runs a modal window on the graphics screen in which the user edits the chart settings and
 * returns whether the chart must be drawn again. All edits go to a copy held in WindowState; only
 * the Ok and save rows copy it back into the caller's settings, and the save row also writes the
 * parameter record to disk. Rows 1 to 11 hold values and rows 12 to 14 are buttons. A row is
 * chosen by its red hot letter, an Alt key, Enter on the highlighted row, or a click, and Act then
 * toggles or edits that row. The screen under the window is saved first and put back when the
 * window closes.
 */
#include "charts/chart_parameters.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/number_format.h"
#include "charts/chart_engine.h"
#include "charts/graph_widgets.h"
#include "platform/machine/console.h"
#include "base/cp437.h"
#include "platform/graphics/graphics.h"
#include "store/config.h"
#include "store/data_set.h"
#include "store/float48.h"
#include "store/lists.h"
#include "ui/screen.h"

namespace zov {
namespace {

// The three button rows, drawn one row lower than their numbers with 3 extra pixels of gap below
// the overlay name line.
constexpr int kRowOk = 12, kRowAbbruch = 13, kRowSave = 14;

// Indexed by row, so entry 0 is an unused blank and the rows count from 1. The first character of
// each label is its hot letter: '3' for the averages row, and all 14 letters differ.
constexpr std::string_view kLabels[15] = {
    "",
    "Kurstyp      : ",
    "Skalierung   : ",
    "Zwischenraum : ",
    "Vert. Linien : ",
    "Linienstärke : "_cp,
    "Trendpunkte  : ",
    "Netzfehler   : ",
    "38 /100 /200 / ",
    "Wechsel (P&F): ",
    "Min.Trend(P&F) ",
    "Ueberlagerung: ",
    "Ok",
    "Abbruch",
    "Parms sichern",
};

// Settings refers to the caller's record and is written only by Ok and save. Changed is raised by
// every accepted edit and cleared only after a successful save; it decides whether the closing
// messages appear.
struct WindowState {
  explicit WindowState(ChartSettingsRecord& settings) : Settings(settings), EditCopy(settings) {}
  ChartSettingsRecord& Settings;  // the settings in force
  ChartSettingsRecord EditCopy;
  bool Changed = false;
  int CurrentRow = 1;
};

// Centre row of a label. Row 1 gives 24 and row 11 gives 144; button row 12 gives 12*13+12+3 =
// 171, which places it below the overlay name line.
int LabelY(int row) { return row <= 11 ? 12 * row + 12 : 12 * (row + 1) + 12 + 3; }

void Font8x8(int horiz, int vert) {
  SetTextStyle(kDefaultFont, kHorizDir, 1);
  SetTextJustify(horiz, vert);
}

// Draws the whole label, then draws its first character again in AlertText, so the hot letter
// shows red.
void DrawLabel(int row) {
  PointerVisibility pointer;
  Font8x8(kLeftText, kCenterText);
  SetColor(ChartPalette().WindowText);
  OutTextXY(5, LabelY(row), kLabels[row]);
  SetColor(ChartPalette().AlertText);
  OutTextXY(5, LabelY(row), kLabels[row].substr(0, 1));
}

// The text a row shows for its value (13 characters for the fixed ones).
std::string ValueText(const ChartSettingsRecord& s, int row) {
  // Also supplies the starting text of the line editor in EditTypedRow, so the numeric rows begin
  // with the number as formatted here.
  switch (row) {
    case 1:
      return s.ChartPriceKind == 'W'   ? "Wochenkurse  "
             : s.ChartPriceKind == 'M' ? "Monatskurse  "
                                       : "Tageskurse   ";
    case 2: return s.ChartScale == 0 ? "linear       " : "logarithmisch";
    case 3: return FormatInt(s.ChartSpacing, 3);
    case 4: return s.ChartVerticalLines == 0 ? "ausblenden   " : "zeichnen     ";
    case 5: return std::string(s.ChartLineWidth == 3 ? "Stärke 3     "_cp : "Stärke 1     "_cp);
    case 6: return FormatInt(s.TrendPoints, 4);
    case 7: return FormatReal(s.NetErrorLimit.ToDouble(), 1, 5);
    case 8: return FormatInt(s.MovingAverageDays, 4);
    case 9: return FormatInt(s.PnfReversal, 2);
    case 10: return FormatInt(s.PnfMinTrend, 2);
    case 11: return s.OverlayTitle;
    default: return {};
  }
}

void DrawValue(const ChartSettingsRecord& s, int row) {
  PointerVisibility pointer;
  // The overlay name goes in the band 147..159 and is cut to 29 characters so it fits the
  // 250-pixel window.
  if (row == 11) {
    // The name goes on the line below its label, between it and the buttons.
    FillBox(15, 12 * 11 + 15, 249, 12 * 11 + 27, ChartPalette().WindowFill);
    Font8x8(kLeftText, kBottomText);
    SetColor(ChartPalette().AlertText);
    OutTextXY(15, 12 * 11 + 27, std::string_view(s.OverlayTitle).substr(0, 29));
    return;
  }
  // The value band y 12*row+4 .. 12*row+16 matches Highlight's band for the row, and x 113..249
  // leaves the label area untouched.
  FillBox(113, 12 * row + 4, 249, 12 * row + 16, ChartPalette().WindowFill);
  Font8x8(kLeftText, kCenterText);
  SetColor(ChartPalette().AlertText);
  OutTextXY(120, LabelY(row), ValueText(s, row));
}

void Highlight(int row, bool on) {
  // Button rows use a band shifted like LabelY: row 12 covers 165..177, centred on 171.
  const int y1 = row <= 11 ? 12 * row + 4 : 12 * row + 21;
  const int y2 = row <= 11 ? 12 * row + 16 : 12 * row + 33;
  PointerVisibility pointer;
  // On the two-colour adapters the band is inverted, so the same call both sets and removes the
  // highlight. Elsewhere the label pixels are swapped between WindowText and SelectedText.
  if (TheMachine().AdapterKind == kCga || TheMachine().AdapterKind == kHercMono) {
    InvertRect(5, y1, 112, y2);
  } else if (on) {
    RecolourRect(5, y1, 112, y2, ChartPalette().WindowText, ChartPalette().SelectedText);
  } else {
    RecolourRect(5, y1, 112, y2, ChartPalette().SelectedText, ChartPalette().WindowText);
  }
}

void MoveHighlight(WindowState& w, int row) {
  // The early return matters on the two-colour screens: inverting the same row twice would erase
  // the highlight.
  if (row == w.CurrentRow) return;
  Highlight(w.CurrentRow, false);
  w.CurrentRow = row;
  Highlight(row, true);
}

void PlacePointer() {
  // Keeps the pointer inside the 250 x 200 window, near its top-left corner, with the arrow shape.
  // This runs each time the window stays open after an input.
  if (!TheMachine().MousePresent) return;
  MouseXRange(0, 250);
  MouseYRange(0, 200);
  MouseSetPos(2, 2);
  SetChartPointerShape(kArrowShape);
}

// Digits after optional blanks and an optional sign, nothing after them;
// the value must fit the field (0..maxValue).
bool ParseInteger(const std::string& text, long maxValue, long& value) {
  // Leading blanks are skipped, so the padded texts from ValueText parse. A trailing blank, an
  // empty text or a lone sign fails. "-0" gives 0, but any other negative number fails.
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) return false;
  long v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
    // The cap stops the accumulator from overflowing on long digit strings, well before the type's
    // limit.
    if (v > 1000000) return false;
  }
  if (negative) v = -v;
  if (v < 0 || v > maxValue) return false;
  value = v;
  return true;
}

// A decimal number: blanks, sign, digits with an optional point and
// fraction, an optional exponent; it must be storable as a Float48.
bool ParseReal(const std::string& text, Float48& value) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  // start lies before the sign, so strtod sees the sign. The digit count covers both parts, so
  // ".5" and "5." pass and "." fails.
  const std::size_t start = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t expDigits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++expDigits;
    if (expDigits == 0) return false;
  }
  if (i != text.size()) return false;
  const double v = std::strtod(text.substr(start).c_str(), nullptr);
  // strtod only reads text that the checks above have already matched; the value counts only when
  // it encodes as a Float48.
  return EncodeFloat48(v, value) == 0;
}

struct TypedRow {
  // The length of the line editor's field, and the largest value the field's type holds (255 for
  // 8-bit fields, 65535 for 16-bit ones).
  int MaxLength;
  long MaxValue;  // 0: the real of row 7
};

TypedRow TypedRowOf(int row) {
  switch (row) {
    case 3: return {4, 255};
    case 6: return {4, 65535};
    case 7: return {8, 0};
    case 8: return {4, 65535};
    default: return {2, 255};  // 9, 10
  }
}

// Sets the field of a typed row from text; false when it is no number.
bool TakeTypedValue(ChartSettingsRecord& s, int row, const std::string& text) {
  const TypedRow t = TypedRowOf(row);
  // On failure s is left unchanged. Row 7 keeps the text exactly as typed; row 3 (spacing) has no
  // text field.
  if (row == 7) {
    Float48 v;
    if (!ParseReal(text, v)) return false;
    s.NetErrorLimit = v;
    s.NetErrorText = text;
    return true;
  }
  long v = 0;
  if (!ParseInteger(text, t.MaxValue, v)) return false;
  switch (row) {
    case 3: s.ChartSpacing = static_cast<std::uint8_t>(v); break;
    case 6: s.TrendPoints = static_cast<std::uint16_t>(v); s.TrendPointsText = text; break;
    case 8: s.MovingAverageDays = static_cast<std::uint16_t>(v); s.MovingAverageText = text; break;
    case 9: s.PnfReversal = static_cast<std::uint8_t>(v); s.PnfReversalText = text; break;
    case 10: s.PnfMinTrend = static_cast<std::uint8_t>(v); s.PnfMinTrendText = text; break;
    default: break;
  }
  return true;
}

// The warning of a row for its current value, or none (empty first line).
ChartMessageText WarningFor(const ChartSettingsRecord& s, int row) {
  // Warnings never reject a value; they are shown after the value has been taken. Rows 3 and 5
  // test the same pair, so whichever of the two was changed warns. For example, width 3 with
  // spacing 2 warns from either row.
  const std::string_view kombi = "Warnung : Kombination mit";
  switch (row) {
    case 3:
      if (s.ChartLineWidth == 3 && s.ChartSpacing < 4)
        return {std::string(kombi), std::string("Linienstärke so nicht sinnvoll"_cp)};
      break;
    case 5:
      if (s.ChartLineWidth == 3 && s.ChartSpacing < 4)
        return {std::string(kombi), "Zwischenraum so nicht sinnvoll"};
      break;
    case 6:
      if (s.TrendPoints < 3 || s.TrendPoints > 1000)
        return {std::string("Warnung : Wert für Trend-"_cp), "gerade evtl. nicht sinnvoll"};
      break;
    case 7: {
      // Limits as stored values, so that 0.0001 and 0.5 themselves pass.
      const double v = s.NetErrorLimit.ToDouble();
      if (v < RoundToFloat48(0.0001) || v > RoundToFloat48(0.5))
        return {"Warnung : Wert evtl nicht", "sinnvoll (0.0001 < X < 0.5)"};
      break;
    }
    case 8:
      if (s.MovingAverageDays == 0 || s.MovingAverageDays > 1000)
        return {"Warnung : Wert evtl nicht", "sinnvoll (1 < X < 1000)"};
      break;
    case 9:
      if (s.PnfReversal == 0 || s.PnfReversal > 40)
        return {std::string("Warnung : Wert für Umkehrpunkt"_cp), "evtl. nicht sinnvoll"};
      break;
    case 10:
      if (s.PnfMinTrend < 2 || s.PnfMinTrend > 20)
        return {std::string("Warnung : Wert für minimalen"_cp), "Trend evtl. nicht sinnvoll"};
      break;
    default: break;
  }
  return {};
}

void ShowWarning(const ChartSettingsRecord& s, int row) {
  const ChartMessageText warning = WarningFor(s, row);
  if (!warning.Line1.empty()) ShowChartMessage(warning.Line1, warning.Line2, true);
}

void EditTypedRow(WindowState& w, int row) {
  // Repeats until the text parses. After an invalid entry the editor starts again from the value
  // of the settings in force, not from the edit copy. Changed is raised even when the same value
  // is entered again.
  const TypedRow t = TypedRowOf(row);
  std::string text = ValueText(w.EditCopy, row);
  for (;;) {
    char key = 0;
    GraphLineEdit(120, 12 * row + 13, t.MaxLength, key, text);
    if (TakeTypedValue(w.EditCopy, row, text)) break;
    ShowChartMessage("Fehler : Eingabe keine gültige"_cp, "Zahl, Wert nicht übernommen"_cp, true);
    text = ValueText(w.Settings, row);
  }
  w.Changed = true;
  DrawValue(w.EditCopy, row);
  ShowWarning(w.EditCopy, row);
}

void EditOverlay(WindowState& w) {
  std::string name = w.EditCopy.OverlayTitle;
  char key = 0;
  GraphLineEdit(15, 12 * 11 + 25, 25, key, name);
  TitleNode* node = nullptr;
  // ';' ending the edit, or a '*' in the name, opens the title list to the right of the window,
  // and a chosen title's name replaces the typed one.
  if (key == ';' || name.find('*') != std::string::npos) {
    TitleWindow(251, 0, ' ', name, node);
    if (node) name = node->Aktienname.Str();
  } else {
    node = FindTitleByName(name);
  }
  node = FindTitleByName(name);
  // A name that matches no title clears the overlay in the edit copy and does not raise Changed.
  if (node) {
    w.EditCopy.OverlayTitle = name;
    w.EditCopy.OverlayNode = node;
    w.Changed = true;
    DrawValue(w.EditCopy, 11);
  } else {
    ShowChartMessage("Warnung : Titel wurde nicht", "gefunden !!!", true);
    w.EditCopy.OverlayTitle.clear();
    w.EditCopy.OverlayNode = nullptr;
    DrawValue(w.EditCopy, 11);
  }
}

void CopyIntoConfig(const ChartSettingsRecord& s, ConfigRecord& rec) {
  // Only the numbers and the overlay name go into the parameter record; the derived texts and
  // PriceKindIndex are not stored.
  rec.MovingAverageDays.Set(static_cast<std::int16_t>(s.MovingAverageDays));
  rec.TrendPoints.Set(static_cast<std::int16_t>(s.TrendPoints));
  rec.OverlayTitle.Set(s.OverlayTitle);
  rec.ChartPriceKind = s.ChartPriceKind;
  rec.ChartScale = s.ChartScale;
  rec.ChartSpacing = s.ChartSpacing;
  rec.ChartVerticalLines = s.ChartVerticalLines;
  rec.NetErrorLimit = s.NetErrorLimit;
  rec.ChartLineWidth = s.ChartLineWidth;
  rec.PnfReversal = s.PnfReversal;
  rec.PnfMinTrend = s.PnfMinTrend;
}

// Two settings draw the same chart.
bool DrawnAlike(const ChartSettingsRecord& a, const ChartSettingsRecord& b) {
  // The overlay title, the overlay node and the texts are not compared, so a change of overlay
  // alone does not count as a change here. The error limits are compared as the values they read
  // back as.
  return a.ChartPriceKind == b.ChartPriceKind && a.ChartScale == b.ChartScale && a.ChartSpacing == b.ChartSpacing &&
         a.ChartVerticalLines == b.ChartVerticalLines && a.ChartLineWidth == b.ChartLineWidth &&
         a.MovingAverageDays == b.MovingAverageDays && a.TrendPoints == b.TrendPoints &&
         a.NetErrorLimit.ToDouble() == b.NetErrorLimit.ToDouble() && a.PnfReversal == b.PnfReversal &&
         a.PnfMinTrend == b.PnfMinTrend;
}

enum class Outcome { Stay, Close };

Outcome Act(WindowState& w, int row) {
  // Moving the highlight first means a hot key or a click both selects a row and acts on it.
  MoveHighlight(w, row);
  ChartSettingsRecord& s = w.EditCopy;
  switch (row) {
    case 1:
      // The price kind cycles T, W, M, T, and the index is kept in step with it.
      s.ChartPriceKind = s.ChartPriceKind == 'T' ? 'W' : s.ChartPriceKind == 'W' ? 'M' : 'T';
      s.PriceKindIndex = s.ChartPriceKind == 'T' ? 0 : s.ChartPriceKind == 'W' ? 1 : 2;
      break;
    case 2: s.ChartScale = s.ChartScale == 0 ? 1 : 0; break;
    case 4: s.ChartVerticalLines = s.ChartVerticalLines == 0 ? 1 : 0; break;
    case 5: s.ChartLineWidth = s.ChartLineWidth == 3 ? 0 : 3; break;
    case 3: case 6: case 7: case 8: case 9: case 10:
      EditTypedRow(w, row);
      return Outcome::Stay;
    case 11:
      EditOverlay(w);
      return Outcome::Stay;
    case kRowOk:
      // Ok hands the whole edit copy to the caller. Abbruch below leaves the caller's settings as
      // they were.
      w.Settings = s;
      if (w.Changed) ShowChartMessage("Parameter wurden übernommen,"_cp, "aber nicht gespeichert !", true);
      return Outcome::Close;
    case kRowAbbruch:
      if (w.Changed)
        ShowChartMessage("Alte Parameter wurden restauriert,", "Änderung rückgängig gemacht"_cp, true);
      return Outcome::Close;
    case kRowSave:
      w.Settings = s;
      CopyIntoConfig(s, Data().Config);
      // A failed write closes the window, but the caller's settings and the parameter record in
      // memory already hold the edit copy.
      if (SaveConfig(Data().Config) != 0) {
        ShowChartMessage("Fehler bei Speichern Config,", "Parameter nicht gesichert", true);
        return Outcome::Close;
      }
      // After a successful save the window stays open. A later Abbruch or Esc then leaves the
      // saved values in force.
      w.Changed = false;
      ShowChartMessage("Die Parameter wurden erfolgreich", "in der Config-Datei gespeichert", true);
      return Outcome::Stay;
    default:
      return Outcome::Stay;
  }
  // Rows 1, 2, 4 and 5.
  w.Changed = true;
  DrawValue(s, row);
  if (row == 5) ShowWarning(s, row);
  return Outcome::Stay;
}

// The row whose red first letter is the typed character, or 0.
int RowOfHotLetter(int code) {
  // Only printable ASCII counts; space, control codes and extended codes give 0. toupper lets 'o'
  // select Ok.
  if (code <= ' ' || code >= 0x80) return 0;
  const char c = static_cast<char>(std::toupper(code));
  for (int row = 1; row <= kRowSave; ++row)
    if (kLabels[row].front() == c) return row;
  return 0;
}

int RowOfKey(int code) {
  switch (code) {
    // Each Alt key selects the row of its hot letter; Alt-3 selects the averages row.
    case scan::AltLetter('K'): return 1;
    case scan::AltLetter('S'): return 2;
    case scan::AltLetter('Z'): return 3;
    case scan::AltLetter('V'): return 4;
    case scan::AltLetter('L'): return 5;
    case scan::AltLetter('T'): return 6;
    case scan::AltLetter('N'): return 7;
    case scan::AltDigit('3'): return 8;
    case scan::AltLetter('W'): return 9;
    case scan::AltLetter('M'): return 10;
    case scan::AltLetter('U'): return 11;
    case scan::AltLetter('O'): return kRowOk;
    case scan::AltLetter('A'): return kRowAbbruch;
    case scan::AltLetter('P'): return kRowSave;
    default: return 0;
  }
}

// The row of a left button press in the window, or 0.
int RowOfClick() {
  // Rows are counted from y 20 in steps of 12, and rows past 11 shift down by one for the button
  // gap. For example, y 170 gives 150/12+1 = 13, which becomes row 12 (Ok). y 200 gives 16, which
  // becomes 15 and is capped at 14.
  if (!MouseInRect(5, 12, 250, 200)) return 0;
  int x = 0, y = 0;
  MousePosition(x, y);
  if (y < 18) y = 18;
  int row = (y - 20) / 12 + 1;
  if (row < 1) row = 1;
  if (row > 11) --row;
  return row > 14 ? 14 : row;
}

}  // namespace

bool ChartParameters(ChartSettingsRecord& settings) {
  // Kept so the result compares the settings as they were on entry with the settings the window
  // leaves behind.
  const ChartSettingsRecord before = settings;
  PointerVisibility pointer;
  const MouseShape oldShape = TheMachine().CurrentMouseShape;
  WindowState w(settings);

  // The saved area includes the 3-pixel shadow. Without memory for it the window does not open,
  // and nothing changes.
  ScreenImage background = SaveRect(0, 0, 253, 203);
  if (!background) {
    ShowChartMessage("Nicht genügend Speicher"_cp, "für das Parameter-Window !"_cp, true);
    return false;
  }

  // The shadow is filled first and the window is drawn over it, leaving a 3-pixel band at the
  // right and bottom.
  FillBox(0, 0, 253, 203, ChartPalette().ShadowColour);
  FillBox(0, 0, 250, 200, ChartPalette().WindowFill);
  Font8x8(kLeftText, kBottomText);
  SetColor(ChartPalette().HeadingText);
  OutTextXY(60, 10, "Parameter");
  SetLineStyle(kSolidLn, 0, kThickWidth);
  Line(0, 11, 250, 11);
  SetLineStyle(kSolidLn, 0, kNormWidth);
  for (int row = 1; row <= 14; ++row) DrawLabel(row);
  // Only rows 1 to 11 have values; the buttons are labels alone.
  for (int row = 1; row <= 11; ++row) DrawValue(w.EditCopy, row);

  w.CurrentRow = 1;
  Highlight(1, true);
  PlacePointer();
  ShowMouse();

  for (bool open = true; open;) {
    int row = 0;
    bool escape = false;
    // When neither a key nor a click has arrived, the loop simply polls again.
    const KeyOrClick in = PollKeyOrLeftClick();
    if (in.Key != 0) {
      const int code = key::Folded(in.Key);
      // Hot letters are checked only for plain keys, so an extended code that happens to equal a
      // letter cannot select a row.
      const int hot = key::IsExtended(in.Key) ? 0 : RowOfHotLetter(in.Key);
      if (hot != 0) row = hot;
      else if (code == key::kEnter) row = w.CurrentRow;
      else if (code == key::kEsc) escape = true;
      else if (code == scan::kUp) row = -1;
      else if (code == scan::kDown) row = -2;
      else row = RowOfKey(code);
    } else if (in.Click) {
      row = RowOfClick();
    } else {
      continue;
    }
    if (escape) {
      // Esc closes without copying the edit copy, so the caller's settings stay as they were.
      if (w.Changed) ShowChartMessage("Die Parameter wurden nicht,", "übernommen"_cp, true);
      open = false;
    } else if (row == -1) {
      // Up and Down wrap between row 1 and row 14 and pass through the buttons.
      MoveHighlight(w, w.CurrentRow == 1 ? 14 : w.CurrentRow - 1);
    } else if (row == -2) {
      MoveHighlight(w, w.CurrentRow == 14 ? 1 : w.CurrentRow + 1);
    } else if (row > 0) {
      open = Act(w, row) == Outcome::Stay;
    } else {
      continue;
    }
    if (open) {
      PlacePointer();
      ShowMouse();
    }
  }

  // The previous pointer shape and the full-screen mouse range are set again before the background
  // comes back.
  HideMouse();
  SetChartPointerShape(oldShape);
  if (TheMachine().MousePresent) {
    MouseXRange(0, GetMaxX());
    MouseYRange(0, GetMaxY());
  }
  RestoreRect(background);
  // True only when a field that affects drawing differs from entry; Esc, Abbruch, or Ok with
  // unchanged values gives false.
  return !DrawnAlike(before, settings);
}

}  // namespace zov
