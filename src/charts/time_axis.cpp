/*
 * Turns dated x positions into month or year labels under the chart and draws them.
 * TimeAxisLabelsAt finds where the month or year changes between neighbouring points and thins
 * those boundaries to a round interval that fits the width. It also drops labels that would
 * overlap the one before or leave the limits. TimeAxisLabels feeds it a price list, and
 * DrawTimeAxisLabels draws the result with ticks.
 */
#include "charts/time_axis.h"

#include <algorithm>

#include "charts/chart_engine.h"
#include "base/cp437.h"
#include "platform/graphics/graphics.h"
#include "store/dates.h"

namespace zov {
namespace {

constexpr std::string_view kMonths[12] = {"Jan", "Feb", "M\x84r", "Apr", "Mai", "Jun",
                                          "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};
constexpr int kCharWidth = 8;  // the 8x8 font
constexpr int kGap = 8;        // at least this between two labels

struct Boundary {
  int X;
  int Year, Month;
};

}  // namespace

std::vector<TimeAxisLabel> TimeAxisLabels(const PriceNode* newest, int count, int newestX, int step,
                                          int leftLimit, int rightLimit) {
  if (!newest || count < 2 || step < 1) return {};
  std::vector<TimeAxisPoint> points;
  const PriceNode* n = newest;
  // Next leads to older prices, so x falls by step; the reverse puts the oldest first.
  for (int i = 0; i < count && n; ++i, n = n->Next) points.push_back({newestX - i * step, n->Datum.Str()});
  std::reverse(points.begin(), points.end());
  return TimeAxisLabelsAt(points, leftLimit, rightLimit);
}

std::vector<TimeAxisLabel> TimeAxisLabelsAt(const std::vector<TimeAxisPoint>& points, int leftLimit,
                                            int rightLimit) {
  std::vector<TimeAxisLabel> out;
  if (points.size() < 2) return out;
  const std::int32_t span = DayNumber(points.back().DateKey) - DayNumber(points.front().DateKey);
  // Spans of more than 3 * 366 days switch to year labels.
  const bool years = span > 3 * 366;

  // Where a month (or year) begins: its first price after one of another.
  std::vector<Boundary> starts;
  for (std::size_t i = 1; i < points.size(); ++i) {
    const std::string& a = points[i - 1].DateKey;
    const std::string& b = points[i].DateKey;
    // Keys are read as year, month, day in 8 characters; any other length is skipped.
    if (a.size() != 8 || b.size() != 8) continue;
    const bool newYear = a.substr(0, 4) != b.substr(0, 4);
    const bool newMonth = a.substr(0, 6) != b.substr(0, 6);
    if (years ? newYear : newMonth)
      starts.push_back({points[i].X, std::stoi(b.substr(0, 4)), std::stoi(b.substr(4, 2))});
  }
  if (starts.empty()) return out;
  // A month label is the three-letter month, a space and a two-digit year, six characters; a year
  // label four.
  const int labelWidth = (years ? 4 : 6) * kCharWidth;
  // Every k-th boundary, k from the units that keep the labels apart
  // (months: 1, 2, 3, 6, 12; years: 1, 2, 5, 10, ...).
  const int width = std::max(1, starts.back().X - starts.front().X);
  // Example: 30 month boundaries over 400 pixels give fit = 400 / 56 = 7. k = 1, 2, 3 would give
  // 30, 15, 10 labels, more than 8, so k = 6 with 5. The last candidate is kept when none fits.
  const int fit = std::max(1, width / (labelWidth + kGap));
  const int units = static_cast<int>(starts.size());
  int k = 1;
  for (const int c : years ? std::vector<int>{1, 2, 5, 10, 20, 50, 100} : std::vector<int>{1, 2, 3, 6, 12}) {
    k = c;
    if ((units + c - 1) / c <= fit + 1) break;
  }
  int lastRight = leftLimit - kGap;
  for (const Boundary& b : starts) {
    // Months count from year 0, so with k 6 only January and July pass, with k 3 every quarter's
    // first month.
    const int unit = years ? b.Year : b.Year * 12 + b.Month - 1;
    if (unit % k != 0) continue;
    std::string text = years ? std::to_string(b.Year)
                             : std::string(kMonths[b.Month - 1]) + " " + std::to_string(b.Year % 100 / 10) +
                                   std::to_string(b.Year % 10);
    const int left = b.X - labelWidth / 2;
    // A label must start at least kGap after the last kept one ends (the first at leftLimit or
    // later) and must end by rightLimit.
    if (left < lastRight + kGap || left + labelWidth - 1 > rightLimit) continue;
    out.push_back({b.X, std::move(text)});
    lastRight = left + labelWidth - 1;
  }
  return out;
}

void DrawTimeAxisLabels(const std::vector<TimeAxisLabel>& labels) {
  PointerVisibility pointer;
  const PlotAreaRecord& a = ChartPlotArea();
  SetLineStyle(kSolidLn, 0, kNormWidth);
  SetTextStyle(kDefaultFont, kHorizDir, 1);
  SetTextJustify(kCenterText, kTopText);
  for (const TimeAxisLabel& l : labels) {
    SetColor(SeriesStyles()[0].Colour);
    Line(l.X, a.PlotBottom + 1, l.X, a.PlotBottom + 3);
    SetColor(ChartPalette().ChartAccent);
    OutTextXY(l.X, a.PlotBottom + 5, l.Text);
  }
  // Justification goes back to left and bottom for later text.
  SetTextJustify(kLeftText, kBottomText);
}

}  // namespace zov
