// The indicators of the analysis report, computed on price series (newest
// first) in Float48 arithmetic: every intermediate result is rounded to
// the six-byte real, so thresholds fall as they do in the stored data.
#pragma once

#include <string>

#include "store/lists.h"

namespace zov {

inline constexpr double kTrendNegativePrice = -998.0;
inline constexpr double kTrendTooShort = -999.0;

struct TrendResult {
  double Slope = kTrendTooShort;
  // " steigend ", "waagerecht" or " fallend  "; empty when the slope is
  // one of the codes above.
  std::string Word;
};

// Least-squares slope, in percent of the oldest price per trading day,
// over up to n prices from p towards older prices. -998 when a price after
// p is negative; -999 when fewer than three prices take part or the oldest
// price is 0 (a trend relative to 0 has no meaning).
TrendResult Trend(int n, const PriceNode* p);

// Relative strength index over the n changes from p towards older prices;
// -1 when fewer than n + 1 prices are available.
double Rsi(int n, const PriceNode* p);

// Where p's price stands in the range of p and its n - 1 older prices:
// 0 at the high, 100 at the low. -1 when fewer than n prices exist (or
// n < 1), -2 when all of them are equal.
double OverboughtIndex(int n, const PriceNode* p);

struct Crossing {
  const PriceNode* A = nullptr;  // node of line A at the newest crossing
  const PriceNode* B = nullptr;
  bool Found() const { return A != nullptr; }
};

// The newest date at which two lines (newest first, aligned by position)
// cross or touch; none when they do not.
Crossing FindCrossing(const PriceNode* a, const PriceNode* b);

struct BreakthroughResult {
  int Direction = 0;     // 0 none, 1 downwards, 2 upwards
  double Percent = 0.0;  // the last percentage computed
};

// From the crossing towards newer dates: the first date at which line B
// stands at least `threshold` percent away from line A. A date at which
// line A is 0 has no percentage (0) and never counts.
BreakthroughResult Breakthrough(const PriceNode* b, const PriceNode* a, double threshold);

}  // namespace zov
