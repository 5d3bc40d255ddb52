#include "analysis/indicators.h"

#include <gtest/gtest.h>

#include "analysis_test_support.h"
#include "base/number_format.h"

namespace zov {
namespace {

using testing_support::MakeSeries;

TEST(PascalFormat, RealsAndIntegersAsTheRuntimeWritesThem) {
  struct Case {
    double v;
    int w, d;
    const char* text;
  } cases[] = {
      {25, 3, 0, " 25"},         {2.25, 5, 1, "  2.3"},     {-2.25, 0, 1, "-2.3"},
      {1234.567, 6, 2, "1234.57"}, {99.95, 5, 1, "100.0"},  {0.999, 0, 2, "1.00"},
      {-0.04, 5, 1, " -0.0"},    {0, 5, 1, "  0.0"},        {12.5, 6, 2, " 12.50"},
      {0.5, 3, 0, "  1"},        {1e6, 4, 1, "1000000.0"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatReal(c.v, c.w, c.d), c.text) << c.v << ":" << c.w << ":" << c.d;
  EXPECT_EQ(FormatInt(7, 3), "  7");
  EXPECT_EQ(FormatInt(-12, 2), "-12");
  EXPECT_EQ(FormatInt(1234, 2), "1234");
}

TEST(Trend, SlopeInPercentOfTheOldestPricePerDay) {
  struct Case {
    std::vector<double> newestFirst;
    int n;
    double slope;
    const char* word;
  } cases[] = {
      {{102, 101, 100}, 3, 1.0, " steigend "},
      {{98, 99, 100}, 3, -1.0, " fallend  "},
      {{50, 50, 50, 50}, 4, 0.0, "waagerecht"},
      // Only n prices take part, fewer when the series ends.
      {{102, 101, 100, 500, 7}, 3, 1.0, " steigend "},
      {{102, 101, 100}, 10, 1.0, " steigend "},
      // Around the limit of 0.16 percent per day.
      {{100.34, 100.17, 100}, 3, 0.17, " steigend "},
      {{100.30, 100.15, 100}, 3, 0.15, "waagerecht"},
      {{99.66, 99.83, 100}, 3, -0.17, " fallend  "},
      {{99.70, 99.85, 100}, 3, -0.15, "waagerecht"},
  };
  for (const Case& c : cases) {
    PriceSeries s = MakeSeries(c.newestFirst);
    TrendResult t = Trend(c.n, s.Head);
    EXPECT_NEAR(t.Slope, c.slope, 1e-6) << c.newestFirst[0];
    EXPECT_EQ(t.Word, c.word) << c.newestFirst[0];
  }
}

TEST(Trend, CodesForTooFewPointsNegativePricesAndABaseOfZero) {
  struct Case {
    std::vector<double> newestFirst;
    int n;
    double slope;
  } cases[] = {
      {{10, 11}, 5, kTrendTooShort},
      {{10, 11, 12, 13}, 2, kTrendTooShort},
      {{}, 5, kTrendTooShort},
      {{10, -1, 12}, 3, kTrendNegativePrice},
      {{10, 11, -12}, 3, kTrendNegativePrice},
      // The oldest point is the base: 0 gives no trend instead of a division by 0.
      {{40, 20, 0}, 3, kTrendTooShort},
  };
  for (const Case& c : cases) {
    PriceSeries s = MakeSeries(c.newestFirst);
    TrendResult t = Trend(c.n, s.Head);
    EXPECT_EQ(t.Slope, c.slope);
    EXPECT_EQ(t.Word, "");
  }
  // A negative price outside the window does not matter.
  PriceSeries s = MakeSeries({102, 101, 100, -5});
  EXPECT_EQ(Trend(3, s.Head).Word, " steigend ");
}

TEST(Rsi, AveragesGainsAndLossesOverTheirOwnCounts) {
  struct Case {
    std::vector<double> newestFirst;
    int n;
    double rsi;
  } cases[] = {
      {{14, 13, 12, 11, 10}, 4, 100.0},  // no falling step
      {{10, 11, 12, 13, 14}, 4, 0.0},    // no rising step
      {{10, 10, 10, 10}, 3, 0.0},        // flat: no gain against the tiny loss
      {{12, 10, 11, 10}, 3, 60.0},       // G = 3/2, L = 1/1
      {{12, 10, 11, 10}, 4, -1.0},       // five prices needed
      {{12, 10, 11, 10}, 2, 66.666667},  // G = 2/1, L = 1/1
  };
  for (const Case& c : cases) {
    PriceSeries s = MakeSeries(c.newestFirst);
    EXPECT_NEAR(Rsi(c.n, s.Head), c.rsi, 1e-6) << c.n << " " << c.newestFirst[0];
  }
  EXPECT_EQ(Rsi(3, nullptr), -1.0);
}

TEST(OverboughtIndex, PositionWithinTheRange) {
  struct Case {
    std::vector<double> newestFirst;
    int n;
    double value;
  } cases[] = {
      {{15, 10, 20, 12}, 4, 50.0},
      {{20, 10, 15}, 3, 0.0},
      {{10, 20, 15}, 3, 100.0},
      {{11, 20, 10, 0}, 3, 90.0},
      {{-5, -10, 0}, 3, 50.0},
      {{7, 7, 7}, 3, -2.0},
      {{7, 8}, 3, -1.0},
      {{7, 8}, 0, -1.0},
  };
  for (const Case& c : cases) {
    PriceSeries s = MakeSeries(c.newestFirst);
    EXPECT_NEAR(OverboughtIndex(c.n, s.Head), c.value, 1e-6) << c.newestFirst[0] << " n=" << c.n;
  }
}

TEST(FindCrossing, NewestDateWhereTheLinesCrossOrTouch) {
  struct Case {
    std::vector<double> a, b;
    int at;  // position of the crossing, -1 none
  } cases[] = {
      {{10, 12, 12}, {11, 11, 11}, 0},          // crossing at the newest date
      {{10, 10, 10, 10}, {12, 11, 9, 8}, 1},    // further back
      {{10, 10, 10}, {12, 10, 9}, 0},           // touching counts
      {{10, 10, 10}, {12, 11, 13}, -1},         // never
      {{10, 10, 10, 10}, {12, 11}, -1},         // the shorter line ends first
      {{10}, {9}, -1},
  };
  for (const Case& c : cases) {
    PriceSeries a = MakeSeries(c.a), b = MakeSeries(c.b);
    Crossing x = FindCrossing(a.Head, b.Head);
    if (c.at < 0) {
      EXPECT_FALSE(x.Found());
      continue;
    }
    const PriceNode* wantA = a.Head;
    const PriceNode* wantB = b.Head;
    for (int i = 0; i < c.at; ++i) wantA = wantA->Next, wantB = wantB->Next;
    EXPECT_EQ(x.A, wantA);
    EXPECT_EQ(x.B, wantB);
  }
}

TEST(Breakthrough, FirstDateBeyondTheThresholdFromTheCrossingOn) {
  struct Case {
    std::vector<double> b;  // line B newest first; line A is 100 throughout
    int result;
    double percent;
  } cases[] = {
      {{102.4, 101, 100}, 0, 2.4},    // just below 2.5 at the newest date
      {{102.6, 101, 100}, 2, 2.6},    // just above
      {{101, 102.6, 100}, 2, 2.6},    // the first date beyond counts, not the newest
      {{97.6, 99, 100}, 0, -2.4},
      {{97.4, 99, 100}, 1, -2.6},
  };
  for (const Case& c : cases) {
    PriceSeries b = MakeSeries(c.b);
    PriceSeries a = MakeSeries(std::vector<double>(c.b.size(), 100.0));
    BreakthroughResult r = Breakthrough(b.Tail, a.Tail, 2.5);
    EXPECT_EQ(r.Direction, c.result) << c.b[0];
    EXPECT_NEAR(r.Percent, c.percent, 1e-6) << c.b[0];
  }
  // Line A at 0 gives no percentage on that date.
  PriceSeries a = MakeSeries({0, 0});
  PriceSeries b = MakeSeries({5, 0});
  BreakthroughResult r = Breakthrough(b.Tail, a.Tail, 2.5);
  EXPECT_EQ(r.Direction, 0);
  EXPECT_EQ(r.Percent, 0.0);
}

}  // namespace
}  // namespace zov
