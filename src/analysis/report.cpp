#include "analysis/report.h"

#include <algorithm>
#include <cmath>

#include "analysis/indicators.h"
#include "base/number_format.h"
#include "base/strings.h"
#include "base/cp437.h"
#include "store/dates.h"
#include "store/float48.h"

namespace zov {

AnalysisSettings SettingsFromConfig(const ConfigRecord& rec) {
  AnalysisSettings s;
  s.AnalysisDays = rec.AnalysisDays.Get();
  s.MovingAverageDays = rec.MovingAverageDays.Get();
  s.RsiDays = rec.RsiDays.Get();
  s.OverboughtDays = rec.OverboughtDays.Get();
  s.MomentumDays = rec.MomentumDays.Get();
  s.BreakthroughPercent = rec.BreakthroughPercent.ToDouble();
  return s;
}

AnalysisLines::AnalysisLines() {
  Line[1].Name = "  Kurs  ";
  Line[2].Name = "200-Tage";
  Line[3].Name = "100-Tage";
  Line[4].Name = " 38-Tage";
}

void AnalysisLines::Free() {
  for (auto& l : Line) FreePriceList(l.Series);
}

// The fixed 200-day average always needs 200 older prices, and a longer free average needs more.
// For example, N = 90 gives 200 and N = 250 gives 250.
int LongestAverage(const AnalysisSettings& s) { return std::max(200, s.MovingAverageDays); }

// The estimate is computed in long long. With the defaults (50 days, N = 90) it is 115·50 +
// 23·(50+200) + 12848 = 5750 + 5750 + 12848 = 24348 bytes.
long long ReportMemoryNeeded(const AnalysisSettings& s) {
  long long days = s.AnalysisDays;
  return 115 * days + 23 * (days + LongestAverage(s)) + 12848;
}

int AddReportLine(std::string_view text, TextList& report) {
  return AddTextLine(text.substr(0, std::min<std::size_t>(text.size(), kReportLineWidth)), report);
}

int BuildAnalysisLines(AnalysisLines& lines, const AnalysisSettings& s) {
  const PriceSeries& prices = lines.Line[1].Series;
  Float48 low, high;
  int n = s.MovingAverageDays;
  lines.Line[5].Name = FormatInt(n, 3) + "-Tage";
  lines.Line[6].Name = FormatInt(s.MomentumDays, 3) + "-Tage-Momentum";
  if (n != 0) {
    int r = MovingAverageSeries(n, s.AnalysisDays, prices, lines.Line[5].Series, low, high);
    if (r < 0) return r;
  }
  // Indexed by line number, so entries 0 and 1 are never used.
  const int windows[] = {0, 0, 200, 100, 38};
  int count4 = 0;
  for (int line = 2; line <= 4; ++line) {
    int r = MovingAverageSeries(windows[line], s.AnalysisDays, prices, lines.Line[line].Series,
                                low, high);
    if (r < 0) return r;
    count4 = r;
  }
  int r = RelativeSeries(s.MomentumDays, prices, lines.Line[6].Series);
  if (r < 0) return r;
  return count4;
}

// Head is the newest price and Next the day before. For example, 110 after 100 gives (10/100)·100
// = 10, shown as "(+10.0 %)". The sign is written separately and the magnitude uses fabs. An empty
// series gives an empty string.
std::string PriceLineText(const PriceSeries& prices, int loaded, const AnalysisSettings& s) {
  const PriceNode* newest = prices.Head;
  if (!newest) return {};
  double price = newest->Kurs.ToDouble();
  // A change from 0 has no percentage; it shows as no change.
  double change = 0.0;
  if (newest->Next && !newest->Next->Kurs.IsZero()) {
    double previous = newest->Next->Kurs.ToDouble();
    change = Float48Mul(Float48Div(Float48Sub(price, previous), previous), 100.0);
  }
  // The trend never covers more days than were loaded.
  int days = std::min(loaded, s.AnalysisDays);
  TrendResult t = Trend(days, newest);
  return Cat("  Letzter Kurswert: ", Trim(FormatReal(price, 6, 2)), " (", change >= 0 ? "+" : "-",
             Trim(FormatReal(std::fabs(change), 5, 1)), " %)", "     Trend über "_cp,
             Trim(FormatReal(days, 3, 0)), " Tage: ", Trim(t.Word));
}

namespace {

std::string PeriodWord(int lineA, int n) {
  switch (lineA) {
    case 4: return "kurz-mittel ";
    case 3: return "mittelfrist.";
    case 2: return "langfristig ";
    case 5:
      if (n >= 11 && n <= 25) return "kurzfristig ";
      if (n >= 26 && n <= 49) return "kurz-mittel ";
      if (n >= 50 && n <= 100) return "mittelfrist.";
      if (n >= 101) return "langfristig ";
      return std::string(12, ' ');
    default: return std::string(12, ' ');
  }
}

}  // namespace

// c.A is the node of line a at the crossing and c.B the node of line b. The trend of line a
// decides the row. A slope below -997 counts as no trend, and the row is skipped with result 0.
int AddTableRow(const AnalysisLines& lines, int a, int b, const AnalysisSettings& s, bool& first,
                TextList& report) {
  const AnalysisLine& la = lines.Line[static_cast<std::size_t>(a)];
  const AnalysisLine& lb = lines.Line[static_cast<std::size_t>(b)];
  Crossing c = FindCrossing(la.Series.Head, lb.Series.Head);
  if (!c.Found()) return 0;
  const PriceNode* from = c.A;
  // Moves up to three values toward the newest (Prev leads toward Head), so the 7-day trend starts
  // after the crossing where the series allows it.
  for (int i = 0; i < 3 && from->Prev; ++i) from = from->Prev;
  TrendResult t = Trend(7, from);
  if (t.Slope < -997) return 0;
  std::string row = Cat(KeyToScreenDate(c.A->Datum.View()), "│"_cp, lb.Name, " - ", la.Name,
                        "│ "_cp, t.Word, " │ "_cp);
  // A flat crossing has no breakthrough, so fixed dashes fill its last three columns.
  if (t.Word == "waagerecht") {
    row += "        │            │   -"_cp;
  } else {
    BreakthroughResult br = Breakthrough(c.B, c.A, s.BreakthroughPercent);
    std::string period = br.Direction == 0 ? std::string(12, ' ') : PeriodWord(a, s.MovingAverageDays);
    // Breakthrough direction 2 means buy, 1 sell and 0 neither. With 0, the period column is
    // blank.
    const char* signal = br.Direction == 2 ? "  KAUF" : br.Direction == 1 ? "VERKAUF" : "   -   ";
    row += Cat(FormatReal(br.Percent, 5, 1), "%  │"_cp, period, "│"_cp, signal);
  }
  int r = 0;
  // Only the first row brings the heading block. Every later row is preceded by a spacer line that
  // shows just the column bars.
  if (first) {
    if ((r = AddReportLine("", report)) != 0) return r;
    if ((r = AddReportLine("Gleitende Durchschnitte mit Durchbruch-Schwellwert " +
                               FormatReal(s.BreakthroughPercent, 4, 1) + "%:",
                           report)) != 0)
      return r;
    if ((r = AddReportLine("", report)) != 0) return r;
    if ((r = AddReportLine(
             "Schn.-Dat.│ 1. Linie 2. Linie │ Richtung(2)│ D-Bruch │   Trend    │ Signal"_cp,
             report)) != 0)
      return r;
    if ((r = AddReportLine(
             "──────────┼───────────────────┼────────────┼─────────┼────────────┼───────"_cp,
             report)) != 0)
      return r;
    first = false;
  } else {
    if ((r = AddReportLine("          │                   │            │         │            │"_cp,
                           report)) != 0)
      return r;
  }
  return AddReportLine(row, report);
}

// The seven fixed pairs are followed by one pair of the free average with each fixed average N is
// not within 10 days of. The longer window is always put first as a. For N = 90: 90 lies within
// 90–110, so there is no pair with 100; Pair{2,5} is added for 200 and Pair{5,4} for 38, giving
// nine pairs. Ten pairs at most fit the array.
int AddCrossingTable(const AnalysisLines& lines, const AnalysisSettings& s, TextList& report) {
  struct Pair {
    int a, b;
  };
  Pair pairs[10];
  int count = 0;
  for (Pair p : {Pair{2, 1}, Pair{3, 1}, Pair{4, 1}, Pair{5, 1}, Pair{2, 3}, Pair{2, 4}, Pair{3, 4}})
    pairs[count++] = p;
  int n = s.MovingAverageDays;
  // The free average takes the place of a fixed one it lies close to.
  if (n < 190 || n > 210) pairs[count++] = n >= 200 ? Pair{5, 2} : Pair{2, 5};
  if (n < 90 || n > 110) pairs[count++] = n >= 100 ? Pair{5, 3} : Pair{3, 5};
  if (n < 28 || n > 48) pairs[count++] = n >= 38 ? Pair{5, 4} : Pair{4, 5};
  bool first = true;
  for (int i = 0; i < count; ++i)
    if (int r = AddTableRow(lines, pairs[i].a, pairs[i].b, s, first, report); r != 0) return r;
  int r = AddReportLine("", report);
  // The first flag is still set when no pair crossed, and then the table is replaced by the
  // none-found sentence.
  if (r == 0 && first)
    r = AddReportLine("Keine Schnittpunkte mit gleitenden Durschnittslinien gefunden", report);
  if (r == 0) r = AddReportLine("", report);
  return r;
}

// Walks the newest AnalysisDays values, newest first. Only the most recent day with RSI at or
// below 30 or at or above 70 gives a line. A value of -1 from Rsi ends the search without a line.
int AddRsiSignal(const PriceSeries& prices, const AnalysisSettings& s, TextList& report) {
  const PriceNode* p = prices.Head;
  for (int i = 0; i < s.AnalysisDays && p; ++i, p = p->Next) {
    double rsi = Rsi(s.RsiDays, p);
    if (rsi == -1) return 0;
    if (rsi <= 30 || rsi >= 70) {
      int r = AddReportLine("", report);
      if (r != 0) return r;
      return AddReportLine(Cat("Am ", KeyToScreenDate(p->Datum.View()), " beträgt der"_cp,
                               FormatReal(s.RsiDays, 3, 0), "-Tage-RSI: ", FormatReal(rsi, 5, 1),
                               rsi <= 30 ? "              => VERKAUFSIGNAL"
                                         : "              =>    KAUFSIGNAL"),
                           report);
    }
  }
  return 0;
}

int AddOverboughtSignal(const PriceSeries& prices, const AnalysisSettings& s, TextList& report) {
  const PriceNode* p = prices.Head;
  for (int i = 0; i < s.AnalysisDays && p; ++i, p = p->Next) {
    double v = OverboughtIndex(s.OverboughtDays, p);
    if (v == -1) return 0;
    // The index values 0 and 100 themselves never give a signal. Values up to 10 are reported as
    // buy, and values from 90 as sell.
    if ((v > 0 && v <= 10) || (v >= 90 && v < 100)) {
      int r = AddReportLine("", report);
      if (r != 0) return r;
      return AddReportLine(Cat("Am ", KeyToScreenDate(p->Datum.View()), " beträgt der"_cp,
                               FormatReal(s.OverboughtDays, 3, 0), "-Tage-Überkauft-Index: "_cp,
                               FormatReal(v, 5, 1), "%",
                               v < 90 ? " =>    KAUFSIGNAL" : " => VERKAUFSIGNAL"),
                           report);
    }
  }
  return 0;
}

// A slope below -900 in either trend means no sentence. Equal words confirm the trend, for example
// "steigend" + "en" gives "steigenden". A rising price with a flat or falling momentum reads as a
// change downward, and the reverse as a change upward. Any other combination adds nothing.
int AddMomentumConfirmation(const PriceSeries& prices, const PriceSeries& momentum,
                            std::string_view momentumName, const AnalysisSettings& s,
                            TextList& report) {
  TrendResult t1 = Trend(s.AnalysisDays, prices.Head);
  TrendResult t2 = Trend(10, momentum.Head);
  if (t1.Slope < -900 || t2.Slope < -900) return 0;
  std::string w1 = Trim(t1.Word), w2 = Trim(t2.Word);
  std::string prefix = "Das" + std::string(momentumName);
  std::string sentence;
  if (w1 == w2)
    sentence = Cat(prefix, " bestätigt den gegenwärtig "_cp, w2, "en Trend.");
  else if (w1 == "steigend" && (w2 == "waagerecht" || w2 == "fallend"))
    sentence = prefix + " zeigt einen Trendwechsel nach UNTEN an.";
  else if (w1 == "fallend" && (w2 == "waagerecht" || w2 == "steigend"))
    sentence = prefix + " zeigt einen Trendwechsel nach OBEN an.";
  else
    return 0;
  int r = AddReportLine("", report);
  return r != 0 ? r : AddReportLine(sentence, report);
}

// A load result of 10 or less is passed back unchanged, which includes negative load errors. So is
// a line-4 count of 10 or less. On success the count is returned, so callers test for a value
// above 10.
int MakeReport(AnalysisLines& lines, int loaded, const AnalysisSettings& s, TextList& report) {
  if (loaded <= 10) return loaded;
  int count = BuildAnalysisLines(lines, s);
  if (count <= 10) return count;
  const PriceSeries& prices = lines.Line[1].Series;
  int r = AddReportLine("", report);
  if (r == 0) r = AddReportLine(PriceLineText(prices, loaded, s), report);
  if (r == 0) r = AddCrossingTable(lines, s, report);
  if (r == 0) r = AddRsiSignal(prices, s, report);
  if (r == 0) r = AddOverboughtSignal(prices, s, report);
  if (r == 0)
    r = AddMomentumConfirmation(prices, lines.Line[6].Series, lines.Line[6].Name, s, report);
  return r != 0 ? r : count;
}

}  // namespace zov
