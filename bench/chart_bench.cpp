// Chart drawing timings: a whole line chart screen (background, title, key
// bar, hint bar, axes with the labelled grid, 100 prices and the four
// moving averages) drawn into the framebuffer of a VGA screen. A screen has
// to be ready well within one frame (16 ms).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "chart_screen.h"
#include "charts/chart_engine.h"
#include "platform/graphics.h"
#include "platform/headless.h"
#include "platform/png_writer.h"
#include "store/config.h"
#include "store/lists.h"

namespace {

using namespace zov;
using bench_support::BuildData;
using bench_support::ChartData;
using bench_support::DrawLineChartScreen;

void BM_LineChartScreen(benchmark::State& state) {
  headless::Start({.mouse = false});
  SetConfigDefaults(Config);  // spacing 5, lines 3 pixels thick
  SetOfferedGraph(kVga, kVgaHi);
  int driver = kVga, mode = 0, status = 0;
  StartChartGraphics(driver, mode, status);
  if (status != 0) {
    state.SkipWithError("no graphics screen");
    return;
  }
  ChartData data;
  BuildData(data);
  SetPriceRange(data.Low, data.High);
  for (auto _ : state) {
    DrawLineChartScreen(data);
    benchmark::DoNotOptimize(GraphPixels());
  }
  // Evidence that the chart was drawn: pixels that are not background.
  long drawn = 0;
  for (int i = 0; i < GraphWidth() * GraphHeight(); ++i) drawn += GraphPixels()[i] != 0;
  state.counters["drawn_pixels"] = static_cast<double>(drawn);
  WriteGraphPng("/tmp/zov_chart_bench.png");
  EndChartGraphics();
  headless::Stop();
}
BENCHMARK(BM_LineChartScreen)->Unit(benchmark::kMillisecond);

}  // namespace
