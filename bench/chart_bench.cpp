// Chart drawing timings: a whole line chart screen (background, title, key
// bar, hint bar, axes with the labelled grid, 100 prices and the four
// moving averages) drawn into the framebuffer of a VGA screen. A screen has
// to be ready well within one frame (16 ms).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "chart_screen.h"
#include "charts/chart_engine.h"
#include "charts/line_chart.h"
#include "shell/shell.h"
#include "platform/machine/console.h"
#include "store/data_set.h"
#include "store/dates.h"
#include "store/price_file.h"
#include "store/title_file.h"
#include "ui/screen.h"
#include "platform/graphics/graphics.h"
#include "platform/backends/scripted/headless.h"
#include "platform/graphics/png_writer.h"
#include "store/config.h"
#include "store/lists.h"

namespace {

using namespace zov;
using bench_support::BuildData;
using bench_support::ChartData;
using bench_support::DrawLineChartScreen;

void BM_LineChartScreen(benchmark::State& state) {
  headless::Start({.mouse = false});
  SetConfigDefaults(Data().Config);  // spacing 5, lines 3 pixels thick
  SetOfferedGraph(kVga, kVgaHi);
  int driver = kVga, mode = 0, status = 0;
  ChartState chart;
  StartChartGraphics(chart, driver, mode, status);
  if (status != 0) {
    state.SkipWithError("no graphics screen");
    return;
  }
  ChartData data;
  BuildData(data);
  SetPriceRange(chart, data.Low, data.High);
  for (auto _ : state) {
    DrawLineChartScreen(chart, data);
    benchmark::DoNotOptimize(GraphPixels());
  }
  // Evidence that the chart was drawn: pixels that are not background.
  long drawn = 0;
  for (int i = 0; i < GraphWidth() * GraphHeight(); ++i) drawn += GraphPixels()[i] != 0;
  state.counters["drawn_pixels"] = static_cast<double>(drawn);
  (void)WriteGraphPng("/tmp/zov_chart_bench.png");
  EndChartGraphics();
  headless::Stop();
}
BENCHMARK(BM_LineChartScreen)->Unit(benchmark::kMillisecond);

// One key of the line chart dialog (F5 to F8: the 38-, 100- and 200-day
// lines and the N-day line, each switched on and drawn), through the
// dialog's own loop; the time per key is the figure.
void BM_LineChartKey(benchmark::State& state) {
  char tmpl[] = "/tmp/zov_chart_key_XXXXXX";
  if (!mkdtemp(tmpl)) std::abort();
  const std::string dir = tmpl;
  const auto oldCwd = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  headless::Start({.mouse = true});
  StartToolkit();
  MouseSetHandler(10, MouseHandler);
  SetOfferedGraph(kVga, kVgaHi);
  TheMachine().LargestX = 639;
  TheMachine().LargestY = 479;
  TheMachine().AdapterKind = kVga;
  SetConfigDefaults(Data().Config);
  Data().Config.TitlePath.Set("");
  Data().Config.PricePath.Set("");
  FreeTitleList(Data().Titles);
  if (OpenTitleFile() != 0 || AppendTitle(MakeNewTitleRecord("Alpha", "ALPHA")) != 0) std::abort();
  {
    std::ofstream out("ALPHA.KRS", std::ios::binary);
    std::string day = "19920102";
    for (int d = 0; d < 600; ++d) {
      Float48 f;
      (void)EncodeFloat48(RoundToFloat48(100 + 20 * std::sin(d / 15.0) + 0.1 * d), f);
      const PriceRecord rec = MakePriceRecord(day, f, 'T');
      out.write(reinterpret_cast<const char*>(&rec), sizeof rec);
      day = NextBusinessDay(day);
    }
  }
  if (LoadTitleList(Data().Titles) != 0) std::abort();
  int driver = kVga, mode = 0, status = -1;
  ChartState chartState;
  StartChartGraphics(chartState, driver, mode, status);
  if (status != 0) {
    state.SkipWithError("no graphics screen");
    return;
  }
  constexpr std::uint8_t kKeys[] = {scan::kF5, scan::kF6, scan::kF7, scan::kF8};
  std::uint64_t presents = 0, lines = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto chart = std::make_unique<LineChartState>(chartState);
    chart->Title = FindTitleByName("Alpha");
    Data().CurrentTitle.Set(chart->Title);
    InitChartScreen(*chart);
    DrawSeries1(*chart);
    std::uint64_t p0 = headless::PresentCount();
    state.ResumeTiming();
    for (std::uint8_t key : kKeys) headless::Extended(key);
    headless::Esc();
    chart->Quit = false;
    RunLineChartLoop(*chart);
    state.PauseTiming();
    presents += headless::PresentCount() - p0;
    lines += (chart->Drawn38 != 0) + (chart->Drawn100 != 0) + (chart->Drawn200 != 0) + (chart->DrawnN != 0);
    chart.reset();
    state.ResumeTiming();
  }
  state.counters["keys"] = benchmark::Counter(static_cast<double>(state.iterations() * 4), benchmark::Counter::kIsRate |
                                                                                              benchmark::Counter::kInvert);
  // Evidence that every key drew its line.
  state.counters["lines_per_key"] = static_cast<double>(lines) / static_cast<double>(state.iterations() * 4);
  state.counters["presents_per_key"] = static_cast<double>(presents) / static_cast<double>(state.iterations() * 4);
  EndChartGraphics();
  CloseTitleFile();
  FreeTitleList(Data().Titles);
  Data().CurrentTitle.Clear();
  headless::Stop();
  std::filesystem::current_path(oldCwd);
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_LineChartKey)->Unit(benchmark::kMillisecond);

}  // namespace
