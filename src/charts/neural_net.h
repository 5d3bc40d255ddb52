// The learned curve of the line chart (F4): a feed-forward net with one
// input, three hidden units and one output is trained on four points (the
// means of four groups of recent prices) and then draws a smooth curve
// through the recent half of the chart. The net maps a scaled x position
// to a scaled pixel row.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

namespace zov {

struct LineChartState;
struct PriceNode;

struct InterpolationNetRecord {
  double Input = 0;                     // u
  std::array<double, 3> W1{}, B1{};     // input weights and hidden biases
  std::array<double, 3> Hidden{};       // hidden outputs
  std::array<double, 3> W2{};           // output weights
  double B2 = 0;                        // output bias
  double Output = 0;                    // y
  // Changes of the last update, for the momentum term.
  std::array<double, 3> DeltaW1{}, DeltaB1{}, DeltaW2{};
  double DeltaB2 = 0;
  double LearningRate = 3.3;            // eta
  std::int32_t Trials = 0;              // patterns presented since InitNet
  std::array<double, 4> X{}, T{};       // training inputs and targets
  std::mt19937 Random{1};               // draws the initial weights
};

// The logistic function with gain 2.
double NetSigmoid(double z);

// Seeds the net's generator of the initial weights: from the system time
// (hundredths of a second since midnight), or with a given seed.
void SeedNetRandom(InterpolationNetRecord& net);
void SeedNetRandom(InterpolationNetRecord& net, std::uint32_t seed);
// New random weights and biases in -1 .. 0.9998, changes cleared, trial
// counter 0, learning rate 3.3; the patterns and the generator stay.
// Draws the next numbers of the net's generator.
void InitNet(InterpolationNetRecord& net);
// n epochs over the four patterns (learning after every pattern); returns
// the summed absolute error over the patterns after them.
double Train(InterpolationNetRecord& net, int epochs);
// The net's output for input u.
double Evaluate(InterpolationNetRecord& net, double u);

// When a training that does not improve starts again: every 2000 trials
// since the last start the error is compared with a reference (the first
// time the error at trial 200, then the error of the previous check); the
// net starts again with new weights when the error has not fallen by more
// than 0.0001 since. A net caught on a plateau (its error stays at, say,
// 0.70 for ever) is thus started afresh instead of training without end.
inline constexpr std::int32_t kNetReferenceTrial = 200;
inline constexpr std::int32_t kNetRestartTrial = 2000;
bool NetNeedsRestart(double reference, double error);

// ---- The curve, computed apart from the drawing -------------------------

// The four points the net learns: group k (0 the newest) holds n div 8
// prices from the newest on; X[k] is the pixel column of its middle price,
// Mean[k] its mean price. Highest: the highest price of the four groups.
struct NetGroupPoints {
  std::array<double, 4> X{}, Mean{};
  double Highest = 0;
};
// False when the chart has too few points for a sensible curve (n <= 10,
// or a list shorter than n leaves a group short).
bool GroupNetPoints(const PriceNode* newest, int n, double xStart, int step, NetGroupPoints& points);

// How the net sees the chart: input u = A * x + B (0.9 at the newest
// group, 0.1 at the oldest), output (row - Top) / (Bottom - Top).
struct NetScaling {
  double A = 0, B = 0, Top = 0, Bottom = 0;
};
// The scaling for the groups' columns, their rows (targets) and the row of
// the highest price (Top lies 30 rows above it); stores the four patterns
// in the net.
NetScaling SetNetPatterns(InterpolationNetRecord& net, const std::array<double, 4>& x,
                          const std::array<double, 4>& rows, double highestRow, double bottom);

// Trains the net from new weights (InitNet) until its error is at
// most `limit`, starting again per NetNeedsRestart (the learning rate of a
// new start falls by 0.3 from the fourth restart on, not below 0.3). After
// every 100 trials (and after a restart) progress(trials, error) is asked
// whether to stop. Result: the last error (9 when no training was needed).
double TrainNetUntil(InterpolationNetRecord& net, double limit,
                     const std::function<bool(std::int32_t trials, double error)>& progress);

// The row of the learned curve at column x.
int NetCurveRow(InterpolationNetRecord& net, const NetScaling& scaling, double x);

struct CurveSegment {
  int X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
};
// The learned curve over the recent half of n points: segments from column
// xStart - step leftwards, step apart, each cut to the rows
// plotTop..plotBottom (a segment wholly above or below is left out and sets
// `outside`; one that only touches an edge does not).
std::vector<CurveSegment> NetCurve(InterpolationNetRecord& net, const NetScaling& scaling, double xStart, int step,
                                   int n, int plotTop, int plotBottom, bool& outside);

// The F4 handler: trains the net on the active series while the user
// watches (Esc or the right button stops it) and draws its curve in the
// style of CurrentSlot.
void Interpolate(LineChartState& state);

}  // namespace zov
