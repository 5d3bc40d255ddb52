// The line chart screen the benchmarks draw: 100 prices and the four moving
// averages on a VGA screen, with title, key bar, hint bar and labelled grid.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "charts/chart_engine.h"
#include "platform/graphics/graphics.h"
#include "store/config.h"
#include "store/lists.h"

namespace bench_support {

using namespace zov;

// Filled by BuildData and read by DrawLineChartScreen; Low and High span the shown prices and all
// four averages, so the single range given to SetPriceRange keeps every plotted line inside the
// chart.
struct ChartData {
  PriceSeries Prices;            // the 100 prices shown
  PriceSeries Averages[4];       // 38, 100, 200 and 90 days
  double Low = 0, High = 0;
};

// 300 days of prices: the 100 shown and enough history for the averages.
inline void BuildData(ChartData& d) {
  // 300 days numbered k from 299 down to 0, with dates from k: year 2020 + k/336, month 1 +
  // (k/28)%12 and day 1 + k%28. For example, k = 299 gives "20201120" and k = 0 gives "20200101";
  // since days never pass 28, every date is valid.
  PriceSeries history;
  for (int k = 299; k >= 0; --k) {
    char date[16];
    std::snprintf(date, sizeof date, "%04d%02d%02d", 2020 + k / 336, 1 + (k / 28) % 12, 1 + k % 28);
    Float48 f;
    (void)EncodeFloat48(120 + 25 * std::sin(k / 9.0) + 10 * std::sin(k / 31.0) + k * 0.05, f);
    (void)AddPriceNode(date, f, history);
  }
  int n = 0;
  // Only the first 100 nodes from history's head become the shown prices; the other 200 days serve
  // only as history for the averages.
  for (PriceNode* p = history.Head; p && n < 100; p = p->Next, ++n) (void)AddPriceNode(p->Datum, p->Kurs, d.Prices);
  const int windows[4] = {38, 100, 200, 90};
  // Low starts high and High starts at 0, so the first minimum and maximum seen replace them.
  d.Low = 1e9;
  d.High = 0;
  for (int i = 0; i < 4; ++i) {
    Float48 lo, hi;
    (void)MovingAverageSeries(windows[i], 100, history, d.Averages[i], lo, hi);
    d.Low = std::min(d.Low, lo.ToDouble());
    d.High = std::max(d.High, hi.ToDouble());
  }
  for (PriceNode* p = d.Prices.Head; p; p = p->Next) {
    d.Low = std::min(d.Low, p->Kurs.ToDouble());
    d.High = std::max(d.High, p->Kurs.ToDouble());
  }
}

// Clears and redraws the whole screen on each call, so every benchmark iteration produces the same
// picture.
inline void DrawLineChartScreen(ChartState& chart, const ChartData& d) {
  SetBkColor(ChartPalette().ChartBack);
  ClearDevice();
  SetTextStyle(kTriplexFont, kHorizDir, 4);
  SetTextJustify(kLeftText, kBottomText);
  SetColor(ChartPalette().ChartAccent);
  const std::string title = "Beispiel Aktiengesellschaft";
  OutTextXY((GetMaxX() - TextWidth(title)) / 2, TextHeight(title) + 19, title);
  SetTextStyle(kDefaultFont, kHorizDir, 1);
  // Blanks rows 0 to 27 and then draws a shadow box shifted 3 pixels right and down, with the bar
  // on top of it, so the shadow shows along the bar's right and lower edges.
  FillBox(0, 0, GetMaxX(), 27, ChartPalette().ChartBack);
  FillBox(3, 3, GetMaxX(), 14, ChartPalette().ShadowColour);
  FillBox(0, 0, GetMaxX() - 3, 11, ChartPalette().WindowFill);
  SetColor(ChartPalette().HeadingText);
  OutTextXY(4, 10, "   ESC   TAB   F01   F02   F03   F04   F05   F06   F07   F08   F09   F10=Menu");
  DrawHintBar();

  // The price line uses slot 1 and the four averages use slots 3 to 6; PointCount matches the 100
  // points of each series.
  chart.Scale.PointCount = 100;
  chart.Scale.CurrentSlot = 1;
  DrawAxes(chart, false);
  int newestX = 0;
  PlotSeries(chart, d.Prices.Head, nullptr, 100, newestX);
  for (int i = 0; i < 4; ++i) {
    chart.Scale.CurrentSlot = static_cast<std::uint8_t>(3 + i);
    // Each average gets its own copy of newestX, so all four calls start from the x value the
    // price line left.
    int x = newestX;
    PlotSeries(chart, d.Averages[i].Head, nullptr, 100, x);
  }
}

}  // namespace bench_support
