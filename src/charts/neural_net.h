// The learned curve of the line chart (F4): a feed-forward net with one
// input, three hidden units and one output is trained on four points (the
// means of four groups of recent prices) and then draws a smooth curve
// through the recent half of the chart. The net maps a scaled x position
// to a scaled pixel row.
#pragma once

#include <array>
#include <cstdint>

namespace zov {

struct LineChartState;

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
};
extern InterpolationNetRecord InterpolationNet;

// The logistic function with gain 2.
double NetSigmoid(double z);

// Seeds the generator of the initial weights: from the system time
// (hundredths of a second since midnight), or with a given seed.
void SeedNetRandom();
void SeedNetRandom(std::uint32_t seed);
// New random weights and biases in -1 .. 0.9998, changes cleared, trial
// counter 0, learning rate 3.3. Draws the next numbers of the generator.
void InitNet();
// n epochs over the four patterns (learning after every pattern); returns
// the summed absolute error over the patterns after them.
double Train(int epochs);
// The net's output for input u.
double Evaluate(double u);

// When a training that does not improve starts again: every 2000 trials
// since the last start the error is compared with a reference (the first
// time the error at trial 200, then the error of the previous check); the
// net starts again with new weights when the error has not fallen by more
// than 0.0001 since. A net caught on a plateau (its error stays at, say,
// 0.70 for ever) is thus started afresh instead of training without end.
inline constexpr std::int32_t kNetReferenceTrial = 200;
inline constexpr std::int32_t kNetRestartTrial = 2000;
bool NetNeedsRestart(double reference, double error);

// The F4 handler: trains the net on the active series while the user
// watches (Esc or the right button stops it) and draws its curve in the
// style of CurrentSlot.
void Interpolate(LineChartState& state);

}  // namespace zov
