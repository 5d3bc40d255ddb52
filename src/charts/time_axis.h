// Month or year labels along the time axis of a chart, for pictures
// that leave the screen: the span shown chooses months (up to about three
// years) or years, and every k-th one is labelled so that no two labels
// touch.
#pragma once

#include <string>
#include <vector>

#include "store/lists.h"

namespace zov {

struct TimeAxisLabel {
  int X = 0;          // the x of the first price of the month or year
  std::string Text;   // "Mär 24" or "2024" (CP437)
};

// A place on the time axis and the DateKey of the price drawn there.
struct TimeAxisPoint {
  int X = 0;
  std::string DateKey;
};

// The labels of points given oldest first: a month or year is labelled at
// the first point that lies in it after a point of an earlier one.
std::vector<TimeAxisLabel> TimeAxisLabelsAt(const std::vector<TimeAxisPoint>& oldestFirst, int leftLimit,
                                            int rightLimit);

// The labels of a series drawn from its newest point at newestX, each
// older point step pixels to the left, count points; none left of
// leftLimit or running past rightLimit.
std::vector<TimeAxisLabel> TimeAxisLabels(const PriceNode* newest, int count, int newestX, int step,
                                          int leftLimit, int rightLimit);

// Draws them with a tick each between the plot area and the time axis.
void DrawTimeAxisLabels(const std::vector<TimeAxisLabel>& labels);

}  // namespace zov
