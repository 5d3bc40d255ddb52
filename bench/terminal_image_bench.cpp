// The cost of showing a chart screen in a terminal: the whole VGA line
// chart screen encoded as a picture at its size and at twice its size
// (1280 x 960, cells of 10 x 20 pixels) as sixel, kitty and iTerm2 data, as the terminal back end
// sends it when the screen changed; and the same screen once more unchanged,
// which sends nothing.
#include <benchmark/benchmark.h>

#include "chart_screen.h"
#include "platform/backends/scripted/headless.h"
#include "platform/backends/terminal/terminal_image.h"
#include "store/data_set.h"

namespace {

using namespace zov;

// Draws the chart screen once; false when no graphics screen is there.
bool PrepareChart() {
  headless::Start({.mouse = false});
  SetConfigDefaults(Data().Config);
  SetOfferedGraph(kVga, kVgaHi);
  int driver = kVga, mode = 0, status = 0;
  ChartState chart;
  StartChartGraphics(chart, driver, mode, status);
  if (status != 0) return false;
  bench_support::ChartData data;
  bench_support::BuildData(data);
  SetPriceRange(chart, data.Low, data.High);
  bench_support::DrawLineChartScreen(chart, data);
  return true;
}

void Finish() {
  EndChartGraphics();
  headless::Stop();
}

// 128 x 49 cells of 10 x 20 pixels: room for the screen twice (1280 x
// 960); 64 x 40 cells: 640 x 800 pixels, the screen once.
TermImageLayout Layout() { return ComputeTermImageLayout(128, 49, 10, 20, 640, 480); }

void BM_TerminalPicture(benchmark::State& state, TermGraphics mode) {
  if (!PrepareChart()) {
    state.SkipWithError("no graphics screen");
    return;
  }
  TermImageEncoder encoder(mode);
  const TermImageLayout layout =
      state.range(0) == 2 ? Layout() : ComputeTermImageLayout(64, 40, 10, 20, 640, 480);
  std::size_t bytes = 0;
  for (auto _ : state) {
    encoder.Reset();  // a changed screen: everything is sent
    std::string out = encoder.Update(layout, GraphPixels(), GraphWidth(), GraphHeight(), GraphPalette());
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  // The bytes sent to the terminal for the picture, per protocol.
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["picture_w"] = layout.imageW;
  state.counters["picture_h"] = layout.imageH;
  Finish();
}
// Argument: the picture's scale (1: 640 x 480, 2: 1280 x 960).
BENCHMARK_CAPTURE(BM_TerminalPicture, sixel, TermGraphics::kSixel)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TerminalPicture, kitty, TermGraphics::kKitty)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TerminalPicture, iterm2, TermGraphics::kIterm2)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The same screen again: compared, nothing sent.
void BM_TerminalPictureUnchanged(benchmark::State& state) {
  if (!PrepareChart()) {
    state.SkipWithError("no graphics screen");
    return;
  }
  TermImageEncoder encoder(TermGraphics::kSixel);
  const TermImageLayout layout = Layout();
  encoder.Update(layout, GraphPixels(), GraphWidth(), GraphHeight(), GraphPalette());
  std::size_t bytes = 1;
  for (auto _ : state) {
    std::string out = encoder.Update(layout, GraphPixels(), GraphWidth(), GraphHeight(), GraphPalette());
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  Finish();
}
BENCHMARK(BM_TerminalPictureUnchanged)->Unit(benchmark::kMillisecond);

}  // namespace
