/*
 * Fits a small net with one input, three hidden units and one output to four mean prices by
 * per-pattern backpropagation with momentum, then draws its curve over the recent half of the line
 * chart. Interpolate runs the chain: GroupNetPoints averages four groups of prices, SetNetPatterns
 * maps their columns and rows into the net's 0..1 range, TrainNetUntil repeats Train with restarts
 * through InitNet, and NetCurve turns the net back into clipped pixel segments. All state lives in
 * the chart's InterpolationNetRecord, so patterns must be set before training and training must
 * come before NetCurve.
 */
#include "charts/neural_net.h"

#include <cmath>
#include <random>
#include <string>

#include "base/number_format.h"
#include "charts/chart_engine.h"
#include "charts/line_chart.h"
#include "charts/test_hooks.h"
#include "platform/machine/clock.h"
#include "platform/machine/console.h"
#include "base/cp437.h"
#include "platform/graphics/graphics.h"
#include "store/lists.h"
#include "ui/screen.h"

namespace zov {

namespace {

// -1 means no fixed seed; any value >= 0 given to FixNetSeed makes every later SeedNetRandom
// repeatable.
std::int64_t g_fixedSeed = -1;

constexpr double kMomentum = 0.9;
constexpr double kStartRate = 3.3;

// One weight or bias: v := v + (eta * G + momentum * previous change).
void Learn(double& value, double& change, double gradient, double rate) {
  // Example: rate 3.3, gradient 0.01, previous change 0.02 gives change 0.033 + 0.018 = 0.051.
  change = rate * gradient + kMomentum * change;
  value += change;
}

// Forward pass; the output.
double Forward(InterpolationNetRecord& net, double u) {
  // Train reads Hidden and Output right after this call to form its deltas, so the pass must store
  // them in the record.
  net.Input = u;
  double sum = net.B2;
  for (int j = 0; j < 3; ++j) {
    net.Hidden[j] = NetSigmoid(net.B1[j] + net.W1[j] * u);
    sum += net.W2[j] * net.Hidden[j];
  }
  net.Output = NetSigmoid(sum);
  return net.Output;
}

}  // namespace

// z = 0 gives 0.5; the result stays strictly between 0 and 1, the range of the targets.
double NetSigmoid(double z) { return 1.0 / (1.0 + std::exp(-2.0 * z)); }

void SeedNetRandom(InterpolationNetRecord& net, std::uint32_t seed) { net.Random.seed(seed); }

void FixNetSeed(std::int64_t seed) { g_fixedSeed = seed; }

void SeedNetRandom(InterpolationNetRecord& net) {
  if (g_fixedSeed >= 0) {
    SeedNetRandom(net, static_cast<std::uint32_t>(g_fixedSeed));
    return;
  }
  const SystemTime t = GetSystemTime();
  // Hundredths since midnight, e.g. 10:00:00.00 seeds 3,600,000.
  SeedNetRandom(net, static_cast<std::uint32_t>(((t.hour * 60 + t.minute) * 60 + t.second) * 100 + t.hundredths));
}

void InitNet(InterpolationNetRecord& net) {
  // Random() % 19999 is 0..19998, so a weight is (-10000..9998) / 10000, that is -1..0.9998.
  auto weight = [&net] { return (static_cast<double>(net.Random() % 19999) - 10000.0) / 10000.0; };
  // A default record clears deltas, outputs and Trials; copying back X, T and the generator keeps
  // the patterns and lets a restart draw new weights.
  InterpolationNetRecord fresh;
  fresh.X = net.X;
  fresh.T = net.T;
  fresh.Random = net.Random;
  net = fresh;
  for (int j = 0; j < 3; ++j) {
    net.W1[j] = weight();
    net.B1[j] = weight();
    net.W2[j] = weight();
  }
  net.B2 = weight();
  net.LearningRate = kStartRate;
}

double Train(InterpolationNetRecord& net, int epochs) {
  // Copied once, so a cap set at the end of this call only takes effect on the next call.
  const double rate = net.LearningRate;
  for (int e = 0; e < epochs; ++e) {
    for (int k = 0; k < 4; ++k) {
      ++net.Trials;
      const double u = net.X[k];
      const double y = Forward(net, u);
      // Output error times the slope y(1 - y) of the logistic.
      const double deltaOut = (net.T[k] - y) * y * (1 - y);
      // All hidden deltas are formed from the old W2 before any weight changes.
      std::array<double, 3> deltaHidden;
      for (int j = 0; j < 3; ++j)
        deltaHidden[j] = net.W2[j] * deltaOut * net.Hidden[j] * (1 - net.Hidden[j]);
      for (int j = 0; j < 3; ++j) {
        Learn(net.W1[j], net.DeltaW1[j], deltaHidden[j] * u, rate);
        Learn(net.B1[j], net.DeltaB1[j], deltaHidden[j], rate);
        Learn(net.W2[j], net.DeltaW2[j], deltaOut * net.Hidden[j], rate);
      }
      Learn(net.B2, net.DeltaB2, deltaOut, rate);
    }
  }
  // A fresh pass after the epochs; with outputs and targets in 0..1 the sum is at most 4.
  double error = 0;
  for (int k = 0; k < 4; ++k) error += std::fabs(net.T[k] - Forward(net, net.X[k]));
  // Caps the rate as the error nears its goal, e.g. error 0.003 caps it at 0.6, and then the
  // second test changes nothing.
  if (error < 0.004 && net.LearningRate > 0.6) net.LearningRate = 0.6;
  if (error < 0.01 && net.LearningRate > 0.9) net.LearningRate = 0.9;
  return error;
}

double Evaluate(InterpolationNetRecord& net, double u) { return Forward(net, u); }

// Example: reference 0.7000 and error 0.69995: 0.6999 <= 0.69995, so the net starts again.
bool NetNeedsRestart(double reference, double error) {
  return reference - 0.0001 <= error;
}

namespace {

bool RightButtonPressed() {
  // A held right button counts too, so holding it stops training at the next progress check.
  const MousePress p = TakeMousePress({.left = false, .right = MousePressRule::Right::PressOrHeld});
  return p.Pressed == MousePress::Button::Right;
}

// Cuts the segment (x1, y1)-(x2, y2) to the rows top..bottom; false when
// no part of it lies there.
bool ClipToRows(double& x1, double& y1, double& x2, double& y2, double top, double bottom) {
  // Both ends beyond the same edge: nothing visible. Because a cut end always lies on the other
  // side from the other end, y2 - y1 is never 0 in cut.
  if ((y1 < top && y2 < top) || (y1 > bottom && y2 > bottom)) return false;
  // Linear interpolation: (0,0)-(10,20) cut at row 5 gives x = 10 * 5 / 20 = 2.5.
  auto cut = [&](double& x, double& y, double edge) {
    x = x1 + (x2 - x1) * (edge - y1) / (y2 - y1);
    y = edge;
  };
  // Copies, so the second cut still uses the original first endpoint.
  double nx1 = x1, ny1 = y1, nx2 = x2, ny2 = y2;
  if (y1 < top) cut(nx1, ny1, top);
  else if (y1 > bottom) cut(nx1, ny1, bottom);
  if (y2 < top) cut(nx2, ny2, top);
  else if (y2 > bottom) cut(nx2, ny2, bottom);
  x1 = nx1;
  y1 = ny1;
  x2 = nx2;
  y2 = ny2;
  return true;
}

}  // namespace

bool GroupNetPoints(const PriceNode* newest, int n, double xStart, int step, NetGroupPoints& points) {
  // A list shorter than its count leaves a group empty, which is as good
  // as too few points.
  const int g = n / 8;
  points = NetGroupPoints{};
  // n = 11..15 gives groups of a single price.
  if (n <= 10) return false;
  const PriceNode* node = newest;
  // Example: n = 40 gives g = 5, so the four groups cover the newest 20 prices.
  for (int k = 0; k < 4; ++k) {
    double sum = 0;
    int have = 0;
    for (; have < g && node; ++have, node = node->Next) {
      const double price = node->Kurs.ToDouble();
      sum += price;
      if (price > points.Highest) points.Highest = price;
    }
    if (have < g || g == 0) return false;
    points.Mean[k] = sum / g;
    // Example: xStart 600, step 2, g 5, k 1: 600 - 2 * (5 + 2) = 586.
    points.X[k] = xStart - step * (k * g + g / 2);
  }
  return true;
}

NetScaling SetNetPatterns(InterpolationNetRecord& net, const std::array<double, 4>& x,
                          const std::array<double, 4>& rows, double highestRow, double bottom) {
  NetScaling s;
  // Needs x[0] != x[3], which holds when step > 0 and GroupNetPoints succeeded.
  s.A = 0.8 / (x[0] - x[3]);
  s.B = 0.1 - s.A * x[3];
  // Rows grow downwards, so the highest price has the smallest row; e.g. highest row 100, bottom
  // 479: Top 70, and row 200 becomes target 130 / 409 ≈ 0.318.
  s.Top = highestRow - 30;
  s.Bottom = bottom;
  for (int k = 0; k < 4; ++k) {
    net.X[k] = s.A * x[k] + s.B;
    net.T[k] = (rows[k] - s.Top) / (s.Bottom - s.Top);
  }
  return s;
}

double TrainNetUntil(InterpolationNetRecord& net, double limit,
                     const std::function<bool(std::int32_t, double)>& progress) {
  InitNet(net);
  // With limit >= 9 the loop never runs and 9 comes back untrained.
  double error = 9.0;
  int restarts = 0;
  double rate = kStartRate;
  double reference = 0;
  bool stop = false;
  while (error > limit && !stop) {
    error = Train(net, 10);
    // Train(net, 10) adds 40 trials, so Trials is a multiple of 100 only at 200, 400, ...: every
    // fifth call reaches the checks and progress.
    if (net.Trials % 100 != 0) continue;
    // Reference stays 0 until trial 200, which comes before the first check at 2000.
    if (net.Trials == kNetReferenceTrial) reference = error;
    if (net.Trials % kNetRestartTrial == 0) {
      if (NetNeedsRestart(reference, error)) {
        InitNet(net);
        ++restarts;
        // From the fourth restart on, each restart lowers the rate by 0.3.
        if (restarts > 3 && rate > 0.3) rate -= 0.3;
        // A fresh net learns at the rate of the restarts.
        net.LearningRate = rate;
      } else {
        // The next check, 2000 trials later, compares against this error.
        reference = error;
      }
    }
    stop = progress(net.Trials, error);
  }
  return error;
}

int NetCurveRow(InterpolationNetRecord& net, const NetScaling& s, double x) {
  // Maps the output back to a row between Top and Bottom, the inverse of the targets.
  return static_cast<int>(std::round(s.Top + Evaluate(net, s.A * x + s.B) * (s.Bottom - s.Top)));
}

std::vector<CurveSegment> NetCurve(InterpolationNetRecord& net, const NetScaling& scaling, double xStart, int step,
                                   int n, int plotTop, int plotBottom, bool& outside) {
  std::vector<CurveSegment> segments;
  outside = false;
  // Segments start one step left of xStart; i runs n-1 down to n/2+1, e.g. n = 40 gives 19
  // segments.
  double xa = xStart - step;
  int row = NetCurveRow(net, scaling, xa);
  for (int i = n - 1; i > n / 2; --i) {
    const double xb = xa - step;
    const int row2 = NetCurveRow(net, scaling, xb);
    double x1 = xa, y1 = row, x2 = xb, y2 = row2;
    if (ClipToRows(x1, y1, x2, y2, plotTop, plotBottom))
      segments.push_back({static_cast<int>(std::lround(x1)), static_cast<int>(std::lround(y1)),
                          static_cast<int>(std::lround(x2)), static_cast<int>(std::lround(y2))});
    // A curve that only grazes an edge is no failure to learn.
    const auto out = [&](int r) { return r < plotTop || r > plotBottom; };
    // Also set when the two ends lie beyond opposite edges, although such a segment is still
    // drawn, cut.
    if (out(row) && out(row2)) outside = true;
    xa = xb;
    row = row2;
  }
  return segments;
}

void Interpolate(LineChartState& state) {
  ChartState& chart = state.Chart;
  const int n = chart.Scale.PointCount;
  const int step = ChartStep(chart);
  NetGroupPoints points;
  if (!GroupNetPoints(chart.Scale.CurrentList, n, state.XStart, step, points)) {
    ShowChartMessage("Nicht genügend Punkte für"_cp, "sinnvolle Interpolation !"_cp, true);
    return;
  }
  std::array<double, 4> rows{};
  // The group means become pixel rows, the targets the net learns.
  for (int k = 0; k < 4; ++k) rows[k] = DM2Pixel(chart, points.Mean[k]);

  {
    PointerVisibility pointer;
    SetColor(SeriesStyles()[chart.Scale.CurrentSlot % kSeriesSlots].Colour);
    SetTextStyle(kDefaultFont, kHorizDir, 1);
    SetTextJustify(kCenterText, kCenterText);
    for (int k = 0; k < 4; ++k) OutTextXY(static_cast<int>(points.X[k]), static_cast<int>(rows[k]), "o");
    SetTextJustify(kLeftText, kBottomText);
  }

  // The screen's bottom row, not the plot's, ends the target range.
  const NetScaling scaling = SetNetPatterns(chart.Net, points.X, rows, DM2Pixel(chart, points.Highest), GetMaxY());

  // Saved so the hourglass can be replaced by the old shape after training.
  const MouseShape oldShape = TheMachine().CurrentMouseShape;
  if (TheMachine().MousePresent) SetChartPointerShape(kHourglassShape);
  ShowChartMessage("Interpolation, ESC=Lernen abbrechen", "", false);

  SeedNetRandom(chart.Net);
  // Keys typed earlier cannot stop the training at once.
  DiscardTypeAhead();
  const double limit = chart.Settings.NetErrorLimit.ToDouble();
  const double error = TrainNetUntil(chart.Net, limit, [](std::int32_t trials, double err) {
    RemoveChartMessage();
    ShowChartMessage(TheMachine().MousePresent ? "ESC/rechte Maustaste=Lernen abbrechen" : "ESC = Lernen abbrechen",
                     Cat("Trial: ", FormatInt(trials, 5), " Error: ", FormatReal(err, 1, 4)), false);
    // Looking at the keyboard waits for the screen and for input on a
    // terminal, so it is done with each progress line only.
    bool stop = KeyPressed() && ReadKeyCode() == key::kEsc;
    if (RightButtonPressed()) stop = true;
    return stop;
  });
  (state.Series1Active ? state.NetError1 : state.NetError2) = FormatReal(error, 1, 4);

  if (TheMachine().MousePresent) SetChartPointerShape(oldShape);
  HideMouse();
  RemoveChartMessage();

  // The curve as far as the net has learned, also after Esc: the parts
  // inside the plot area are drawn, cut at its edges; a part outside does
  // not end the curve. When a whole segment lay outside, the user is told
  // once the rest is on the screen.
  bool outside = false;
  const std::vector<CurveSegment> curve =
      NetCurve(chart.Net, scaling, state.XStart, step, n, ChartPlotArea().PlotTop, ChartPlotArea().PlotBottom, outside);
  {
    PointerVisibility pointer;
    const SeriesStyleEntry style = SeriesStyles()[chart.Scale.CurrentSlot % kSeriesSlots];
    for (const CurveSegment& seg : curve) {
      SetColor(style.Colour);
      SetLineStyle(kUserBitLn, style.Pattern, chart.Settings.ChartLineWidth);
      Line(seg.X1, seg.Y1, seg.X2, seg.Y2);
    }
  }
  if (outside) ShowChartMessage("Netz konnte Punkte nicht lernen", "evtl. noch mal versuchen !", true);
  // Sets bit 1 or 2; after curves on both series the field holds 3.
  state.DrawnInterpolation |= ActiveSeriesBit(state);
}

}  // namespace zov
