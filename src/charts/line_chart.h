// The line chart (menu command 201): a title's daily, weekly or monthly
// prices drawn as a line on the graphics screen, with studies added by
// function keys or clicks on the key bar: moving averages of 38, 100, 200
// and N days, the trend line, the learned curve, a second title with its
// own scale, the legend, the price at the mouse, the hardcopy, the chart
// parameters and stepping through the titles.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "store/lists.h"

namespace zov {

// Oldest and newest date (DateKeys) of a drawn series; empty when open.
struct DateRange {
  std::string Oldest;
  std::string Newest;
};

struct ChartState;

struct LineChartState {
  // The chart the line chart draws into, owned by the dialog.
  explicit LineChartState(ChartState& chart) : Chart(chart) {}
  ChartState& Chart;
  TitleNode* Title = nullptr;
  PriceSeries Series1;  // the title
  PriceSeries Series2;  // the second title, while OverlayPresent
  int Count1 = 0, Count2 = 0;
  double Min1 = 0, Max1 = 0, Min2 = 0, Max2 = 0;
  std::string Name1, Name2, ActiveName;  // DosNames of the price files
  DateRange Dates1, Dates2, ActiveDates;
  int NewestX1 = 0, NewestX2 = 0;
  int XStart = 0;
  bool Series1Active = true;
  bool ShortKeyBar = true;
  bool OverlayPresent = false;
  bool Quit = false;
  // Series a study was drawn for: 1 series 1, 2 series 2, 3 both.
  std::uint8_t Drawn38 = 0, Drawn100 = 0, Drawn200 = 0, DrawnN = 0, DrawnRegression = 0,
               DrawnInterpolation = 0;
  std::string Slope1, Slope2;        // of the last trend line of each series
  std::string NetError1, NetError2;  // remaining error of the last learned curve
  std::string Title2Name;
  std::string DateLine;  // the chart's date range as shown under its title (CP437)
  std::uint8_t Scale1 = 0, Spacing1 = 0;  // settings series 1 was drawn with
  char Kind1 = 'T';
  int VisibleCount = 0;  // x positions of the plot area
  // A range asked for instead of the newest prices that fill the plot
  // area: its dates (either may be open) and at most RequestedCount
  // prices (0: as many as the plot area holds).
  DateRange Requested;
  int RequestedCount = 0;
  bool OutOfMemory = false;  // a load of prices ran out of memory
};

// The bit of the active series in the Drawn... fields.
inline std::uint8_t ActiveSeriesBit(const LineChartState& s) { return s.Series1Active ? 1 : 2; }

// The dialog of command 201.
void RunLineChart();

// Loads the newest VisibleCount prices of the chart's ChartPriceKind of
// a title up to dates.Newest (from dates.Oldest when set) and a scale
// range that also holds the moving averages of max(N, 200) and min(N, 38)
// days over the visible dates. dates become the dates loaded. Result:
// number of points; -1 no price of that kind in the range; -99 empty price
// file; -203 out of memory; other negative values: the negated error of
// opening the file.
int LoadSeriesWithRange(LineChartState& state, std::string_view dosName, PriceSeries& list,
                        double& min, double& max, DateRange& dates);

// One line of the legend: the slot of its line sample (-1: none) and its
// text.
struct LegendEntry {
  int Slot;
  std::string Text;
};
// The legend's lines for the studies drawn so far (empty: none drawn).
std::vector<LegendEntry> LegendEntries(const LineChartState& state);

// The ChartKey of a left click at (x, y) (0: no code).
int LineChartClickCode(const LineChartState& state, int x, int y);

// Pieces of the dialog, for the event loop and the tests.
void InitChartScreen(LineChartState& state);
int DrawSeries1(LineChartState& state);
void DrawLineChartKeyBar(const LineChartState& state);
void DispatchLineChartKey(LineChartState& state, int code);
void RunLineChartLoop(LineChartState& state);
// Draws `title` over series 1 with its own scale, as F2 does once the
// second title is chosen.
void AddOverlayTitle(LineChartState& state, TitleNode* title);

}  // namespace zov
