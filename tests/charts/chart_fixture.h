// A chart screen on the headless back end for the chart tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "charts/chart_engine.h"
#include "charts/line_chart.h"
#include "charts/test_hooks.h"
#include "platform/graphics/graphics.h"
#include "platform/backends/scripted/headless.h"
#include "store/config.h"
#include "store/data_set.h"
#include "store/lists.h"
#include "ui/screen.h"

namespace zov::chart_test {

class ChartScreenTest : public ::testing::Test {
 protected:
  ChartState Chart;  // the chart the tests draw, as a chart dialog owns it
  void StartScreen(int driver) {
    TheMachine().LargestX = driver == kHercMono ? 719 : 639;
    TheMachine().LargestY = driver == kCga ? 199 : driver == kEga ? 349 : driver == kHercMono ? 347 : 479;
    int mode = 0, status = -1;
    StartChartGraphics(Chart, driver, mode, status);
    ASSERT_EQ(status, 0);
  }
  void SetUp() override {
    headless::Start();
    StartToolkit();
    MouseSetHandler(10, MouseHandler);
    SetConfigDefaults(Data().Config);
    Data().Config.ChartSpacing = 5;
    Data().Config.ChartLineWidth = 0;
    StartScreen(kVga);
    SetBkColor(ChartPalette().ChartBack);
    ClearDevice();
  }
  void TearDown() override {
    SetChartImageAllocationLimit(-1);
    FreeTitleList(Data().Titles);
    if (GraphActive()) EndChartGraphics();
    headless::Stop();
    SetOfferedGraph(kVga, kVgaHi);
  }


 public:
  static std::vector<std::uint8_t> Screen() {
    const std::uint8_t* p = GraphPixels();
    return std::vector<std::uint8_t>(p, p + GraphWidth() * GraphHeight());
  }
  // Pixels of a colour in a rectangle (corners included).
  static int CountColour(int colour, int x1, int y1, int x2, int y2) {
    int n = 0;
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x)
        if (GetPixel(x, y) == colour) ++n;
    return n;
  }
};

// A series of prices, newest first, dated "YYYYMMDD" from dates.
inline void BuildSeries(PriceSeries& s, const std::vector<std::pair<std::string, double>>& points) {
  s.Clear();
  for (const auto& [date, price] : points) {
    Float48 f;
    (void)EncodeFloat48(price, f);
    (void)AddPriceNode(date, f, s);
  }
}

// n daily prices, newest first: day numbers n..1 as dates 20240101 + k.
inline void BuildDays(PriceSeries& s, int n, double (*price)(int day)) {
  std::vector<std::pair<std::string, double>> points;
  for (int d = n; d >= 1; --d) {
    char date[16];
    std::snprintf(date, sizeof date, "2024%02d%02d", 1 + (d - 1) / 28, 1 + (d - 1) % 28);
    points.push_back({date, price(d)});
  }
  BuildSeries(s, points);
}

// The first series as the line chart has drawn it: n prices of BuildDays,
// the newest at x `newestX`, drawn in colour slot `slot`.
inline void UseDrawnSeries(LineChartState& state, int n, double (*price)(int day), int newestX, int slot) {
  BuildDays(state.Series1, n, price);
  state.Count1 = n;
  state.Chart.Scale.PointCount = static_cast<std::uint16_t>(n);
  state.Chart.Scale.CurrentList = state.Series1.Head;
  state.XStart = state.NewestX1 = newestX;
  state.Chart.Scale.CurrentSlot = static_cast<std::uint8_t>(slot);
}

}  // namespace zov::chart_test
