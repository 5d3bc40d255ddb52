// The single-title analysis report: the six lines it is computed from and
// the text it produces. Everything here works on series and text lists
// only, so a report can be made without a screen.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "store/config.h"
#include "store/data_set.h"
#include "store/lists.h"

namespace zov {

inline constexpr int kReportLineWidth = 78;

struct AnalysisSettings {
  int AnalysisDays = 50;
  int MovingAverageDays = 90;
  int RsiDays = 25;
  int OverboughtDays = 20;
  int MomentumDays = 60;
  double BreakthroughPercent = 2.5;
};

AnalysisSettings SettingsFromConfig(const ConfigRecord& rec);

// One line of the analysis: a series (newest first) and the name the
// report prints for it.
struct AnalysisLine {
  std::string Name;
  PriceSeries Series;
};

// Line 1 the daily prices, 2 to 4 the 200-, 100- and 38-day averages, 5
// the N-day average, 6 the momentum; index 0 unused.
struct AnalysisLines {
  std::array<AnalysisLine, 7> Line;
  AnalysisLines();
  void Free();  // frees every series; the constant names stay
};

// Days of the longest average the report needs: 200, or N when larger.
int LongestAverage(const AnalysisSettings& s);
// Bytes that must be free before a report is made.
long long ReportMemoryNeeded(const AnalysisSettings& s);

// Appends text cut to the report width; 0 or -203.
int AddReportLine(std::string_view text, TextList& report);

// Builds lines 5, 2, 3, 4 and 6 from line 1 and names lines 5 and 6. The
// number of values of line 4, or a negative code (-203 out of memory).
// The momentum holds at most Config.AnalysisDays values.
int BuildAnalysisLines(AnalysisLines& lines, const AnalysisSettings& s);

// "  Letzter Kurswert: ..." for the newest price; `loaded` is the number of
// daily prices loaded.
std::string PriceLineText(const PriceSeries& prices, int loaded, const AnalysisSettings& s);

// One row of the crossing table for the lines a (slower) and b; nothing
// when they do not cross or line a has no trend. `first` tells whether the
// heading block is still due and is cleared when a row was added.
int AddTableRow(const AnalysisLines& lines, int a, int b, const AnalysisSettings& s,
                bool& first, TextList& report);
// The whole crossing table with the empty lines after it.
int AddCrossingTable(const AnalysisLines& lines, const AnalysisSettings& s, TextList& report);
int AddRsiSignal(const PriceSeries& prices, const AnalysisSettings& s, TextList& report);
int AddOverboughtSignal(const PriceSeries& prices, const AnalysisSettings& s, TextList& report);
// Compares the trend of the prices with the 10-day trend of their
// momentum; the sentence names the momentum by momentumName.
int AddMomentumConfirmation(const PriceSeries& prices, const PriceSeries& momentum,
                            std::string_view momentumName, const AnalysisSettings& s,
                            TextList& report);

// The report for the daily prices in lines.Line[1] (`loaded` of them):
// builds the derived lines and, when line 4 has more than ten values,
// appends the report text (without the market analysis). Result: the number
// of values of line 4 (the report exists when it is above 10), the load
// result when that was 10 or less, or -203.
int MakeReport(AnalysisLines& lines, int loaded, const AnalysisSettings& s, TextList& report);

}  // namespace zov
