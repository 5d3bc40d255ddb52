/*
 * Fits a least-squares line in screen pixels through the newest prices of the line chart's active
 * series and draws it. RegressionLine turns the prices into pixel rows. MakeTrendLine places them
 * at x positions ending one step before the newest drawn point and clips the ends to the plot
 * area. FitLine gives the means and slope that MakeTrendLine extends to the right.
 */
#include "charts/regression.h"

#include <algorithm>
#include <cmath>

#include "base/number_format.h"
#include "charts/chart_engine.h"
#include "charts/line_chart.h"
#include "base/cp437.h"
#include "platform/graphics/graphics.h"

namespace zov {

LineFit FitLine(const std::vector<int>& xs, const std::vector<int>& ys) {
  LineFit fit;
  const std::size_t m = std::min(xs.size(), ys.size());
  if (m == 0) return fit;
  double sumX = 0, sumY = 0, sumXY = 0, sumXX = 0;
  for (std::size_t i = 0; i < m; ++i) {
    sumX += xs[i];
    sumY += ys[i];
    sumXY += static_cast<double>(xs[i]) * ys[i];
    // The square is taken in 64 bits so large pixel values cannot overflow int.
    sumXX += static_cast<double>(static_cast<std::int64_t>(xs[i]) * xs[i]);
  }
  fit.MeanX = sumX / static_cast<double>(m);
  fit.MeanY = sumY / static_cast<double>(m);
  // sumXX - MeanX * sumX is the sum of (x - MeanX) squared. For xs 0, 1, 2 and ys 0, 2, 4 it gives
  // 5 - 3 = 2, and the slope is (10 - 6) / 2 = 2.
  const double denominator = sumXX - fit.MeanX * sumX;
  // One point, or points all in one column: no slope to speak of.
  if (m < 2 || denominator == 0) return fit;
  fit.Slope = (sumXY - fit.MeanY * sumX) / denominator;
  fit.Valid = true;
  return fit;
}

TrendLine MakeTrendLine(const std::vector<int>& rows, int newestX, int step) {
  TrendLine line;
  const int m = static_cast<int>(rows.size());
  if (m == 0) return line;
  std::vector<int> xs(rows.size());
  // The points lie one step left of where their prices are drawn.
  for (int i = 0; i < m; ++i) xs[i] = newestX - step * m + step * i;
  line.Fit = FitLine(xs, rows);
  const PlotAreaRecord& a = ChartPlotArea();
  line.StartX = std::clamp(xs[0], a.PlotLeft, a.PlotRight);
  // The start is the oldest price's own row, not the fitted value; only the end, extended to
  // newestX, comes from the fit.
  line.StartY = std::clamp(rows[0], a.PlotTop, a.PlotBottom);
  line.EndX = std::clamp(newestX, a.PlotLeft, a.PlotRight);
  const double end = std::round((newestX - line.Fit.MeanX) * line.Fit.Slope + line.Fit.MeanY);
  line.EndY = static_cast<int>(std::clamp(end, static_cast<double>(a.PlotTop),
                                          static_cast<double>(a.PlotBottom)));
  // Rows grow downwards; the rise is counted upwards.
  if (line.EndX != line.StartX)
    line.Rise = static_cast<double>(line.StartY - line.EndY) / (line.EndX - line.StartX);
  return line;
}

void RegressionLine(LineChartState& state) {
  ChartState& chart = state.Chart;
  const int n = chart.Settings.TrendPoints;
  const PriceSeries& active = state.Series1Active ? state.Series1 : state.Series2;
  PriceSeries copy;
  Float48 low, high;
  const int m = n == 0 ? 0 : MovingAverageSeries(1, n, active, copy, low, high);
  if (m <= 0) {
    ShowChartMessage("Speicher reicht nicht aus,", "Trendberechnung abgebrochen !", true);
    return;
  }
  if (m < n || m < 2) {
    // A single point has no slope either.
    ShowChartMessage("Nicht genügend Daten vorhanden,"_cp, "Trendberechnung abgebrochen !", true);
    return;
  }
  std::vector<int> rows;
  rows.reserve(static_cast<std::size_t>(m));
  // Walking from Tail by Prev gives the oldest first, the order MakeTrendLine expects.
  for (const PriceNode* p = copy.Tail; p; p = p->Prev) rows.push_back(DM2Pixel(chart, p->Kurs.ToDouble()));
  FreePriceList(copy);

  const TrendLine line = MakeTrendLine(rows, state.XStart, ChartStep(chart));
  {
    PointerVisibility pointer;
    const SeriesStyleEntry style = SeriesStyles()[chart.Scale.CurrentSlot % kSeriesSlots];
    SetColor(style.Colour);
    SetLineStyle(kUserBitLn, style.Pattern, chart.Settings.ChartLineWidth);
    Line(line.StartX, line.StartY, line.EndX, line.EndY);
  }
  ShowChartMessage(Cat("Steigung : ", FormatReal(line.Rise, 2, 3)), " ", true);
  (state.Series1Active ? state.Slope1 : state.Slope2) = FormatReal(line.Rise, 1, 4);
  state.DrawnRegression |= ActiveSeriesBit(state);
}

}  // namespace zov
