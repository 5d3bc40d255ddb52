#include "analysis/report.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "analysis_test_support.h"
#include "base/cp437.h"
#include "store/config.h"
#include "store/data_set.h"
#include "store/test_hooks.h"

namespace zov {
namespace {

using namespace testing_support;

AnalysisSettings UseSettings(int analysisDays, int n, int rsi, int overbought, int momentum,
                             double breakthrough) {
  Data().Config.AnalysisDays.Set(static_cast<std::int16_t>(analysisDays));
  Data().Config.MovingAverageDays.Set(static_cast<std::int16_t>(n));
  Data().Config.RsiDays.Set(static_cast<std::int16_t>(rsi));
  Data().Config.OverboughtDays.Set(static_cast<std::int16_t>(overbought));
  Data().Config.MomentumDays.Set(static_cast<std::int16_t>(momentum));
  (void)EncodeFloat48(breakthrough, Data().Config.BreakthroughPercent);
  return SettingsFromConfig(Data().Config);
}

int LoadAndReport(const std::string& dosName, const AnalysisSettings& s, AnalysisLines& lines,
                  TextList& report) {
  std::string from, to;
  Float48 low, high;
  int loaded = LoadPriceSeries(dosName, s.AnalysisDays + LongestAverage(s), 'T', from, to,
                               lines.Line[1].Series, low, high);
  return MakeReport(lines, loaded, s, report);
}

TEST(Report, WholeReportOfTheFixture) {
  AnalysisDataDir dir;
  WriteFixturePriceFile("rising.txt", "RISING");
  AnalysisSettings s = UseSettings(50, 20, 14, 10, 5, 2.5);
  AnalysisLines lines;
  TextList report;
  EXPECT_EQ(LoadAndReport("RISING", s, lines, report), 23);
  EXPECT_EQ(Utf8Lines(report), FixtureLines("rising_report.txt"));
  EXPECT_EQ(lines.Line[5].Name, " 20-Tage");
  EXPECT_EQ(lines.Line[6].Name, "  5-Tage-Momentum");
}

TEST(Report, NeedsFortyEightDailyPrices) {
  for (int count : {47, 48}) {
    AnalysisDataDir dir;
    std::vector<double> prices;
    for (int i = 0; i < count; ++i) prices.push_back(100 + (i % 5));
    AddTitleWithPrices("Muster", "MUSTER", "Frankfurt", 'N', prices);
    AnalysisSettings s = UseSettings(50, 90, 25, 20, 60, 2.5);
    AnalysisLines lines;
    TextList report;
    int r = LoadAndReport("MUSTER", s, lines, report);
    if (count == 47) {
      EXPECT_EQ(r, 10);
    } else {
      EXPECT_EQ(r, 11);
      EXPECT_EQ(Values(lines.Line[4].Series).size(), 11u);
      EXPECT_FALSE(report.empty());
    }
  }
}

TEST(Report, FewPricesAndLoadErrorsPassThrough) {
  AnalysisSettings s = UseSettings(50, 90, 25, 20, 60, 2.5);
  AnalysisLines lines;
  TextList report;
  lines.Line[1].Series = MakeSeries({1, 2, 3});
  EXPECT_EQ(MakeReport(lines, 3, s, report), 3);
  EXPECT_EQ(MakeReport(lines, -2, s, report), -2);
  EXPECT_TRUE(report.empty());
}

TEST(Report, MemoryNeedsAndShortage) {
  AnalysisSettings s = UseSettings(50, 90, 25, 20, 60, 2.5);
  EXPECT_EQ(ReportMemoryNeeded(s), 24348);  // 115 bytes a day, 23 a day of the longest average, 12848
  s.MovingAverageDays = 300;
  EXPECT_EQ(ReportMemoryNeeded(s), 26648);

  s = UseSettings(50, 20, 14, 10, 5, 2.5);
  AnalysisLines lines;
  TextList report;
  lines.Line[1].Series = MakeSeries(std::vector<double>(60, 100.0));
  SetNodeAllocationLimit(30);
  int r = MakeReport(lines, 60, s, report);
  SetNodeAllocationLimit(-1);
  EXPECT_EQ(r, kOutOfMemory);
}

// Rows of the crossing table as "faster - slower" name pairs.
std::multiset<std::string> RowPairs(const TextList& report) {
  std::multiset<std::string> pairs;
  for (const std::string& line : Utf8Lines(report)) {
    // A row starts with a date: "TT.MM.JJJJ│".
    if (line.size() > 11 && line[2] == '.' && line[5] == '.' && line.find("│") == 10)
      pairs.insert(line.substr(13, 19));
  }
  return pairs;
}

TEST(Report, FreeAverageTakesThePlaceOfAFixedOneNearIt) {
  // A wave makes every pair of lines cross within the analysed days.
  std::vector<double> wave;
  for (int i = 0; i < 400; ++i) wave.push_back(100 + 10 * std::sin(i * 0.3) + 3 * std::sin(i * 0.05));
  struct Case {
    int n;
    std::multiset<std::string> rows;
  } cases[] = {
      // 200 is the 200-day line itself: no pair of the two.
      {200,
       {"  Kurs   - 200-Tage", "  Kurs   - 100-Tage", "  Kurs   -  38-Tage", "  Kurs   - 200-Tage",
        "100-Tage - 200-Tage", " 38-Tage - 200-Tage", " 38-Tage - 100-Tage", "100-Tage - 200-Tage",
        " 38-Tage - 200-Tage"}},
      // 90 lies near 100: no pair with the 100-day line.
      {90,
       {"  Kurs   - 200-Tage", "  Kurs   - 100-Tage", "  Kurs   -  38-Tage", "  Kurs   -  90-Tage",
        "100-Tage - 200-Tage", " 38-Tage - 200-Tage", " 38-Tage - 100-Tage", " 90-Tage - 200-Tage",
        " 38-Tage -  90-Tage"}},
      // 0: there is no free average.
      {0,
       {"  Kurs   - 200-Tage", "  Kurs   - 100-Tage", "  Kurs   -  38-Tage", "100-Tage - 200-Tage",
        " 38-Tage - 200-Tage", " 38-Tage - 100-Tage"}},
      {20,
       {"  Kurs   - 200-Tage", "  Kurs   - 100-Tage", "  Kurs   -  38-Tage", "  Kurs   -  20-Tage",
        "100-Tage - 200-Tage", " 38-Tage - 200-Tage", " 38-Tage - 100-Tage", " 20-Tage - 200-Tage",
        " 20-Tage - 100-Tage", " 20-Tage -  38-Tage"}},
  };
  for (const Case& c : cases) {
    AnalysisSettings s = UseSettings(100, c.n, 14, 10, 20, 2.5);
    AnalysisLines lines;
    TextList report;
    lines.Line[1].Series = MakeSeries(
        std::vector<double>(wave.begin(), wave.begin() + s.AnalysisDays + LongestAverage(s)));
    ASSERT_GT(MakeReport(lines, s.AnalysisDays + LongestAverage(s), s, report), 10);
    EXPECT_EQ(RowPairs(report), c.rows) << "N = " << c.n;
  }
}

TEST(Report, CrossingAtTheNewestDateWithAFlatLine) {
  // Line A flat at 100; the price crosses it on the newest day.
  AnalysisSettings s = UseSettings(50, 20, 14, 10, 5, 2.5);
  AnalysisLines lines;
  lines.Line[1].Name = "  Kurs  ";
  lines.Line[4].Name = " 38-Tage";
  lines.Line[1].Series = MakeSeries({101, 99, 99, 99, 99, 99, 99, 99, 99, 99});
  lines.Line[4].Series = MakeSeries(std::vector<double>(10, 100.0));
  lines.Line[2].Series = MakeSeries({100, 100, 104, 106, 108, 110, 112, 114, 116, 118});
  TextList report;
  bool first = true;
  ASSERT_EQ(AddTableRow(lines, 4, 1, s, first, report), 0);
  ASSERT_EQ(AddTableRow(lines, 2, 1, s, first, report), 0);
  std::vector<std::string> text = Utf8Lines(report);
  ASSERT_EQ(text.size(), 8u);
  EXPECT_EQ(text[5], "30.06.1994│  Kurs   -  38-Tage│ waagerecht │         │            │   -");
  EXPECT_EQ(text[6], "          │                   │            │         │            │");
  // The falling 200-day line: the price stands 1 % above it, short of 2.5 %.
  EXPECT_EQ(text[7], "30.06.1994│  Kurs   - 200-Tage│  fallend   │   1.0%  │            │   -   ");
}

TEST(Report, BreakthroughRowsNameTheirPeriod) {
  AnalysisSettings s = UseSettings(50, 60, 14, 10, 5, 2.5);
  AnalysisLines lines;
  lines.Line[5].Name = " 60-Tage";
  lines.Line[1].Series = MakeSeries({96, 97, 98, 99, 101, 101, 101, 101});
  // A falling line A with the price crossing it downwards.
  lines.Line[5].Series = MakeSeries({99, 99.5, 100, 100.5, 101, 101.5, 102, 102.5});
  TextList report;
  bool first = false;
  ASSERT_EQ(AddTableRow(lines, 5, 1, s, first, report), 0);
  std::vector<std::string> text = Utf8Lines(report);
  ASSERT_EQ(text.size(), 2u);
  // The lines touch on 24.06. (101 and 101), so the crossing is dated 27.06.;
  // from there -1.49 %, -2.0 % and -2.51 %: beyond the threshold on 29.06.
  EXPECT_EQ(text[1], "27.06.1994│  Kurs   -  60-Tage│  fallend   │  -2.5%  │mittelfrist.│VERKAUF");
}

TEST(Report, SignalsAndMomentum) {
  AnalysisSettings s = UseSettings(20, 20, 5, 5, 3, 2.5);
  struct Case {
    std::vector<double> prices;
    std::vector<std::string> text;
  } cases[] = {
      // Rising every day: RSI 100; the index is 0 at the high, never a signal.
      {{20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10},
       {"", "Am 30.06.1994 beträgt der  5-Tage-RSI: 100.0              =>    KAUFSIGNAL"}},
      {{10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20},
       {"", "Am 30.06.1994 beträgt der  5-Tage-RSI:   0.0              => VERKAUFSIGNAL"}},
  };
  for (const Case& c : cases) {
    PriceSeries prices = MakeSeries(c.prices);
    TextList report;
    ASSERT_EQ(AddRsiSignal(prices, s, report), 0);
    ASSERT_EQ(AddOverboughtSignal(prices, s, report), 0);
    EXPECT_EQ(Utf8Lines(report), c.text);
  }
}

TEST(Report, SignalThresholdsJustInsideAndOutside) {
  AnalysisSettings s = UseSettings(1, 20, 2, 3, 3, 2.5);
  // One rise of a and one fall of 1: RSI = 100 - 100 / (1 + a).
  struct RsiCase {
    double a;
    const char* line;  // nullptr: no signal
  } rsiCases[] = {
      {2.34, "Am 30.06.1994 beträgt der  2-Tage-RSI:  70.1              =>    KAUFSIGNAL"},
      {2.33, nullptr},
      {0.428, "Am 30.06.1994 beträgt der  2-Tage-RSI:  30.0              => VERKAUFSIGNAL"},
      {0.429, nullptr},
  };
  for (const RsiCase& c : rsiCases) {
    PriceSeries prices = MakeSeries({100 + c.a, 100, 101});
    TextList report;
    ASSERT_EQ(AddRsiSignal(prices, s, report), 0);
    std::vector<std::string> want;
    if (c.line) want = {"", c.line};
    EXPECT_EQ(Utf8Lines(report), want) << c.a;
  }
  // Range 100 to 110: the index is (110 - price) * 10.
  struct ObCase {
    double price;
    const char* line;
  } obCases[] = {
      {109.1, "Am 30.06.1994 beträgt der  3-Tage-Überkauft-Index:   9.0% =>    KAUFSIGNAL"},
      {108.9, nullptr},
      {100.9, "Am 30.06.1994 beträgt der  3-Tage-Überkauft-Index:  91.0% => VERKAUFSIGNAL"},
      {101.1, nullptr},
      {110, nullptr},
      {100, nullptr},
  };
  for (const ObCase& c : obCases) {
    PriceSeries prices = MakeSeries({c.price, 110, 100});
    TextList report;
    ASSERT_EQ(AddOverboughtSignal(prices, s, report), 0);
    std::vector<std::string> want;
    if (c.line) want = {"", c.line};
    EXPECT_EQ(Utf8Lines(report), want) << c.price;
  }
}

TEST(Report, MomentumConfirmationSentences) {
  AnalysisSettings s = UseSettings(10, 20, 5, 5, 3, 2.5);
  std::vector<double> up = {120, 118, 116, 114, 112, 110, 108, 106, 104, 102};
  std::vector<double> down = {80, 82, 84, 86, 88, 90, 92, 94, 96, 98};
  std::vector<double> flat(10, 100.0);
  std::vector<double> momentumUp = {120, 118, 116, 114, 112, 110, 108, 106, 104, 102};
  std::vector<double> momentumDown = {80, 82, 84, 86, 88, 90, 92, 94, 96, 98};
  struct Case {
    std::vector<double> prices, momentum;
    const char* sentence;
  } cases[] = {
      {up, momentumUp, "Das 60-Tage-Momentum bestätigt den gegenwärtig steigenden Trend."},
      {flat, flat, "Das 60-Tage-Momentum bestätigt den gegenwärtig waagerechten Trend."},
      {up, momentumDown, "Das 60-Tage-Momentum zeigt einen Trendwechsel nach UNTEN an."},
      {up, flat, "Das 60-Tage-Momentum zeigt einen Trendwechsel nach UNTEN an."},
      {down, momentumUp, "Das 60-Tage-Momentum zeigt einen Trendwechsel nach OBEN an."},
      {flat, momentumDown, nullptr},
      {flat, momentumUp, nullptr},
      {up, {1, 2}, nullptr},  // momentum too short for a trend
  };
  for (const Case& c : cases) {
    PriceSeries prices = MakeSeries(c.prices), momentum = MakeSeries(c.momentum);
    TextList report;
    ASSERT_EQ(AddMomentumConfirmation(prices, momentum, " 60-Tage-Momentum", s, report), 0);
    std::vector<std::string> want;
    if (c.sentence) want = {"", c.sentence};
    EXPECT_EQ(Utf8Lines(report), want) << (c.sentence ? c.sentence : "none");
  }
}

TEST(Report, ZeroPricesGiveResultsInsteadOfDivisions) {
  AnalysisSettings s = UseSettings(10, 20, 5, 5, 3, 2.5);
  // The day before the newest price was 0: no change percentage.
  PriceSeries prices = MakeSeries({10, 0, 5, 5, 5});
  EXPECT_EQ(Cp437ToUtf8(PriceLineText(prices, 5, s)),
            "  Letzter Kurswert: 10.00 (+0.0 %)     Trend über 5 Tage: steigend");
  // Starting from 0 the trend has no base: no word.
  PriceSeries fromZero = MakeSeries({10, 5, 0});
  EXPECT_EQ(Cp437ToUtf8(PriceLineText(fromZero, 3, s)),
            "  Letzter Kurswert: 10.00 (+100.0 %)     Trend über 3 Tage: ");
  // A whole report on a series full of zeros runs through.
  AnalysisLines lines;
  std::vector<double> v(60, 0.0);
  for (int i = 0; i < 60; i += 7) v[static_cast<std::size_t>(i)] = 3;
  lines.Line[1].Series = MakeSeries(v);
  TextList report;
  s = UseSettings(50, 20, 14, 10, 5, 2.5);
  EXPECT_EQ(MakeReport(lines, 60, s, report), 23);
  for (double m : Values(lines.Line[6].Series)) EXPECT_TRUE(std::isfinite(m));
}

}  // namespace
}  // namespace zov
