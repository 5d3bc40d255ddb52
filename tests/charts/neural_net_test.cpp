#include "charts/neural_net.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "chart_fixture.h"
#include "charts/line_chart.h"
#include "charts/test_hooks.h"
#include "platform/machine/clock.h"
#include "platform/machine/console.h"
#include "base/cp437.h"
#include "platform/backends/scripted/headless.h"
#include "store/float48.h"
#include "store/lists.h"

namespace zov {
namespace {

using chart_test::BuildDays;
using chart_test::ChartScreenTest;
using chart_test::UseDrawnSeries;

bool NetFinite(const InterpolationNetRecord& n) {
  bool ok = std::isfinite(n.B2) && std::isfinite(n.DeltaB2) && std::isfinite(n.Output);
  for (int j = 0; j < 3; ++j)
    ok = ok && std::isfinite(n.W1[j]) && std::isfinite(n.B1[j]) && std::isfinite(n.W2[j]) &&
         std::isfinite(n.DeltaW1[j]) && std::isfinite(n.DeltaB1[j]) && std::isfinite(n.DeltaW2[j]);
  return ok;
}

void SetPatterns(InterpolationNetRecord& net, std::array<double, 4> x, std::array<double, 4> t) {
  net.X = x;
  net.T = t;
}

TEST(NeuralNetTest, SigmoidHasGainTwo) {
  EXPECT_DOUBLE_EQ(NetSigmoid(0), 0.5);
  EXPECT_NEAR(NetSigmoid(1), 1 / (1 + std::exp(-2.0)), 1e-15);
  EXPECT_NEAR(NetSigmoid(-3) + NetSigmoid(3), 1, 1e-15);
  EXPECT_EQ(NetSigmoid(-1000), 0);  // saturates without overflow trouble
  EXPECT_EQ(NetSigmoid(1000), 1);
}

TEST(NeuralNetTest, InitialWeightsComeFromTheSeedInTheirRange) {
  InterpolationNetRecord net;
  SetPatterns(net, {0.9, 0.63, 0.37, 0.1}, {0.3, 0.35, 0.45, 0.5});
  SeedNetRandom(net, 4711);
  InitNet(net);
  const InterpolationNetRecord first = net;
  EXPECT_EQ(first.Trials, 0);
  EXPECT_EQ(first.LearningRate, 3.3);
  EXPECT_EQ(first.X[1], 0.63);  // the patterns stay
  for (int j = 0; j < 3; ++j)
    for (double w : {first.W1[j], first.B1[j], first.W2[j]}) {
      EXPECT_GE(w, -1.0);
      EXPECT_LE(w, 0.9998);
    }
  // A restart draws new weights; the same seed gives the same start again.
  InitNet(net);
  EXPECT_NE(net.W1, first.W1);
  SeedNetRandom(net, 4711);
  InitNet(net);
  EXPECT_EQ(net.W1, first.W1);
  EXPECT_EQ(net.B2, first.B2);

  // Seeded from the clock: a fixed clock gives a fixed start.
  SetTodayOverride(1994, 6, 30);
  SeedNetRandom(net);
  InitNet(net);
  const auto fromClock = net.W2;
  SeedNetRandom(net);
  InitNet(net);
  EXPECT_EQ(net.W2, fromClock);
  ClearTodayOverride();
}

TEST(NeuralNetTest, TrainingOnFourPointsConvergesAndStaysFinite) {
  InterpolationNetRecord net;
  // Four group means of a gently falling chart, as Interpolate scales them.
  SetPatterns(net, {0.9, 0.6333, 0.3667, 0.1}, {0.42, 0.40, 0.45, 0.52});
  SeedNetRandom(net, 12345);
  InitNet(net);
  double error = 9.0;
  int steps = 0;
  for (; steps < 5000 && error > 0.01; ++steps) {
    error = Train(net, 10);
    ASSERT_TRUE(NetFinite(net)) << steps;
  }
  EXPECT_LE(error, 0.01) << "after " << steps << " steps";
  EXPECT_EQ(net.Trials, steps * 40);
  EXPECT_LE(net.LearningRate, 0.9);  // lowered near the goal
  for (int k = 0; k < 4; ++k)
    EXPECT_NEAR(Evaluate(net, net.X[k]), net.T[k], 0.01);
  // Between the points the curve stays between the targets' extremes (no
  // wild swing for such a gentle series).
  for (double u = 0.1; u <= 0.9; u += 0.05) {
    EXPECT_GT(Evaluate(net, u), 0.3);
    EXPECT_LT(Evaluate(net, u), 0.6);
  }
}

TEST(NeuralNetTest, UnreachableTargetsKeepTheNetFinite) {
  InterpolationNetRecord net;
  // Targets at the sigmoid's limits and beyond can never be met.
  SetPatterns(net, {0.9, 0.6333, 0.3667, 0.1}, {1.5, -0.5, 1.0, 0.0});
  SeedNetRandom(net, 7);
  InitNet(net);
  for (int i = 0; i < 500; ++i) {
    const double error = Train(net, 10);
    ASSERT_TRUE(std::isfinite(error));
    ASSERT_TRUE(NetFinite(net)) << i;
  }
}

TEST(NeuralNetTest, RestartWhenTheErrorDidNotFall) {
  struct Case {
    double reference, error;
    bool restart;
  } cases[] = {
      {2.0, 2.0, true},   {2.0, 1.99995, true}, {2.0, 1.9, false},   {0.9, 0.95, true},
      {1.0, 1.0, true},   {1.2, 1.3, true},     {0.7039, 0.7039, true}, {0.7, 0.6, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(NetNeedsRestart(c.reference, c.error), c.restart) << c.reference << " " << c.error;
}

class InterpolateTest : public ChartScreenTest {
 protected:
  void UseSeries(int n, double (*price)(int)) { UseDrawnSeries(state_, n, price, ChartPlotArea().PlotLeft + 5 * (n - 1), 8); }
  static int InPlotArea(int colour) { return CountColour(colour, 66, 71, 568, 443); }
  void SetLimit(double limit) { (void)EncodeFloat48(limit, Chart.Settings.NetErrorLimit); }
  void TearDown() override {
    FixNetSeed(-1);
    ChartScreenTest::TearDown();
  }
  LineChartState state_{Chart};
};

double Gentle(int day) { return 100 + 20 * std::sin(day / 30.0); }

TEST_F(InterpolateTest, UntrainedNetDrawsItsCurveOverTheRecentHalf) {
  FixNetSeed(1);  // a start whose curve lies in the plot area
  SetPriceRange(Chart, 70, 130);
  UseSeries(100, Gentle);
  SetLimit(9.0);  // no training at all
  Interpolate(state_);
  const int colour = SeriesStyles()[8].Colour;
  // 12 prices per group: the marks 6, 18, 30 and 42 steps left of x 560.
  for (int k = 0; k < 4; ++k)
    EXPECT_GT(CountColour(colour, 560 - 5 * (12 * k + 6) - 4, 70, 560 - 5 * (12 * k + 6) + 4, 444), 0) << k;
  EXPECT_EQ(state_.NetError1, "9.0000");
  EXPECT_EQ(state_.DrawnInterpolation, 1);
  EXPECT_FALSE(ChartMessageShown());
  // The curve lies between x 555 - 49 steps and 555, nowhere else.
  EXPECT_EQ(CountColour(colour, 0, 0, 555 - 5 * 49 - 6, GetMaxY()), 0);
  EXPECT_EQ(CountColour(colour, 561, 0, GetMaxX(), GetMaxY()), 0);
}

TEST_F(InterpolateTest, CurveOutsideThePlotAreaIsReported) {
  // At 12:00:00.00 the net starts with its output near 1: rows below the
  // plot area.
  headless::SetTodayForTests(1994, 6, 30);
  SetPriceRange(Chart, 70, 130);
  UseSeries(100, Gentle);
  SetLimit(9.0);
  headless::Enter();
  Interpolate(state_);
  EXPECT_EQ(LastChartMessage().Line1, "Netz konnte Punkte nicht lernen");
  EXPECT_EQ(state_.DrawnInterpolation, 1);
  EXPECT_EQ(CountColour(SeriesStyles()[8].Colour, 66, 445, 600, 479), 0);
}

TEST_F(InterpolateTest, EscStopsTheTrainingAtTheNextProgressLine) {
  headless::SetTodayForTests(1994, 6, 30);
  SetPriceRange(Chart, 70, 130);
  UseSeries(100, Gentle);
  SetLimit(0.0);  // never reached
  headless::Esc();
  Interpolate(state_);
  EXPECT_EQ(Chart.Net.Trials, 200);
  EXPECT_NE(state_.NetError1, "9.0000");
  EXPECT_EQ(state_.DrawnInterpolation, 1);
  EXPECT_TRUE(headless::ScriptEmpty());
}

TEST_F(InterpolateTest, RightButtonStopsTheTrainingToo) {
  headless::SetTodayForTests(1994, 6, 30);
  SetPriceRange(Chart, 70, 130);
  UseSeries(60, Gentle);
  SetLimit(0.0);
  headless::Click(300, 300, 1);
  state_.Series1Active = false;  // the learned curve of the second series
  Interpolate(state_);
  EXPECT_EQ(state_.NetError1, "");
  EXPECT_FALSE(state_.NetError2.empty());
  EXPECT_EQ(state_.DrawnInterpolation, 2);
}

TEST_F(InterpolateTest, TenPointsAreTooFew) {
  SetPriceRange(Chart, 70, 130);
  UseSeries(10, Gentle);
  headless::Enter();
  Interpolate(state_);
  EXPECT_EQ(LastChartMessage().Line1, "Nicht genügend Punkte für"_cp);
  EXPECT_EQ(state_.DrawnInterpolation, 0);
  // A count larger than the list (no group can be filled) is refused too
  // instead of reading past the list.
  Chart.Scale.PointCount = 200;
  headless::Enter();
  Interpolate(state_);
  EXPECT_EQ(LastChartMessage().Line2, "sinnvolle Interpolation !");
  EXPECT_EQ(state_.DrawnInterpolation, 0);
}

TEST_F(InterpolateTest, TrainingReachesAModestGoal) {
  FixNetSeed(7);
  SetPriceRange(Chart, 70, 130);
  UseSeries(100, Gentle);
  SetLimit(0.02);
  Interpolate(state_);
  EXPECT_LE(std::stod(state_.NetError1), 0.02);
  EXPECT_EQ(state_.DrawnInterpolation, 1);
}

// One price far above the others (newest first: the outlier is 5 days old).
double WithOutlier(int day) { return day == 95 ? 300 : Gentle(day); }

TEST_F(InterpolateTest, NetOnAPlateauStartsAgainAndReachesItsGoal) {
  // With this start the net's error stays at one value for ever; each
  // progress line reads one of the keys, Esc would end the training after
  // 300 lines (60 000 trials).
  FixNetSeed(1);
  SetPriceRange(Chart, 80, 300);
  UseSeries(100, WithOutlier);
  SetLimit(0.01);
  for (int k = 0; k < 300; ++k) headless::Key('x');
  headless::Esc();
  Interpolate(state_);
  EXPECT_LE(std::stod(state_.NetError1), 0.01);
  EXPECT_GT(headless::ScriptLeft(), 0u);  // the goal came before the Esc
  // A progress line every 200 trials (ten passes of the four points), one
  // more at a restart: the last net counted at least the trials of a
  // restart fewer than the lines shown stand for, so it was started again.
  const std::size_t lines = 301 - headless::ScriptLeft();
  EXPECT_LE(Chart.Net.Trials + kNetRestartTrial, static_cast<std::int64_t>(lines) * 200)
      << lines << " progress lines, " << Chart.Net.Trials << " trials of the last net";
  EXPECT_GT(InPlotArea(SeriesStyles()[8].Colour), 200);
  EXPECT_EQ(state_.DrawnInterpolation, 1);
}

TEST_F(InterpolateTest, CurveLeavingThePlotAreaIsDrawnWhereItIsInside) {
  // With this start the curve runs outside the plot area from the newest
  // point on and enters it only at its left end (x 308 to 323).
  FixNetSeed(49);
  SetPriceRange(Chart, 70, 130);
  UseSeries(100, Gentle);
  SetLimit(9.0);
  headless::Enter();
  Interpolate(state_);
  EXPECT_TRUE(headless::ScriptEmpty());
  EXPECT_EQ(LastChartMessage().Line1, "Netz konnte Punkte nicht lernen");
  const int colour = SeriesStyles()[8].Colour;
  EXPECT_GT(CountColour(colour, 300, 71, 330, 443), 10);  // no group mark here
  EXPECT_EQ(CountColour(colour, 0, 445, GetMaxX(), GetMaxY()), 0);  // nothing below the plot
  EXPECT_EQ(CountColour(colour, 0, 0, GetMaxX(), 69), 0);
  EXPECT_EQ(state_.DrawnInterpolation, 1);
}


// ---- The curve's computation ------------------------------------------------

// A price list, newest first, of the given prices.
struct PriceChain {
  explicit PriceChain(std::vector<double> prices) : nodes(prices.size()) {
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      (void)EncodeFloat48(prices[i], nodes[i].Kurs);
      if (i + 1 < nodes.size()) nodes[i].Next = &nodes[i + 1];
    }
  }
  const PriceNode* Newest() const { return nodes.empty() ? nullptr : &nodes[0]; }
  std::vector<PriceNode> nodes;
};

std::vector<double> Rising(int count) {  // 1, 2, 3, ... from the newest on
  std::vector<double> v;
  for (int i = 1; i <= count; ++i) v.push_back(i);
  return v;
}

TEST(NetGroupsTest, FourGroupsOfAnEighthFromTheNewestPrice) {
  struct Case {
    int n, listed;
    bool ok;
    std::array<double, 4> x, mean;
    double highest;
  } cases[] = {
      // Groups of 5: the prices 1-5, 6-10, 11-15, 16-20; the older half
      // plays no part (the highest is 20, not 40).
      {40, 40, true, {490, 465, 440, 415}, {3, 8, 13, 18}, 20},
      {11, 11, true, {500, 495, 490, 485}, {1, 2, 3, 4}, 4},  // groups of one
      {10, 10, false, {}, {}, 0},                             // too few points
      {24, 12, true, {495, 480, 465, 450}, {2, 5, 8, 11}, 12},  // the groups fit in the list
      {80, 35, false, {}, {}, 0},                                // a list shorter than the groups
  };
  for (const Case& c : cases) {
    PriceChain chain(Rising(c.listed));
    NetGroupPoints p;
    ASSERT_EQ(GroupNetPoints(chain.Newest(), c.n, 500, 5, p), c.ok) << c.n;
    if (!c.ok) continue;
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(p.X[k], c.x[k]) << c.n << " group " << k;
      EXPECT_DOUBLE_EQ(p.Mean[k], c.mean[k]) << c.n << " group " << k;
    }
    EXPECT_EQ(p.Highest, c.highest) << c.n;
  }
}

TEST(NetTrainingTest, LimitAndStopRequestEndTheTraining) {
  InterpolationNetRecord net;
  SetPatterns(net, {0, 0, 0, 0}, {0, 0, 0, 0});
  SetNetPatterns(net, {500, 450, 400, 350}, {200, 190, 210, 230}, 150, 479);
  // The newest group is input 0.9, the oldest 0.1; rows map to 0..1 from
  // 30 rows above the highest price to the bottom.
  EXPECT_NEAR(net.X[0], 0.9, 1e-12);
  EXPECT_NEAR(net.X[3], 0.1, 1e-12);
  EXPECT_NEAR(net.T[0], (200.0 - 120) / (479 - 120), 1e-12);

  std::vector<std::int32_t> asked;
  SeedNetRandom(net, 3);
  // A limit the untrained net already meets: no training, no question.
  EXPECT_EQ(TrainNetUntil(net, 9.0, [&](std::int32_t t, double) { asked.push_back(t); return false; }), 9.0);
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(net.Trials, 0);

  // A stop at the first question: 200 trials (progress comes with every
  // hundredth trial, and a training step is ten epochs of four patterns).
  double shown = -1;
  const double error = TrainNetUntil(net, 0.0, [&](std::int32_t t, double e) {
    asked.push_back(t);
    shown = e;
    return true;
  });
  EXPECT_EQ(asked, std::vector<std::int32_t>{200});
  EXPECT_EQ(error, shown);
  EXPECT_EQ(net.Trials, 200);
}

TEST(NetTrainingTest, LearnedCurvePassesThroughTheFourMarks) {
  InterpolationNetRecord net;
  const std::array<double, 4> x = {555, 495, 435, 375}, rows = {260, 250, 270, 300};
  const NetScaling scaling = SetNetPatterns(net, x, rows, 240, 479);
  SeedNetRandom(net, 12345);
  std::int32_t lastTrials = 0;
  int questions = 0;
  const double error = TrainNetUntil(net, 0.004, [&](std::int32_t t, double) {
    ++questions;
    lastTrials = t;
    return false;
  });
  EXPECT_LE(error, 0.004);
  EXPECT_GT(questions, 0);
  EXPECT_EQ(lastTrials % 100, 0);
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(NetCurveRow(net, scaling, x[k]), rows[k], 2) << k;
}

TEST(NetTrainingTest, ANetThatDoesNotLearnStartsAgainAndSlowsDown) {
  InterpolationNetRecord net;
  // Targets beyond the sigmoid's range: the error soon stops falling.
  SetPatterns(net, {0.9, 0.6333, 0.3667, 0.1}, {1.5, -0.5, 1.5, -0.5});
  SeedNetRandom(net, 7);
  int restarts = 0;
  std::int32_t before = 0;
  std::vector<double> rates;
  int questions = 0;
  TrainNetUntil(net, 0.0, [&](std::int32_t t, double) {
    if (++questions > 1000) return true;  // no end in sight: the test fails below
    if (t < before) {  // a new start counts its trials from 0
      ++restarts;
      rates.push_back(net.LearningRate);
    }
    before = t;
    return restarts == 6;
  });
  ASSERT_EQ(restarts, 6);
  EXPECT_EQ(net.Trials, 0);
  // The first three new starts keep the rate, later ones lower it by 0.3.
  const std::vector<double> expected = {3.3, 3.3, 3.3, 3.0, 2.7, 2.4};
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(rates[i], expected[i], 1e-9) << i;
}

// A net whose output is the same everywhere (0.5 for bias 0), or one
// that rises with its input.
void FlatNet(InterpolationNetRecord& net, double bias) {
  net = InterpolationNetRecord{};
  net.B2 = bias;
}
void RisingNet(InterpolationNetRecord& net) {
  net = InterpolationNetRecord{};
  net.W1[0] = 10;
  net.B1[0] = -7;
  net.W2[0] = 1;
  net.B2 = -0.5;
}

TEST(NetCurveTest, CurveIsCutToThePlotArea) {
  InterpolationNetRecord net;
  // Input 0.1 at column 100, 0.9 at column 500; rows 0..100.
  NetScaling s;
  s.A = 0.8 / 400;
  s.B = 0.1 - s.A * 100;
  s.Top = 0;
  s.Bottom = 100;
  struct Case {
    const char* what;
    void (*net)(InterpolationNetRecord& net);
    int plotTop, plotBottom;
    std::size_t segments;
    bool outside;
  } cases[] = {
      {"inside", [](InterpolationNetRecord& n) { FlatNet(n, 0); }, 40, 60, 39, false},
      {"below the area", [](InterpolationNetRecord& n) { FlatNet(n, 0); }, 10, 49, 0, true},
      {"on the top edge", [](InterpolationNetRecord& n) { FlatNet(n, 0); }, 50, 80, 39, false},
      {"on the bottom edge", [](InterpolationNetRecord& n) { FlatNet(n, 0); }, 20, 50, 39, false},
  };
  for (const Case& c : cases) {
    c.net(net);
    bool outside = false;
    // 80 points: the recent half is 39 segments from column 505 leftwards.
    const std::vector<CurveSegment> curve = NetCurve(net, s, 510, 5, 80, c.plotTop, c.plotBottom, outside);
    EXPECT_EQ(curve.size(), c.segments) << c.what;
    EXPECT_EQ(outside, c.outside) << c.what;
    if (curve.empty()) continue;
    EXPECT_EQ(curve.front().X1, 505) << c.what;
    EXPECT_EQ(curve.back().X2, 510 - 5 * 40) << c.what;
    for (const CurveSegment& seg : curve) EXPECT_EQ(seg.Y1, 50) << c.what;
  }

  // A rising curve crosses the area: the part inside is drawn, every end
  // within the rows, an end that was cut lies on the edge, and the parts
  // that lay wholly outside are reported.
  RisingNet(net);
  const int first = NetCurveRow(net, s, 505), last = NetCurveRow(net, s, 310);
  ASSERT_GT(first, 60);
  ASSERT_LT(last, 40);
  bool outside = false;
  const std::vector<CurveSegment> curve = NetCurve(net, s, 510, 5, 80, 40, 60, outside);
  EXPECT_TRUE(outside);
  ASSERT_FALSE(curve.empty());
  EXPECT_LT(curve.size(), 39u);
  EXPECT_EQ(std::max(curve.front().Y1, curve.front().Y2), 60);
  EXPECT_EQ(std::min(curve.back().Y1, curve.back().Y2), 40);
  for (std::size_t i = 0; i < curve.size(); ++i) {
    const CurveSegment& seg = curve[i];
    EXPECT_GE(std::min(seg.Y1, seg.Y2), 40) << i;
    EXPECT_LE(std::max(seg.Y1, seg.Y2), 60) << i;
    EXPECT_LE(seg.X2, seg.X1) << i;
    if (i > 0) {
      EXPECT_EQ(seg.X1, curve[i - 1].X2) << i;  // one unbroken line inside
    }
  }
  // Only the newest point lies below the area: its segment is cut, and a
  // curve that merely leaves the area on one segment is no failure.
  const std::vector<CurveSegment> most = NetCurve(net, s, 510, 5, 80, last, first - 1, outside);
  EXPECT_FALSE(outside);
  ASSERT_EQ(most.size(), 39u);
  EXPECT_EQ(most.front().Y1, first - 1);
  EXPECT_LT(most.front().X1, 505);
  EXPECT_EQ(most.back().Y2, last);
}

}  // namespace
}  // namespace zov
