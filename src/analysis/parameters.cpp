/*
 * A full-screen form for the analysis parameters with eleven entries: a title, six numbers, a J/N
 * switch, an index title, an exchange and an Ok button. Run tracks the current entry and passes it
 * to EditEntry, which runs that entry's editor and returns the key or click that ended it. Run
 * then moves to another entry, steps the title, saves or leaves. Numbers, the index title and the
 * exchange go straight into the global config, while the title and the switch go into the caller's
 * selection. Mouse clicks map to the same codes as keys, with kSelect + entry meaning a jump to
 * that entry.
 */
#include "analysis/parameters.h"

#include <algorithm>
#include <cmath>

#include "base/number_format.h"
#include "base/strings.h"
#include "platform/machine/console.h"
#include "base/cp437.h"
#include "store/config.h"
#include "store/data_set.h"
#include "ui/boxes.h"
#include "ui/edit_field.h"
#include "ui/pickers.h"
#include "ui/screen.h"

namespace zov {

// After trimming, only digits with at most one point are accepted; anything else, including a
// sign, gives 0. For example, " 2.5 " gives 2.5, while "-3", "1.2.3" and "." give 0.
double FieldNumber(std::string_view text) {
  std::string t = Trim(text);
  if (t.empty()) return 0;
  bool point = false, digit = false;
  for (char c : t) {
    if (c == '.' && !point) {
      point = true;
    } else if (c >= '0' && c <= '9') {
      digit = true;
    } else {
      return 0;
    }
  }
  return digit ? std::stod(t) : 0;
}

namespace {

// The window of the screen; entry positions are relative to it.
constexpr int kWinX = 3, kWinY = 4;
constexpr int kOkEntry = 11;
constexpr int kKeyEnter = key::kEnter, kKeyEsc = key::kEsc, kKeyUp = scan::kUp, kKeyPgUp = scan::kPgUp, kKeyDown = scan::kDown,
              kKeyPgDn = scan::kPgDn;
// A mouse click that selects an entry: kSelect + entry number.
constexpr int kSelect = 1000;
constexpr int kNone = -1;

struct Entry {
  std::string_view Label;
  int Row, Column;
};

// Index 0 is empty, so entry numbers index the table directly. Entry 11 is Ok, placed inside the
// frame that DrawAll draws.
const Entry kEntries[12] = {
    {"", 0, 0},
    {"Aktientitel:", 4, 16},
    {"Auswertung:", 6, 28},
    {"gleit. Durchschn. (>10):", 8, 28},
    {"Durchbruch-Schwellwert:", 9, 28},
    {"Momentum-Tage:", 11, 29},
    {"RSI-Tage:", 12, 29},
    {"Überk.-Index-Tage"_cp, 13, 29},
    {"Gesamtmarkt-Analyse:", 6, 64},
    {"Index:", 8, 50},
    {"Börse:"_cp, 9, 50},
    {"", 18, 37},
};

// Converts positions relative to the window into 1-based screen cells. Entry 9 (row 8, column 50)
// lands at column 52, row 11.
int ScreenX(int entry) { return kWinX - 1 + kEntries[entry].Column; }
int ScreenY(int entry) { return kWinY - 1 + kEntries[entry].Row; }

std::string_view StatusText(int entry) {
  switch (entry) {
    case 2: return "Anzahl der Börsentage für die Analyse"_cp;
    case 3: return "Anzahl der Tage für den gleitenden Durchschnitt"_cp;
    case 4: return "Filter: Durchstoßgröße durch den gleitenden Durchschnitt"_cp;
    case 5: return "Anzahl der Tage für das Momentum"_cp;
    case 6: return "Anzahl der Tage für den Relativen-Stärke-Index (RSI)"_cp;
    case 7: return "Anzahl der Tage für den Überkauft-/Überverkauft-Index"_cp;
    case 8: return "Gesamtmarkt-Analyse ( / )?";
    case 10: return "Für welche Börse soll der Gesamtmarkt analysiert werden? (Leer für keine)"_cp;
    // The blanks of a status text are filled by StatusHighlights, whose string lines up with it
    // column by column.
    case 11: return "   ächster,   orheriger Titel        : Beenden        : Parameter sichern"_cp;
    default: return {};
  }
}

std::string_view StatusHighlights(int entry) {
  switch (entry) {
    case 8: return "                     J N";
    case 11: return "<N>        <V>                  <ESC>              <S> ";
    default: return {};
  }
}

// The value text of a number entry as the field shows it.
std::string NumberText(int entry) {
  const ConfigRecord& c = Data().Config;
  switch (entry) {
    case 2: return FormatInt(c.AnalysisDays.Get(), 3);
    case 3: return FormatInt(c.MovingAverageDays.Get(), 3);
    case 4: return FormatReal(c.BreakthroughPercent.ToDouble(), 2, 1);
    case 5: return FormatInt(c.MomentumDays.Get(), 2);
    case 6: return FormatInt(c.RsiDays.Get(), 2);
    case 7: return FormatInt(c.OverboughtDays.Get(), 2);
    default: return {};
  }
}

std::string_view NumberTemplate(int entry) {
  switch (entry) {
    case 2:
    case 3: return "999";
    case 4: return "9.9";
    default: return "99";
  }
}

// The smallest value a number entry takes: the free average needs more
// than ten days, every other count of days at least one.
double LeastNumber(int entry) {
  switch (entry) {
    case 3: return 11;
    // Any value is accepted for the percentage.
    case 4: return -1e300;
    default: return 1;
  }
}

void StoreNumber(int entry, double v) {
  // Rounds to the nearest whole number and clamps to the int16 range, so 2.5 becomes 3.
  auto whole = [v] { return static_cast<std::int16_t>(std::clamp(std::lround(v), -32768L, 32767L)); };
  switch (entry) {
    case 2: Data().Config.AnalysisDays.Set(whole()); break;
    case 3: Data().Config.MovingAverageDays.Set(whole()); break;
    case 4: (void)EncodeFloat48(v, Data().Config.BreakthroughPercent); break;  // "9.9" fits
    case 5: Data().Config.MomentumDays.Set(whole()); break;
    case 6: Data().Config.RsiDays.Set(whole()); break;
    case 7: Data().Config.OverboughtDays.Set(whole()); break;
    default: break;
  }
}

class ParameterScreen {
 public:
  explicit ParameterScreen(AnalysisSelection& sel) : sel_(sel) {}
  int Run();

