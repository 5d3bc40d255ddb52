#include "charts/regression.h"

#include <gtest/gtest.h>

#include <cmath>

#include "chart_fixture.h"
#include "charts/line_chart.h"
#include "base/cp437.h"
#include "platform/backends/scripted/headless.h"
#include "store/float48.h"

namespace zov {
namespace {

using chart_test::BuildDays;
using chart_test::ChartScreenTest;
using chart_test::UseDrawnSeries;

TEST(FitLineTest, HandComputedSeries) {
  struct Case {
    const char* name;
    std::vector<int> xs, ys;
    double meanX, meanY, slope;
    bool valid;
  };
  const Case cases[] = {
      {"exact line", {0, 1, 2, 3}, {1, 3, 5, 7}, 1.5, 4, 2, true},
      // Sxy = (-1)(-1) + 0 + (1)(2) = 3, Sxx = 2.
      {"scattered", {1, 2, 3}, {2, 2, 5}, 2, 3, 1.5, true},
      {"falling rows", {410, 415, 420}, {300, 299, 298}, 415, 299, -0.2, true},
      {"flat", {10, 20, 30, 40}, {7, 7, 7, 7}, 25, 7, 0, true},
      {"one point", {100}, {250}, 100, 250, 0, false},
      {"one column", {50, 50}, {10, 20}, 50, 15, 0, false},
      {"no point", {}, {}, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LineFit fit = FitLine(c.xs, c.ys);
    EXPECT_NEAR(fit.MeanX, c.meanX, 1e-12);
    EXPECT_NEAR(fit.MeanY, c.meanY, 1e-12);
    EXPECT_NEAR(fit.Slope, c.slope, 1e-12);
    EXPECT_EQ(fit.Valid, c.valid);
    EXPECT_TRUE(std::isfinite(fit.Slope));
  }
}

TEST(TrendLineTest, StartsAtTheOldestRowAndEndsAtTheFittedNewestX) {
  // 30 rows rising one pixel per point: the fit falls 0.2 rows per pixel.
  std::vector<int> rows;
  for (int i = 0; i < 30; ++i) rows.push_back(300 - i);
  const TrendLine line = MakeTrendLine(rows, 560, 5);
  EXPECT_NEAR(line.Fit.Slope, -0.2, 1e-12);
  EXPECT_EQ(line.StartX, 410);  // one step left of the oldest price
  EXPECT_EQ(line.StartY, 300);
  EXPECT_EQ(line.EndX, 560);
  EXPECT_EQ(line.EndY, 270);
  EXPECT_NEAR(line.Rise, 0.2, 1e-12);
}

TEST(TrendLineTest, LimitsToThePlotAreaAndANarrowLineHasNoRise) {
  // Starts left of the plot area and would end below it.
  const TrendLine low = MakeTrendLine({400, 430, 460}, 70, 5);
  EXPECT_EQ(low.StartX, 65);
  EXPECT_EQ(low.EndY, 444);
  // All points left of the plot area: both ends meet at its edge.
  const TrendLine narrow = MakeTrendLine({200, 210}, 65, 5);
  EXPECT_EQ(narrow.StartX, 65);
  EXPECT_EQ(narrow.EndX, 65);
  EXPECT_EQ(narrow.Rise, 0);
  // A flat series: a level line.
  const TrendLine flat = MakeTrendLine({250, 250, 250, 250}, 300, 5);
  EXPECT_EQ(flat.StartY, 250);
  EXPECT_EQ(flat.EndY, 250);
  EXPECT_EQ(flat.Rise, 0);
}

class RegressionLineTest : public ChartScreenTest {
 protected:
  // The series as the line chart has drawn it: n prices, newest at x 560.
  void UseSeries(int n, double (*price)(int)) { UseDrawnSeries(state_, n, price, 560, 7); }
  LineChartState state_{Chart};
};

TEST_F(RegressionLineTest, DrawsTheLineAndKeepsItsSlopeForTheLegend) {
  // 374 rows over 100 .. 474: one row per unit, so each day rises one row.
  SetPriceRange(Chart, 100, 474);
  Chart.Settings.TrendPoints = 30;
  UseSeries(40, [](int day) { return 200.0 + day; });
  headless::Enter();  // the slope box
  RegressionLine(state_);
  EXPECT_EQ(LastChartMessage().Line1, "Steigung : 0.200");
  EXPECT_EQ(state_.Slope1, "0.2000");
  EXPECT_EQ(state_.DrawnRegression, 1);
  // The line from (410, row of the oldest of the 30) to (560, its fit).
  const int oldestRow = DM2Pixel(Chart, 200 + 11), endRow = oldestRow - 30;
  EXPECT_EQ(GetPixel(410, oldestRow), SeriesStyles()[7].Colour);
  EXPECT_EQ(GetPixel(560, endRow), SeriesStyles()[7].Colour);
  EXPECT_EQ(GetPixel(485, oldestRow - 15), SeriesStyles()[7].Colour);

  // Again for the second series: the field keeps each bit once.
  headless::Enter();
  RegressionLine(state_);
  EXPECT_EQ(state_.DrawnRegression, 1);
  state_.Series1Active = false;
  headless::Enter();
  RegressionLine(state_);
  // (Series 2 is empty in this test: it reports the failed copy.)
  EXPECT_EQ(LastChartMessage().Line1, "Speicher reicht nicht aus,");
  EXPECT_EQ(state_.DrawnRegression, 1);
}

TEST_F(RegressionLineTest, TooFewPointsOrNoneDrawNothing) {
  SetPriceRange(Chart, 100, 474);
  struct Case {
    int points, trendPoints;
    const char* line1;
  };
  const Case cases[] = {
      {20, 30, "Nicht genügend Daten vorhanden,"},
      {20, 0, "Speicher reicht nicht aus,"},
      {1, 1, "Nicht genügend Daten vorhanden,"},  // one point has no slope
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.points);
    ClearDevice();
    UseSeries(c.points, [](int day) { return 200.0 + day; });
    Chart.Settings.TrendPoints = static_cast<std::uint16_t>(c.trendPoints);
    headless::Enter();
    RegressionLine(state_);
    EXPECT_EQ(LastChartMessage().Line1, Utf8ToCp437(c.line1));
    EXPECT_EQ(LastChartMessage().Line2, "Trendberechnung abgebrochen !");
    EXPECT_EQ(state_.DrawnRegression, 0);
    EXPECT_EQ(CountColour(SeriesStyles()[7].Colour, 0, 0, GetMaxX(), GetMaxY()), 0);
  }
}

TEST_F(RegressionLineTest, FlatSeriesGivesALevelLine) {
  SetPriceRange(Chart, 150, 150);  // spread around the one price
  Chart.Settings.TrendPoints = 5;
  UseSeries(8, [](int) { return 150.0; });
  headless::Enter();
  RegressionLine(state_);
  EXPECT_EQ(LastChartMessage().Line1, "Steigung : 0.000");
  EXPECT_EQ(state_.Slope1, "0.0000");
  const int row = DM2Pixel(Chart, 150);
  EXPECT_EQ(GetPixel(535, row), SeriesStyles()[7].Colour);
  EXPECT_EQ(GetPixel(560, row), SeriesStyles()[7].Colour);
}

}  // namespace
}  // namespace zov
