/*
 * Runs the technical-analysis menu item. The parameter screen and the report alternate until the
 * user leaves the screen. TechnicalAnalysis preselects the current title and the configured index
 * title. Each "Ok" calls RunAnalysisReport, which reads the settings from Config, checks free
 * memory, loads the prices, builds the report through MakeReport, adds the market analysis when it
 * is switched on, and then shows either the viewer or a failure message. The screen state and
 * cursor shape are restored on leaving, and the last chosen title becomes the current one.
 */
#include "analysis/technical_analysis.h"

#include "analysis/market.h"
#include "analysis/report.h"
#include "analysis/viewer.h"
#include "base/strings.h"
#include "platform/machine/console.h"
#include "base/cp437.h"
#include "store/config.h"
#include "store/data_set.h"
#include "ui/boxes.h"
#include "ui/screen.h"
#include "ui/screen_state.h"

namespace zov {

namespace {

// Nonnegative results reaching here are 10 or less, meaning too few prices. kOutOfMemory gets its
// own message, and any other negative code is reported as a read failure.
void ShowReportFailure(int result) {
  if (result >= 0)
    ShowMessageLines("", "", "  Es sind zu wenige Tageskurse für eine sinnvolle"_cp,
                     "              Analyse vorhanden.");
  else if (result == kOutOfMemory)
    ShowMessageLines("", "", "Es ist zu wenig freier Speicher für die gewünschte"_cp,
                     "Analyse vorhanden. Bitte verändern Sie die Aus-"_cp, "wertungsparameter.");
  else
    ShowMessageLines("Datei-Lese-Fehler", "", "    Die Kurs-Datei des gewählten Aktientitels"_cp,
                     "            konnte nicht gelesen werden.");
}

}  // namespace

TitleNode* PresetIndexTitle() {
  std::string wanted = Trim(Data().Config.IndexTitle.View());
  for (TitleNode* n = Data().Titles.Head; n; n = n->Next)
    if (Trim(n->Aktienname.View()) == wanted && n->IndexKz.View() == "J") return n;
  return nullptr;
}

int MakeTitleReport(const AnalysisSelection& sel, const AnalysisSettings& s, AnalysisLines& lines, TextList& report) {
  // With no title, 0 is returned, which callers treat like too few prices.
  if (!sel.Title) return 0;
  if (FreeMemoryBytes() < ReportMemoryNeeded(s)) return kOutOfMemory;
  std::string from, to;
  Float48 low, high;
  // Loads AnalysisDays plus the longest window, so even the oldest analysed day has a full
  // average. With the defaults that is 50 + 200 = 250 prices.
  int loaded = LoadPriceSeries(sel.Title->DosName.View(), s.AnalysisDays + LongestAverage(s), 'T', from, to,
                               lines.Line[1].Series, low, high);
  int result = MakeReport(lines, loaded, s, report);
  if (result > 10 && sel.MarketAnalysis) {
    int m = MarketAnalysis(sel.IndexTitle, Data().Config.MarketExchange.View(), s, report, Data().Titles);
    // The market analysis replaces the result only when it reports something nonzero.
    if (m != 0) result = m;
  }
  return result;
}

int RunAnalysisReport(const AnalysisSelection& sel) {
  if (!sel.Title) return 0;
  AnalysisSettings s = SettingsFromConfig(Data().Config);
  AnalysisLines lines;
  TextList report;
  // The status line is shown only when the memory check in MakeTitleReport will pass. That
  // function repeats the check and fails on its own.
  if (FreeMemoryBytes() >= ReportMemoryNeeded(s))
    StatusLine("Die         des ausgewählten Titels läuft."_cp, "    Analyse");
  int result = MakeTitleReport(sel, s, lines, report);
  if (result > 10)
    ShowReport(report, lines.Line[1].Series, *sel.Title);
  else
    ShowReportFailure(result);
  return result;
}

void TechnicalAnalysis() {
  ScreenStateGuard guard;
  std::uint16_t cursor = CursorScanLines();
  ScreenHeader("A n a l y s e");
  if (Data().Titles.empty()) {
    ShowMessageLines("", "", "        Es sind keine Aktientitel gespeichert.");
    return;
  }
  AnalysisSelection sel;
  sel.Title = Data().CurrentTitle.Node ? Data().CurrentTitle.Node : Data().Titles.Head;
  sel.IndexTitle = PresetIndexTitle();
  while (AnalysisParameters(sel) == 0) RunAnalysisReport(sel);
  // Stored even when the user left, so the selection survives as the current title.
  Data().CurrentTitle.Set(sel.Title);
  SetCursorShape(cursor);
}

}  // namespace zov