 private:
  void DrawAll();
  void DrawValue(int entry, bool highlighted = false);
  int EditEntry(int entry);
  int WaitSwitch();
  int WaitOk();
  int ReadScreenKey(int entry);
  int MouseAction(int entry, int x, int y, bool leftHeld);
  void SaveParameters();

  AnalysisSelection& sel_;
};

void ParameterScreen::DrawValue(int entry, bool highlighted) {
  const auto& p = TheMachine().ScreenPalette;
  Window(1, 1, 80, 25);
  if (highlighted) {
    TextColor(p.SelectText);
    TextBackground(p.SelectBack);
  } else {
    TextColor(p.DeskText);
    TextBackground(p.DeskBack);
  }
  std::string text;
  switch (entry) {
    // Names are padded and cut to 25 characters, so a shorter name fully overwrites a longer one.
    case 1: text = AppendBlanks(25, sel_.Title ? sel_.Title->Aktienname.View() : std::string_view{}).substr(0, 25); break;
    case 2:
    case 3: text = NumberText(entry) + " Tage"; break;
    case 4: text = NumberText(entry) + " %"; break;
    case 5:
    case 6:
    case 7: text = NumberText(entry); break;
    case 8: text = sel_.MarketAnalysis ? " JA " : "NEIN"; break;
    case 9: text = AppendBlanks(25, sel_.IndexTitle ? sel_.IndexTitle->Aktienname.View() : std::string_view{}).substr(0, 25); break;
    case 10: text = AppendBlanks(15, Data().Config.MarketExchange.View()).substr(0, 15); break;
    case 11: text = "Ok"; break;
    default: break;
  }
  WriteAt(ScreenX(entry), ScreenY(entry), text);
}

void ParameterScreen::DrawAll() {
  const auto& p = TheMachine().ScreenPalette;
  HideMouse();
  Window(kWinX, kWinY, 78, 23);
  TextBackground(p.DeskBack);
  ClrScr();
  Window(1, 1, 80, 25);
  TextColor(p.DeskText);
  TextBackground(p.DeskBack);
  for (int e = 1; e <= 10; ++e)
    WriteAt(kWinX - 1 + (e <= 7 ? 2 : 39), ScreenY(e), kEntries[e].Label);
  TextColor(p.DeskFrame);
  DrawFrame(kWinX - 1 + 35, kWinY - 1 + 17, kWinX - 1 + 40, kWinY - 1 + 19, 0);
  for (int e = 1; e <= kOkEntry; ++e) DrawValue(e);
}

// What a left click at the pointer means (cells from 0): an entry to select,
// Enter on "Ok", or a key on the status line of the current entry.
int ParameterScreen::MouseAction(int entry, int x, int y, bool leftHeld) {
  // Pixels map to cells at 8 pixels each, counted from 0, so row 24 is the status line.
  int col = x / 8, row = y / 8;
  if (!leftHeld) {
    // Without the left button held, only a right click on the Ok frame counts, and it acts as Esc.
    if (col >= 36 && col <= 42 && row >= 19 && row <= 22) return kKeyEsc;  // right button
    return kNone;
  }
  if (col >= 36 && col <= 42 && row >= 19 && row <= 22) return kSelect + kOkEntry;
  if (row == 24) {
    // Columns 21 and 23 are where J and N stand in StatusHighlights(8). The Ok checks below match
    // "<N>", "<V>", "<ESC>" and "<S>" in StatusHighlights(11).
    if (entry == 8 && col == 21) return 'J';
    if (entry == 8 && col == 23) return 'N';
    if (entry == kOkEntry) {
      if (col <= 2) return 'N';
      if (col >= 11 && col <= 13) return 'V';
      if (col >= 32 && col <= 36) return kKeyEsc;
      if (col >= 51 && col <= 53) return 'S';
    }
    return kNone;
  }
  for (int e = 1; e <= 10; ++e)
    if (ScreenY(e) - 1 == row && (col >= 40) == (e >= 8)) return kSelect + e;
  return kNone;
}

// The next key or click while the screen itself waits (entries 8 and 11).
int ParameterScreen::ReadScreenKey(int entry) {
  for (;;) {
    const KeyOrMouse in = PollKeyOrMouse(InputOrder::MouseFirst, {.right = MousePressRule::Right::Press},
                                         [&](const MousePress& p) {
                                           // Returning 0 lets polling continue, so a click on
                                           // nothing is ignored.
                                           if (p.Pressed == MousePress::Button::None) return 0;
                                           const int action =
                                               MouseAction(entry, p.X, p.Y, p.Pressed == MousePress::Button::Left);
                                           return action == kNone ? 0 : action;
                                         });
    if (in.FromMouse) return in.Code;
    // Keys are folded to upper case, so j, n, v and s work too.
    if (in.Code != 0) return UpperFoldedKey(in.Code);
  }
}

int ParameterScreen::WaitSwitch() {
  StatusLine(StatusText(8), StatusHighlights(8));
  for (;;) {
    DrawValue(8, true);
    int key = ReadScreenKey(8);
    if (key == 'J') sel_.MarketAnalysis = true;
    if (key == 'N') sel_.MarketAnalysis = false;
    if (key == kKeyEnter || key == kKeyEsc || key == kKeyUp || key == kKeyPgUp || key == kKeyDown ||
        key == kKeyPgDn || key >= kSelect) {
      DrawValue(8);
      return key;
    }
  }
}

int ParameterScreen::WaitOk() {
  StatusLine(StatusText(kOkEntry), StatusHighlights(kOkEntry));
  for (;;) {
    DrawValue(kOkEntry, true);
    int key = ReadScreenKey(kOkEntry);
    // A click on Ok counts as Enter, so Run then returns 0.
    if (key == kSelect + kOkEntry) key = kKeyEnter;
    if (key == kKeyEnter || key == kKeyEsc || key == kKeyUp || key == kKeyPgUp || key == kKeyDown ||
        key == kKeyPgDn || key == 'N' || key == 'V' || key == 'S' || key >= kSelect) {
      DrawValue(kOkEntry);
      return key;
    }
  }
}

int ParameterScreen::EditEntry(int entry) {
  // A field ended by a left click: the entry or "Ok" under the pointer.
  auto afterField = [&](int key) {
    // Only a field ended with Enter is checked for a pending left press. If that press hits an
    // entry, the entry's select code replaces Enter.
    if (key != kKeyEnter) return key;
    int count = 0, x = 0, y = 0;
    MousePressInfo(kLeftButton, count, x, y);
    if (count == 0) return key;
    int a = MouseAction(entry, x, y, true);
    return a >= kSelect ? a : key;
  };
  int key = kKeyEnter;
  switch (entry) {
    case 1:
      for (;;) {
        TitleNode* t = sel_.Title;
        std::string name;
        SelectTitle(ScreenX(1), ScreenY(1), 'N', t, name, key);
        key = afterField(key);
        // The loop ends only when a title is chosen, on Esc, or on a click on another entry; in
        // the last two cases the old title stays.
        if (t) {
          sel_.Title = t;
          break;
        }
        if (key == kKeyEsc || key >= kSelect) break;
      }
      DrawValue(1);
      return key;
    case 2: case 3: case 4: case 5: case 6: case 7: {
      StatusLine(StatusText(entry), StatusHighlights(entry));
      // A count of days keeps its field open until it is large enough to
      // compute anything from; Esc leaves the stored value as it was.
      const double least = LeastNumber(entry);
      std::string text = NumberText(entry);
      for (;;) {
        EditField(ScreenX(entry), ScreenY(entry), text, NumberTemplate(entry), key);
        key = afterField(key);
        double v = FieldNumber(text);
        // A value below the minimum is not stored and the field reopens. For example, 8 typed into
        // the moving-average entry is rejected until 11 or more is entered.
        if (v >= least) StoreNumber(entry, v);
        DrawValue(entry);
        if (v >= least || key == kKeyEsc) break;
      }
      return key;
    }
    case 8: return WaitSwitch();
    case 9: {
      TitleNode* t = sel_.IndexTitle;
      std::string name;
      SelectTitle(ScreenX(9), ScreenY(9), 'J', t, name, key);
      key = afterField(key);
      // Unlike the title, the index title may be set to none, and the config then holds an empty
      // name.
      sel_.IndexTitle = t;
      Data().Config.IndexTitle.Set(t ? t->Aktienname.View() : std::string_view{});
      DrawValue(9);
      return key;
    }
    case 10: {
      StatusLine(StatusText(10), StatusHighlights(10));
      std::string text(Data().Config.MarketExchange.View());
      for (;;) {
        EditField(ScreenX(10), ScreenY(10), text, "XXXXXXXXXXXXXXX", key);
        key = afterField(key);
        std::string wanted = UpCaseStr(Trim(text));
        if (wanted.empty()) {
          Data().Config.MarketExchange.Set("");
          break;
        }
        const TitleNode* found = nullptr;
        // Exchanges are compared ignoring case and outer blanks. The value is stored in the first
        // matching title's spelling, and an unknown exchange reopens the field.
        for (const TitleNode* n = Data().Titles.Head; n && !found; n = n->Next)
          if (UpCaseStr(Trim(n->Boersenplatz.View())) == wanted) found = n;
        if (found) {
          Data().Config.MarketExchange.Set(found->Boersenplatz.View());
          break;
        }
        if (key == kKeyEsc) break;  // the exchange stays as it was
      }
      DrawValue(10);
      return key;
    }
    default: return WaitOk();
  }
}

void ParameterScreen::SaveParameters() {
  if (SaveConfig(Data().Config) != 0)
    ShowMessageLines("Datei-Fehler", "", "  Die Parameter konnten nicht gesichert werden!");
  else
    ShowMessageLines("", "", "         Parameter erfolgreich gesichert");
}

int ParameterScreen::Run() {
  // The switch starts off on every run, while the other values stay as the selection and config
  // hold them.
  sel_.MarketAnalysis = false;
  DrawAll();
  ShowMouse();
  // The form opens on Ok, so Enter at once accepts the values shown.
  int current = kOkEntry;
  for (;;) {
    int key = EditEntry(current);
    if (key >= kSelect) {
      current = key - kSelect;
      if (current == kOkEntry) return 0;
      continue;
    }
    switch (key) {
      case kKeyEnter:
        if (current == kOkEntry) return 0;
        current = std::min(current + 1, kOkEntry);
        break;
      case kKeyDown: current = std::min(current + 1, kOkEntry); break;
      case kKeyUp: current = std::max(current - 1, 1); break;
      case kKeyPgUp: current = 1; break;
      case kKeyPgDn: current = kOkEntry; break;
      case kKeyEsc:
        // A confirmed Esc returns -1; otherwise the same entry opens again.
        if (AskJaNein("Eingabe abbrechen?", true)) return -1;
        break;
      case 'N':
      case 'V': {
        bool atEnd = false;
        // With no title chosen, stepping starts at the head of the list. If StepTitle yields none,
        // the old title stays.
        TitleNode* t = sel_.Title ? sel_.Title : Data().Titles.Head;
        StepTitle(key == 'N' ? StepDirection::Forward : StepDirection::Backward, " ", t, atEnd);
        if (t) sel_.Title = t;
        DrawValue(1);
        break;
      }
      case 'S': SaveParameters(); break;
      default: break;
    }
  }
}

}  // namespace

int AnalysisParameters(AnalysisSelection& sel) {
  ParameterScreen screen(sel);
  int r = screen.Run();
  // Run showed the pointer, so it is hidden again whichever way the form ended.
  HideMouse();
  return r;
}

}  // namespace zov
