#include "charts/neural_net.h"

#include <gtest/gtest.h>

#include <cmath>

#include "chart_fixture.h"
#include "charts/line_chart.h"
#include "charts/test_hooks.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/headless.h"
#include "store/float48.h"

namespace zov {
namespace {

using chart_test::BuildDays;
using chart_test::ChartScreenTest;
using chart_test::UseDrawnSeries;

bool NetFinite() {
  const InterpolationNetRecord& n = InterpolationNet;
  bool ok = std::isfinite(n.B2) && std::isfinite(n.DeltaB2) && std::isfinite(n.Output);
  for (int j = 0; j < 3; ++j)
    ok = ok && std::isfinite(n.W1[j]) && std::isfinite(n.B1[j]) && std::isfinite(n.W2[j]) &&
         std::isfinite(n.DeltaW1[j]) && std::isfinite(n.DeltaB1[j]) && std::isfinite(n.DeltaW2[j]);
  return ok;
}

void SetPatterns(std::array<double, 4> x, std::array<double, 4> t) {
  InterpolationNet.X = x;
  InterpolationNet.T = t;
}

TEST(NeuralNetTest, SigmoidHasGainTwo) {
  EXPECT_DOUBLE_EQ(NetSigmoid(0), 0.5);
  EXPECT_NEAR(NetSigmoid(1), 1 / (1 + std::exp(-2.0)), 1e-15);
  EXPECT_NEAR(NetSigmoid(-3) + NetSigmoid(3), 1, 1e-15);
  EXPECT_EQ(NetSigmoid(-1000), 0);  // saturates without overflow trouble
  EXPECT_EQ(NetSigmoid(1000), 1);
}

TEST(NeuralNetTest, InitialWeightsComeFromTheSeedInTheirRange) {
  SetPatterns({0.9, 0.63, 0.37, 0.1}, {0.3, 0.35, 0.45, 0.5});
  SeedNetRandom(4711);
  InitNet();
  const InterpolationNetRecord first = InterpolationNet;
  EXPECT_EQ(first.Trials, 0);
  EXPECT_EQ(first.LearningRate, 3.3);
  EXPECT_EQ(first.X[1], 0.63);  // the patterns stay
  for (int j = 0; j < 3; ++j)
    for (double w : {first.W1[j], first.B1[j], first.W2[j]}) {
      EXPECT_GE(w, -1.0);
      EXPECT_LE(w, 0.9998);
    }
  // A restart draws new weights; the same seed gives the same start again.
  InitNet();
  EXPECT_NE(InterpolationNet.W1, first.W1);
  SeedNetRandom(4711);
  InitNet();
  EXPECT_EQ(InterpolationNet.W1, first.W1);
  EXPECT_EQ(InterpolationNet.B2, first.B2);

  // Seeded from the clock: a fixed clock gives a fixed start.
  SetTodayOverride(1994, 6, 30);
  SeedNetRandom();
  InitNet();
  const auto fromClock = InterpolationNet.W2;
  SeedNetRandom();
  InitNet();
  EXPECT_EQ(InterpolationNet.W2, fromClock);
  ClearTodayOverride();
}

TEST(NeuralNetTest, TrainingOnFourPointsConvergesAndStaysFinite) {
  // Four group means of a gently falling chart, as Interpolate scales them.
  SetPatterns({0.9, 0.6333, 0.3667, 0.1}, {0.42, 0.40, 0.45, 0.52});
  SeedNetRandom(12345);
  InitNet();
  double error = 9.0;
  int steps = 0;
  for (; steps < 5000 && error > 0.01; ++steps) {
    error = Train(10);
    ASSERT_TRUE(NetFinite()) << steps;
  }
  EXPECT_LE(error, 0.01) << "after " << steps << " steps";
  EXPECT_EQ(InterpolationNet.Trials, steps * 40);
  EXPECT_LE(InterpolationNet.LearningRate, 0.9);  // lowered near the goal
  for (int k = 0; k < 4; ++k)
    EXPECT_NEAR(Evaluate(InterpolationNet.X[k]), InterpolationNet.T[k], 0.01);
  // Between the points the curve stays between the targets' extremes (no
  // wild swing for such a gentle series).
  for (double u = 0.1; u <= 0.9; u += 0.05) {
    EXPECT_GT(Evaluate(u), 0.3);
    EXPECT_LT(Evaluate(u), 0.6);
  }
}

TEST(NeuralNetTest, UnreachableTargetsKeepTheNetFinite) {
  // Targets at the sigmoid's limits and beyond can never be met.
  SetPatterns({0.9, 0.6333, 0.3667, 0.1}, {1.5, -0.5, 1.0, 0.0});
  SeedNetRandom(7);
  InitNet();
  for (int i = 0; i < 500; ++i) {
    const double error = Train(10);
    ASSERT_TRUE(std::isfinite(error));
    ASSERT_TRUE(NetFinite()) << i;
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
  void UseSeries(int n, double (*price)(int)) { UseDrawnSeries(state_, n, price, PlotArea.PlotLeft + 5 * (n - 1), 8); }
  static int InPlotArea(int colour) { return CountColour(colour, 66, 71, 568, 443); }
  static void SetLimit(double limit) { EncodeFloat48(limit, ChartSettings.NetErrorLimit); }
  void TearDown() override {
    FixNetSeed(-1);
    ChartScreenTest::TearDown();
  }
  LineChartState state_;
};

double Gentle(int day) { return 100 + 20 * std::sin(day / 30.0); }

TEST_F(InterpolateTest, UntrainedNetDrawsItsCurveOverTheRecentHalf) {
  FixNetSeed(1);  // a start whose curve lies in the plot area
  SetPriceRange(70, 130);
  UseSeries(100, Gentle);
  SetLimit(9.0);  // no training at all
  Interpolate(state_);
  const int colour = SeriesStyle[8].Colour;
  // 12 prices per group: the marks 6, 18, 30 and 42 steps left of x 560.
  for (int k = 0; k < 4; ++k)
    EXPECT_GT(CountColour(colour, 560 - 5 * (12 * k + 6) - 4, 70, 560 - 5 * (12 * k + 6) + 4, 444), 0) << k;
  EXPECT_EQ(state_.NetError1, "9.0000");
  EXPECT_EQ(state_.DrawnInterpolation, 1);
  EXPECT_FALSE(ChartMessageShown());
  // The curve lies between x 555 - 49 steps and 555, nowhere else.
  EXPECT_EQ(CountColour(colour, 0, 0, 555 - 5 * 49 - 6, MaxY), 0);
  EXPECT_EQ(CountColour(colour, 561, 0, MaxX, MaxY), 0);
}

TEST_F(InterpolateTest, CurveOutsideThePlotAreaIsReported) {
  // At 12:00:00.00 the net starts with its output near 1: rows below the
  // plot area.
  headless::SetTodayForTests(1994, 6, 30);
  SetPriceRange(70, 130);
  UseSeries(100, Gentle);
  SetLimit(9.0);
  headless::Enter();
  Interpolate(state_);
  EXPECT_EQ(LastChartMessage().Line1, "Netz konnte Punkte nicht lernen");
  EXPECT_EQ(state_.DrawnInterpolation, 1);
  EXPECT_EQ(CountColour(SeriesStyle[8].Colour, 66, 445, 600, 479), 0);
}

TEST_F(InterpolateTest, EscStopsTheTrainingAtTheNextProgressLine) {
  headless::SetTodayForTests(1994, 6, 30);
  SetPriceRange(70, 130);
  UseSeries(100, Gentle);
  SetLimit(0.0);  // never reached
  headless::Esc();
  Interpolate(state_);
  EXPECT_EQ(InterpolationNet.Trials, 200);
  EXPECT_NE(state_.NetError1, "9.0000");
  EXPECT_EQ(state_.DrawnInterpolation, 1);
  EXPECT_TRUE(headless::ScriptEmpty());
}

TEST_F(InterpolateTest, RightButtonStopsTheTrainingToo) {
  headless::SetTodayForTests(1994, 6, 30);
  SetPriceRange(70, 130);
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
  SetPriceRange(70, 130);
  UseSeries(10, Gentle);
  headless::Enter();
  Interpolate(state_);
  EXPECT_EQ(LastChartMessage().Line1, "Nicht genügend Punkte für"_cp);
  EXPECT_EQ(state_.DrawnInterpolation, 0);
  // A count larger than the list (no group can be filled) is refused too
  // instead of reading past the list.
  ScaleState.PointCount = 200;
  headless::Enter();
  Interpolate(state_);
  EXPECT_EQ(LastChartMessage().Line2, "sinnvolle Interpolation !");
  EXPECT_EQ(state_.DrawnInterpolation, 0);
}

TEST_F(InterpolateTest, TrainingReachesAModestGoal) {
  FixNetSeed(7);
  SetPriceRange(70, 130);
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
  SetPriceRange(80, 300);
  UseSeries(100, WithOutlier);
  SetLimit(0.01);
  for (int k = 0; k < 300; ++k) headless::Key('x');
  headless::Esc();
  Interpolate(state_);
  EXPECT_LE(std::stod(state_.NetError1), 0.01);
  EXPECT_GT(headless::ScriptLeft(), 0u);  // the goal came before the Esc
  EXPECT_GT(InPlotArea(SeriesStyle[8].Colour), 200);
  EXPECT_EQ(state_.DrawnInterpolation, 1);
}

TEST_F(InterpolateTest, CurveLeavingThePlotAreaIsDrawnWhereItIsInside) {
  // With this start the curve runs outside the plot area from the newest
  // point on and enters it only at its left end (x 308 to 323).
  FixNetSeed(49);
  SetPriceRange(70, 130);
  UseSeries(100, Gentle);
  SetLimit(9.0);
  headless::Enter();
  Interpolate(state_);
  EXPECT_TRUE(headless::ScriptEmpty());
  EXPECT_EQ(LastChartMessage().Line1, "Netz konnte Punkte nicht lernen");
  const int colour = SeriesStyle[8].Colour;
  EXPECT_GT(CountColour(colour, 300, 71, 330, 443), 10);  // no group mark here
  EXPECT_EQ(CountColour(colour, 0, 445, MaxX, MaxY), 0);  // nothing below the plot
  EXPECT_EQ(CountColour(colour, 0, 0, MaxX, 69), 0);
  EXPECT_EQ(state_.DrawnInterpolation, 1);
}

}  // namespace
}  // namespace zov
