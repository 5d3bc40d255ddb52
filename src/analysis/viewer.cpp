/*
 * Shows a finished report in a scrolling text window, rows 5 to 23, under a centred title line on
 * row 4. Keys and status-line mouse clicks scroll it or print it with "D". The pointers top and
 * bottom mark the visible slice of the list. A scroll shifts the window by one line and draws only
 * the row that comes in. PrintReport sends the printout with retry prompts and resends it from the
 * start after a failed end of job.
 */
#include "analysis/viewer.h"

#include <algorithm>

#include "analysis/report.h"
#include "base/number_format.h"
#include "base/strings.h"
#include "platform/machine/console.h"
#include "base/cp437.h"
#include "store/config.h"
#include "store/data_set.h"
#include "store/dates.h"
#include "ui/boxes.h"
#include "ui/printer.h"
#include "ui/screen.h"

namespace zov {

using namespace std::string_view_literals;

std::string ReportTitleLine(const PriceSeries& prices, int analysisDays,
                            std::string_view aktienname) {
  std::string newest, oldest;
  if (const PriceNode* p = prices.Head) {
    newest = KeyToScreenDate(p->Datum.View());
    // Steps at most AnalysisDays−1 values toward the oldest, for example 49 steps for 50 days. An
    // empty series leaves both dates empty.
    for (int i = 1; i < analysisDays && p->Next; ++i) p = p->Next;
    oldest = KeyToScreenDate(p->Datum.View());
  }
  std::string line = Cat("Auswertung vom ", oldest, " bis ", newest, " für "_cp, Trim(aktienname));
  return line.substr(0, std::min<std::size_t>(line.size(), kReportLineWidth));
}

namespace {

// The text window is 75 columns wide (3 to 77) and 19 rows high (5 to 23).
constexpr int kTextLeft = 3, kTextRight = 77, kTextTop = 5, kTextBottom = 23;
constexpr int kKeyUp = scan::kUp, kKeyDown = scan::kDown, kKeyEsc = key::kEsc;

// The two layouts place the labels at different columns, and MouseKey's column ranges must match
// them.
void WriteStatus(bool arrows) {
  constexpr std::string_view keys = "      rucken           : Beenden";
  constexpr std::string_view keyNames = "   <D>            <ESC>";
  if (arrows)
    StatusLine(Cat("              ", keys), Cat("   <\x18> <\x19>    ", keyNames));
  else
    StatusLine(keys, keyNames);
}

// A report line on a screen row of the text window; the part beyond the
// window's right edge is not shown (the printout has it).
void WriteReportRow(int row, const TextLineNode* line) {
  Window(1, 1, 80, 25);
  GotoXY(kTextLeft, row);
  std::string_view text = line->Text.View();
  // Only 75 of up to 78 characters fit in the window.
  Write(text.substr(0, std::min<std::size_t>(text.size(), kTextRight - kTextLeft + 1)));
}

void ScrollText(bool down) {
  // Restricting the window makes InsLine and DelLine scroll only the text area. The full screen is
  // restored afterwards for later writes.
  Window(kTextLeft, kTextTop, kTextRight, kTextBottom);
  GotoXY(1, 1);
  if (down)
    InsLine();
  else
    DelLine();
  Window(1, 1, 80, 25);
}

// The key of a left click on the status line; 0 for none.
int MouseKey(const MousePress& press, bool arrows) {
  // The pixel coordinates divided by 8 give the text cell, and row 24 is the status line.
  if (press.Pressed != MousePress::Button::Left || press.Y / 8 != 24) return 0;
  int col = press.X / 8;
  if (arrows) {
    if (col >= 3 && col <= 5) return kKeyUp;
    if (col >= 7 && col <= 9) return kKeyDown;
    if (col >= 17 && col <= 19) return 'D';
    if (col >= 32 && col <= 36) return kKeyEsc;
  } else {
    if (col >= 3 && col <= 5) return 'D';
    if (col >= 18 && col <= 22) return kKeyEsc;
  }
  return 0;
}

}  // namespace

void ShowReport(const TextList& report, const PriceSeries& prices, const TitleNode& title) {
  const auto& pal = TheMachine().ScreenPalette;
  std::string titleLine = ReportTitleLine(prices, Data().Config.AnalysisDays.Get(), title.Aktienname.View());
  HideMouse();
  Window(kTextLeft, 4, 78, 23);
  TextBackground(pal.DeskBack);
  ClrScr();
  Window(1, 1, 80, 25);
  TextColor(pal.DeskFrame);
  int n = static_cast<int>(titleLine.size());
  // Centred in 76 columns: a 60-character title gets (76−60)/2 = 8 leading spaces.
  WriteAt(kTextLeft, 4, std::string(static_cast<std::size_t>(std::max(0, (76 - n) / 2)), ' ') + titleLine);
  TextColor(pal.DeskText);
  const TextLineNode* top = report.Head;
  const TextLineNode* bottom = nullptr;
  int row = kTextTop;
  for (const TextLineNode* l = report.Head; l && row <= kTextBottom; l = l->Next, ++row) {
    WriteReportRow(row, l);
    bottom = l;
  }
  // Arrows are offered only when the report is longer than the window. The status line keeps that
  // layout until the viewer closes.
  bool arrows = bottom && bottom->Next;
  WriteStatus(arrows);
  SetCursorShape(kCursorHidden);
  ShowMouse();
  // Confines the mouse to the status line while viewing. The full range is restored on leaving.
  MouseYRange(192, 192);
  for (;;) {
    const KeyOrMouse in = PollKeyOrMouse(InputOrder::KeyFirst, {}, [&](const MousePress& press) {
      return MouseKey(press, arrows);
    });
    // No input becomes -1. Mouse codes are used as they are, and keys are folded to upper case so
    // that "d" also prints.
    int key = in.Code == 0 ? -1 : in.FromMouse ? in.Code : UpperFoldedKey(in.Code);
    if (key == kKeyEsc) break;
    if (key == 'D') {
      PrintReport(titleLine, report);
      WriteStatus(arrows);
      SetCursorShape(kCursorHidden);
    } else if (key == kKeyUp && top && top->Prev) {
      top = top->Prev;
      bottom = bottom->Prev;
      HideMouse();
      TextColor(pal.DeskText);
      TextBackground(pal.DeskBack);
      ScrollText(true);
      WriteReportRow(kTextTop, top);
      ShowMouse();
    } else if (key == kKeyDown && bottom && bottom->Next) {
      top = top->Next;
      bottom = bottom->Next;
      HideMouse();
      TextColor(pal.DeskText);
      TextBackground(pal.DeskBack);
      ScrollText(false);
      WriteReportRow(kTextBottom, bottom);
      ShowMouse();
    }
  }
  HideMouse();
  MouseYRange(0, 192);
}

// The printer must be ready before anything is sent, and declining the retry ends the job
// unprinted.
void PrintReport(std::string_view titleLine, const TextList& report) {
  StatusLine("Die         wird         ", "    Analyse      gedruckt!");
  auto retry = [] { return AskJaNein("DRUCKER nicht bereit!!  Wiederholen?", true); };
  // Sends one string, again and again while the user wants to retry.
  auto send = [&](std::string_view s) {
    while (!PrintString(s))
      if (!retry()) return false;
    return true;
  };
  // The end of the printout is told either way.
  auto told = [](bool printed) {
    if (printed) ShowMessageLines("", "            Die Analyse wurde gedruckt.");
    else ShowMessageLines("", "         Die Analyse wurde nicht gedruckt.");
  };
  while (!PrinterReady(0))
    if (!retry()) {
      EndPrintJob();
      told(false);
      return;
    }
  // A whole pass is sent: setup sequences, the title, each report line indented by five spaces,
  // then the closing sequence. If EndPrintJob fails and the user retries, everything is sent again
  // from the start.
  for (;;) {
    bool sent = send("\x1B" "6" "\x1B" "M"sv) &&
                send(Cat("\x1B" "a\x01" "\x1B" "E" "\x1B" "-\x01" "\r\n"sv, titleLine, "\r\n\r\n")) &&
                send("\x1B" "l\x08" "\x1B" "a\x00" "\x1B" "F" "\x1B" "-\x00"sv);
    for (const TextLineNode* l = report.Head; sent && l; l = l->Next)
      sent = send(Cat("     ", l->Text.View(), "\r\n"));
    sent = sent && send("\r\n\r\n\x1B@"sv);
    // A printout that could not be handed over as a whole is not printed.
    if (!sent) {
      EndPrintJob();
      told(false);
      return;
    }
    if (EndPrintJob()) {
      told(true);
      return;
    }
    if (!retry()) {
      told(false);
      return;
    }
  }
}

}  // namespace zov
