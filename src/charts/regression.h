// The least-squares trend line of the line chart (F3): fitted in screen
// coordinates over the newest TrendPoints prices of the active series, so
// on a logarithmic scale it follows the logarithms of the prices.
#pragma once

#include <string>
#include <vector>

namespace zov {

struct LineChartState;

// A line fitted to points (x, y): the means of x and y and the slope of y
// over x. Valid is false when the slope has no value (fewer than two
// points, or all x equal); the slope is then 0, a level line through the
// mean.
struct LineFit {
  double MeanX = 0;
  double MeanY = 0;
  double Slope = 0;
  bool Valid = false;
};
LineFit FitLine(const std::vector<int>& xs, const std::vector<int>& ys);

// The trend line as the chart draws it: from (StartX, StartY), the row of
// the oldest fitted price, to (EndX, EndY), the fitted row at the newest
// point's x; both limited to the plot area. Rise: the slope of the drawn
// line in pixels per pixel, positive when it rises to the right (0 when
// the limiting left no width).
struct TrendLine {
  int StartX = 0, StartY = 0, EndX = 0, EndY = 0;
  double Rise = 0;
  LineFit Fit;
};
// rows: pixel rows of the prices, oldest first; newestX: the x of the
// newest drawn point; step: pixels between points.
TrendLine MakeTrendLine(const std::vector<int>& rows, int newestX, int step);

// The F3 handler: draws the line in the style of CurrentSlot, shows the
// slope and keeps it for the legend.
void RegressionLine(LineChartState& state);

}  // namespace zov
