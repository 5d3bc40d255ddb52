/*
 * Tests the chart engine on a simulated graphics screen: starting graphics per adapter, copying
 * configuration into chart settings, converting between prices and pixel rows on linear and
 * logarithmic scales, drawing primitives, axes and labels, plotting series with and without a
 * reference series, the chart message box, and a whole chart against a golden PNG. Chart is the
 * fixture's chart state, while plot area, palette and line styles follow whatever graphics screen
 * is in use. The numbers assume a 640 by 480 screen whose plot area starts at x 65 and spans rows
 * 70 to 444. Each test that raises a message box queues Enter first and then checks that the
 * script was used up.
 */
#include "charts/chart_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/strings.h"
#include "chart_fixture.h"
#include "charts/test_hooks.h"
#include "platform/machine/console.h"
#include "base/cp437.h"
#include "platform/machine/mouse_driver.h"
#include "platform/graphics/png_writer.h"
#include "store/data_set.h"
#include "support/data_dir.h"
#include "ui/screen.h"

namespace zov {
namespace {

using chart_test::BuildDays;
using chart_test::BuildSeries;
using chart_test::ChartScreenTest;

class ChartEngineTest : public ChartScreenTest {};

// ---- Graphics start --------------------------------------------------------

TEST_F(ChartEngineTest, StartSetsScreenPlotAreaAndColoursByAdapter) {
  struct Case {
    int driver, offered, maxX, maxY, plotRight, plotBottom;
    bool colour;
  };
  // The plot area ends 70 pixels before the right edge and 35 above the bottom: VGA gives 639 - 70
  // = 569 and 479 - 35 = 444. Only EGA and VGA count as colour, and with kDetect the offered
  // adapter is taken.
  const Case cases[] = {
      {kCga, kVga, 639, 199, 569, 164, false},
      {kEga, kVga, 639, 349, 569, 314, true},
      {kHercMono, kVga, 719, 347, 649, 312, false},
      {kVga, kVga, 639, 479, 569, 444, true},
      {kDetect, kEga, 639, 349, 569, 314, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.driver);
    SetOfferedGraph(c.offered, c.offered == kEga ? kEgaHi : kVgaHi);
    // A non-zero slot shows that starting the graphics resets it to 0.
    Chart.Scale.CurrentSlot = 5;
    int driver = c.driver, mode = -1, status = -1;
    StartChartGraphics(Chart, driver, mode, status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(GetMaxX(), c.maxX);
    EXPECT_EQ(GetMaxY(), c.maxY);
    EXPECT_EQ(ChartPlotArea().PlotLeft, 65);
    EXPECT_EQ(ChartPlotArea().PlotTop, 70);
    EXPECT_EQ(ChartPlotArea().PlotRight, c.plotRight);
    EXPECT_EQ(ChartPlotArea().PlotBottom, c.plotBottom);
    EXPECT_EQ(ChartPalette().ChartBack, c.colour ? 11 : 0);
    EXPECT_EQ(ChartPalette().WindowFill, c.colour ? 10 : 15);
    EXPECT_EQ(SeriesStyles()[2].Pattern, c.colour ? 0xFFFF : 0x5555);
    EXPECT_EQ(SeriesStyles()[8].Colour, c.colour ? 14 : 15);
    EXPECT_EQ(Chart.Scale.CurrentSlot, 0);
    EXPECT_TRUE(TheMachine().MouseModeChanged);
    // The mouse counts in pixels of the graphics screen.
    EXPECT_EQ(MouseDrvVirtualWidth(), c.maxX + 1);
    EXPECT_EQ(MouseDrvVirtualHeight(), c.maxY + 1);
  }
  EndChartGraphics();
  // After the graphics end, the mouse counts in a 640 by 200 space again.
  EXPECT_EQ(MouseDrvVirtualWidth(), 640);
  EXPECT_EQ(MouseDrvVirtualHeight(), 200);
  EXPECT_FALSE(GraphActive());

  // With nothing offered, detection fails and the graphics stay off.
  SetOfferedGraph(kDetect, 0);
  int driver = kDetect, mode = 0, status = 0;
  StartChartGraphics(Chart, driver, mode, status);
  EXPECT_EQ(status, grNotDetected);
  EXPECT_FALSE(GraphActive());
}

TEST_F(ChartEngineTest, SettingsAreCopiedWithTheirTextsAndTheOverlayTitle) {
  auto* bmw = new TitleNode;
  bmw->Aktienname = "BMW";
  InsertTitleSorted(bmw, Data().Titles);
  // The kind 'W' maps to index 1.
  Data().Config.ChartPriceKind = 'W';
  Data().Config.ChartScale = 1;
  Data().Config.MovingAverageDays.Set(90);
  Data().Config.TrendPoints.Set(1000);
  (void)EncodeFloat48(0.025, Data().Config.NetErrorLimit);
  // The reversal is padded to two characters: 3 gives " 3".
  Data().Config.PnfReversal = 3;
  Data().Config.PnfMinTrend = 12;
  // "bmw " finds the node named "BMW", so case and the trailing blank do not matter in the lookup.
  Data().Config.OverlayTitle = "bmw ";
  CopyChartSettings(Data().Config, Chart.Settings);
  const ChartSettingsRecord& s = Chart.Settings;
  EXPECT_EQ(s.PriceKindIndex, 1);
  EXPECT_EQ(s.ChartScale, 1);
  EXPECT_EQ(s.MovingAverageText, "90");
  EXPECT_EQ(s.TrendPointsText, "1000");
  EXPECT_EQ(s.NetErrorText, "0.02500");
  EXPECT_EQ(s.PnfReversalText, " 3");
  EXPECT_EQ(s.PnfMinTrendText, "12");
  EXPECT_EQ(s.OverlayNode, bmw);

  ChartSettingsRecord other;
  other.PriceKindIndex = 2;
  Data().Config.ChartPriceKind = 'X';
  // A name that is in no title node leaves the overlay null.
  Data().Config.OverlayTitle = "Daimler";
  CopyChartSettings(Data().Config, other);
  EXPECT_EQ(other.PriceKindIndex, 2);  // an unknown kind keeps the index
  EXPECT_EQ(other.OverlayNode, nullptr);
}

// The plot area, colours and line styles follow the graphics screen in use,
// also one started without the chart engine, and no chart keeps a copy.
TEST_F(ChartEngineTest, PlotAreaAndColoursFollowTheScreenInUse) {
  struct Case {
    int driver, mode, plotRight, plotBottom;
    bool colour;
  };
  const Case cases[] = {
      {kHercMono, kHercMonoHi, 649, 312, false},
      {kEga, kEgaHi, 569, 314, true},
      {kCga, kCgaHi, 569, 164, false},
      {kVga, kVgaHi, 569, 444, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.driver);
    CloseGraph();
    SetOfferedGraph(c.driver, c.mode);
    int driver = c.driver, mode = c.mode;
    // InitGraph is called directly, without StartChartGraphics, and the plot area and colours
    // still follow it.
    InitGraph(driver, mode, "");
    ASSERT_EQ(GraphResult(), grOk);
    EXPECT_EQ(ChartPlotArea().PlotRight, c.plotRight);
    EXPECT_EQ(ChartPlotArea().PlotBottom, c.plotBottom);
    EXPECT_EQ(ChartPalette().ChartBack, c.colour ? 11 : 0);
    EXPECT_EQ(SeriesStyles()[2].Pattern, c.colour ? 0xFFFF : 0x5555);
  }
}

// Two charts on one screen: each converts with its own scale and settings.
TEST_F(ChartEngineTest, TwoChartsKeepTheirOwnScales) {
  ChartState other;
  other.Settings.ChartScale = 1;
  // Linear, 0 to 100 puts 50 in the middle row; logarithmic, 1 to 10000 puts the geometric mean,
  // 100, there.
  SetPriceRange(Chart, 0, 100);
  SetPriceRange(other, 1, 10000);
  const int middle = (ChartPlotArea().PlotTop + ChartPlotArea().PlotBottom) / 2;
  struct Case {
    const ChartState* chart;
    double price;
  };
  for (const Case& c : {Case{&Chart, 50}, Case{&other, 100}}) {
    EXPECT_NEAR(DM2Pixel(*c.chart, c.price), middle, 1) << c.price;
    // Two percent allows for the rounding to whole rows.
    EXPECT_NEAR(Pixel2DM(*c.chart, middle), c.price, c.price * 0.02) << c.price;
  }
  Chart.Settings.ChartSpacing = 2;
  other.Settings.ChartSpacing = 9;
  EXPECT_EQ(ChartStep(Chart), 2);
  EXPECT_EQ(ChartStep(other), 9);
}

// ---- Primitives ---------------------------------------------------------------

TEST_F(ChartEngineTest, ClipRectOrdersAndLimitsCorners) {
  struct Case {
    int in[4], out[4];
  };
  // Corners are put in order and limited to the screen: in the third case -1 counts as very large,
  // so x becomes 20 to 639, and y becomes 10 to 479.
  const Case cases[] = {
      {{10, 20, 5, 3}, {5, 3, 10, 20}},
      {{0, 0, 700, 500}, {0, 0, 639, 479}},
      {{-1, 10, 20, -5}, {20, 10, 639, 479}},  // negative counts as very large
  };
  for (const Case& c : cases) {
    int x1 = c.in[0], y1 = c.in[1], x2 = c.in[2], y2 = c.in[3];
    ClipRect(x1, y1, x2, y2);
    EXPECT_EQ((std::vector<int>{x1, y1, x2, y2}), (std::vector<int>(c.out, c.out + 4)));
  }
}

TEST_F(ChartEngineTest, FillRecolourAndInvertWorkOnWholeRectangles) {
  ClearDevice();
  // The box spans x 10 to 20 and y 5 to 10, both edges included: 11 columns by 6 rows, 66 pixels.
  FillBox(20, 10, 10, 5, 4);  // corners in any order, both edges included
  EXPECT_EQ(CountColour(4, 0, 0, 40, 40), 11 * 6);
  EXPECT_EQ(GetPixel(10, 5), 4);
  EXPECT_EQ(GetPixel(20, 10), 4);
  PutPixel(15, 7, 1);
  // Only pixels of colour 4 become 10, so the pixel set to 1 leaves 65.
  RecolourRect(0, 0, 40, 40, 4, 10);
  EXPECT_EQ(CountColour(10, 0, 0, 40, 40), 11 * 6 - 1);
  EXPECT_EQ(GetPixel(15, 7), 1);  // other colours stay
  InvertRect(15, 7, 16, 7);       // 1 -> 0, 10 stays
  EXPECT_EQ(GetPixel(15, 7), 0);
  EXPECT_EQ(GetPixel(16, 7), 10);
  EXPECT_EQ(GetPixel(16, 8), 10);
  // Inverting turns colour 0 into 1.
  InvertRect(0, 0, 1, 0);
  EXPECT_EQ(GetPixel(0, 0), 1);
}

TEST_F(ChartEngineTest, DrawingKeepsThePointerVisibility) {
  for (bool shown : {true, false}) {
    if (shown) ShowMouse();
    else HideMouse();
    DrawHintBar();
    FillBox(0, 0, 5, 5, 3);
    EXPECT_EQ(MouseShown(), shown);
    EXPECT_EQ(MouseDrvPointerVisible(), shown);
  }
}

TEST_F(ChartEngineTest, HintBarFillsTheBottomRows) {
  DrawHintBar();
  // The bar's fill starts 13 rows above the bottom, and the shadow reaches the bottom right
  // corner.
  EXPECT_EQ(GetPixel(1, GetMaxY() - 13), ChartPalette().WindowFill);
  EXPECT_EQ(GetPixel(GetMaxX() - 1, GetMaxY() - 1), ChartPalette().ShadowColour);
  EXPECT_EQ(GetPixel(1, GetMaxY() - 1), 0);  // the shadow starts 3 pixels in
  // Three groups of text are checked: at the left, in the middle and at the right of the bar.
  EXPECT_GT(CountColour(ChartPalette().WindowText, 40, GetMaxY() - 12, 104, GetMaxY() - 3), 20);
  EXPECT_GT(CountColour(ChartPalette().WindowText, 256, GetMaxY() - 12, 400, GetMaxY() - 3), 100);
  EXPECT_GT(CountColour(ChartPalette().WindowText, GetMaxX() - 104, GetMaxY() - 12, GetMaxX() - 48, GetMaxY() - 3), 20);
}

// ---- Conversions --------------------------------------------------------------

TEST_F(ChartEngineTest, LinearConversionsKeepTheBoundsOutOfReadBack) {
  // The bounds lie at rows 444 and 70, and 150 lands in the middle row, 70 + 374 / 2 = 257.
  SetPriceRange(Chart, 100, 200);
  const struct {
    double price;
    int row;
  } rows[] = {{100, 444}, {200, 70}, {150, 257}, {99.9, 444}, {99.8, 0}, {200.2, 0}, {-5, 0}};
  for (const auto& c : rows) EXPECT_EQ(DM2Pixel(Chart, c.price), c.row) << c.price;
  // The exact bound rows read back as 0, not as the bound prices.
  EXPECT_EQ(Pixel2DM(Chart, 70), 0);
  EXPECT_EQ(Pixel2DM(Chart, 444), 0);
  EXPECT_DOUBLE_EQ(Pixel2DM(Chart, 257), 150);
  // Row 164 is 444 - 164 = 280 rows above the bottom: 100 + 100 * 280 / 374 = 174.866.
  EXPECT_NEAR(Pixel2DM(Chart, 164), 174.866310160428, 1e-9);  // 280 of the 374 rows above the bottom
  EXPECT_EQ(Pixel2DM(Chart, 500), 0);
}

TEST_F(ChartEngineTest, LogarithmicConversionsUseTheGeometricMean) {
  Chart.Settings.ChartScale = 1;
  SetPriceRange(Chart, 10, 1000);
  // On a logarithmic scale the middle row holds the geometric mean: the square root of 10 * 1000
  // is 100.
  EXPECT_EQ(DM2Pixel(Chart, 10), 444);
  EXPECT_EQ(DM2Pixel(Chart, 1000), 70);
  EXPECT_EQ(DM2Pixel(Chart, 100), 257);
  EXPECT_NEAR(Pixel2DM(Chart, 257), 100, 1e-9);
  EXPECT_EQ(Pixel2DM(Chart, 70), 0);
  EXPECT_TRUE(headless::ScriptEmpty());
}

TEST_F(ChartEngineTest, LogarithmicScaleReadsPricesAtAndBelowOne) {
  // A penny stock: logarithms below 0 are as good as any others.
  Chart.Settings.ChartScale = 1;
  const struct {
    double low, high;
  } ranges[] = {{0.5, 8}, {0.04, 0.06}, {0.001, 0.8}};
  for (const auto& r : ranges) {
    SetPriceRange(Chart, r.low, r.high);
    EXPECT_EQ(DM2Pixel(Chart, r.low), 444) << r.low;
    EXPECT_EQ(DM2Pixel(Chart, r.high), 70) << r.low;
    // The middle row reads the square root of PriceMin * PriceMax, also when the logarithms are
    // negative.
    EXPECT_NEAR(Pixel2DM(Chart, 257), std::sqrt(Chart.Scale.PriceMin * Chart.Scale.PriceMax), 1e-9) << r.low;
    // Each row must read back a price above the minimum that maps to the same row again.
    for (int row : {164, 351, 443}) {
      const double v = Pixel2DM(Chart, row);
      EXPECT_GT(v, Chart.Scale.PriceMin) << r.low << " " << row;
      EXPECT_EQ(DM2Pixel(Chart, v), row) << r.low << " " << row;
    }
  }
  // (A message box would have waited for a key the script does not hold.)
  // A price of 0 or below has no place on the scale.
  headless::Enter();
  // A negative price gives 0 and raises a message box; the queued Enter closes it.
  EXPECT_EQ(DM2Pixel(Chart, -1), 0);
  EXPECT_EQ(LastChartMessage().Line1, "Fehler bei DM2Pixel");
  EXPECT_EQ(LastChartMessage().Line2, "Betrag : -1.00");
  EXPECT_TRUE(headless::ScriptEmpty());
  // Bounds of 0 on a logarithmic scale: the bottom lies a decade below.
  SetPriceRange(Chart, 0, 0.8);
  // With a bottom of 0 and a top of 0.8, the bottom becomes 0.08, a decade lower, as rounded to
  // Float48.
  EXPECT_DOUBLE_EQ(Chart.Scale.PriceMin, RoundToFloat48(0.08));
  EXPECT_EQ(DM2Pixel(Chart, 0.8), 70);
}

TEST_F(ChartEngineTest, EqualBoundsNeverDivideByZero) {
  // Equal bounds are widened by 5 percent each way: 50 becomes 47.5 to 52.5.
  SetPriceRange(Chart, 50, 50);
  EXPECT_DOUBLE_EQ(Chart.Scale.PriceMin, 47.5);
  EXPECT_DOUBLE_EQ(Chart.Scale.PriceMax, 52.5);
  EXPECT_EQ(DM2Pixel(Chart, 50), 257);
  Chart.Settings.ChartScale = 1;
  const int logRow = DM2Pixel(Chart, 50);
  EXPECT_GT(logRow, 70);
  EXPECT_LT(logRow, 444);
  Chart.Settings.ChartScale = 0;
  // Bounds of 0 and 0 give a top of 1, and 0 sits at the bottom row.
  SetPriceRange(Chart, 0, 0);
  EXPECT_DOUBLE_EQ(Chart.Scale.PriceMax, 1);
  EXPECT_EQ(DM2Pixel(Chart, 0), 444);

  // A range set by hand without a span: its one price in the middle.
  Chart.Scale.PriceMin = Chart.Scale.PriceMax = 50;
  Chart.Scale.LogMin = Chart.Scale.LogMax = Log10(50.0);
  for (int scale : {0, 1}) {
    Chart.Settings.ChartScale = static_cast<std::uint8_t>(scale);
    EXPECT_EQ(DM2Pixel(Chart, 50), 257);
    EXPECT_EQ(DM2Pixel(Chart, 51), 0);
    EXPECT_EQ(Pixel2DM(Chart, 200), 0);
  }
  EXPECT_TRUE(headless::ScriptEmpty());
}

TEST_F(ChartEngineTest, DateAtXStepsBackAndStopsAtTheOldest) {
  PriceSeries s;
  BuildDays(s, 5, [](int d) { return 100.0 + d; });
  PriceNode* oldest = s.Tail;
  const struct {
    int x;
    int steps;
  } cases[] = {{65, 0}, {69, 0}, {70, 1}, {77, 2}, {65 + 5 * 100, 4}, {60, 4}};
  for (const auto& c : cases) {
    PriceNode* expected = s.Head;
    for (int k = 0; k < c.steps; ++k) expected = expected->Next;
    EXPECT_EQ(DateAtX(Chart, c.x, s.Head), expected) << c.x;
  }
  EXPECT_EQ(DateAtX(Chart, 65 + 5 * 100, s.Head), oldest);
  // A spacing of 0 counts as 1.
  Chart.Settings.ChartSpacing = 0;
  // A spacing of 1 makes x 67 two steps from the newest.
  EXPECT_EQ(DateAtX(Chart, 67, s.Head), s.Head->Next->Next);

  headless::Enter();
  // A null list returns null and shows a message, which the queued Enter closes.
  EXPECT_EQ(DateAtX(Chart, 100, nullptr), nullptr);
  EXPECT_EQ(LastChartMessage().Line1, "Datum nicht gefunden");
  EXPECT_EQ(LastChartMessage().Line2, "Fehler in Kurs-Liste");
  EXPECT_TRUE(headless::ScriptEmpty());
}

// ---- Axes and labels ------------------------------------------------------------

// Pixels of a colour along a grid row inside the plot area.
int GridPixels(int colour, int row) {
  // Counting starts 4 pixels right of the plot's left edge so the y axis is not counted.
  return ChartScreenTest::CountColour(colour, ChartPlotArea().PlotLeft + 4, row, ChartPlotArea().PlotRight, row);
}

TEST_F(ChartEngineTest, AxesAndGridLinesOfTheFirstScale) {
  SetPriceRange(Chart, 100, 200);
  // Slot 1 is the first scale, which draws the axes, the grid, the labels and the scale word.
  Chart.Scale.CurrentSlot = 1;
  ASSERT_TRUE(DrawAxes(Chart, false));
  const int axis = SeriesStyles()[0].Colour, grid = SeriesStyles()[1].Colour;
  // The x axis lies at row 459, 15 rows below the plot bottom.
  EXPECT_EQ(GetPixel(300, 459), axis);  // x axis, 3 pixels thick
  EXPECT_EQ(GetPixel(300, 458), axis);
  EXPECT_EQ(GetPixel(300, 460), axis);
  EXPECT_EQ(GetPixel(65, 300), axis);   // y axis
  // Grid lines lie only at the five rows that split 70 to 444 into quarters.
  for (int row : {70, 164, 257, 351, 444}) EXPECT_GT(GridPixels(grid, row), 200) << row;
  for (int row : {120, 200, 300, 400}) EXPECT_EQ(GridPixels(grid, row), 0) << row;
  // Labels right-aligned left of the axis, and the scale word under them.
  for (int row : {70, 164, 257, 351, 444}) EXPECT_GT(CountColour(grid, 20, row - 3, 63, row + 3), 10) << row;
  EXPECT_GT(CountColour(grid, 30, 456, 63, 462), 10);
  // Nothing is drawn in the top left corner above the labels.
  EXPECT_EQ(CountColour(grid, 0, 0, 63, 60), 0);
}

TEST_F(ChartEngineTest, SecondScaleLabelsOnTheRightWithoutAxes) {
  SetPriceRange(Chart, 10, 20);
  Chart.Scale.CurrentSlot = 2;
  // The second scale draws no axis pixel and puts its labels in the 64 columns at the right edge.
  ASSERT_TRUE(DrawAxes(Chart, true));
  const int colour = SeriesStyles()[2].Colour;
  EXPECT_EQ(CountColour(SeriesStyles()[0].Colour, 0, 0, GetMaxX(), GetMaxY()), 0);
  for (int row : {70, 164, 257, 351, 444}) {
    EXPECT_GT(CountColour(colour, GetMaxX() - 64, row - 3, GetMaxX(), row + 3), 10) << row;
    EXPECT_EQ(CountColour(colour, 0, row - 3, 63, row + 3), 0) << row;
  }
  EXPECT_EQ(CountColour(colour, 0, 452, GetMaxX(), 470) > 0, true);  // the dotted stub only
  EXPECT_EQ(CountColour(colour, 0, 452, 63, 470), 0);           // no scale word
}

// True when the label left of the plot at a row shows exactly `text`:
// the label's pixels are compared with the text written on a cleared strip.
bool LabelReads(const ChartState& chart, int row, const std::string& text) {
  // The label is in the colour of the current slot's style.
  const int colour = SeriesStyles()[chart.Scale.CurrentSlot].Colour;
  std::vector<bool> shown;
  for (int y = row - 4; y <= row + 4; ++y)
    for (int x = 0; x <= 62; ++x) shown.push_back(GetPixel(x, y) == colour);
  // Rewriting the text as a label is drawn, right-justified at PlotLeft - 1, gives the expected
  // pixels; this overwrites the label, so each row is checked once only.
  FillBox(0, row - 4, 62, row + 4, ChartPalette().ChartBack);
  SetTextStyle(kDefaultFont, kHorizDir, 1);
  SetTextJustify(kRightText, kCenterText);
  SetColor(colour);
  OutTextXY(ChartPlotArea().PlotLeft - 1, row, text);
  std::vector<bool> expected;
  for (int y = row - 4; y <= row + 4; ++y)
    for (int x = 0; x <= 62; ++x) expected.push_back(GetPixel(x, y) == colour);
  return shown == expected;
}

TEST_F(ChartEngineTest, ScaleLabelsShowTheirWholeValueAndDiffer) {
  // Labels bottom, top, then the rows 164, 351 and 257.
  const struct {
    int scale;
    double low, high;
    std::vector<std::string> labels;
  } cases[] = {
      {0, 100, 200, {"100.00", "200.00", "174.87", "124.87", "150.00"}},
      {0, 1500000, 1579290.01, {"1500000", "1579290", "1559362", "1519716", "1539645"}},
      {0, 20000000, 99999999, {"20000000", "99999999", "79893047", "39893048", "60000000"}},
      {0, 100000000, 900000000, {"1.00E+08", "9.00E+08", "6.99E+08", "2.99E+08", "5.00E+08"}},
      {0, 0.04, 0.06, {"0.040", "0.060", "0.055", "0.045", "0.050"}},
      {1, 0.04, 0.06, {"0.040", "0.060", "0.054", "0.044", "0.049"}},
      {1, 0.001, 0.8, {"0.001", "0.800", "0.149", "0.005", "0.028"}},
      {1, 0.5, 8, {"0.50", "8.00", "3.99", "1.00", "2.00"}},
  };
  for (const auto& c : cases) {
    SetBkColor(ChartPalette().ChartBack);
    ClearDevice();
    Chart.Settings.ChartScale = static_cast<std::uint8_t>(c.scale);
    SetPriceRange(Chart, c.low, c.high);
    Chart.Scale.CurrentSlot = 1;
    EXPECT_TRUE(DrawAxes(Chart, false)) << c.low;
    const int rows[5] = {444, 70, 164, 351, 257};
    for (int k = 0; k < 5; ++k) {
      EXPECT_TRUE(LabelReads(Chart, rows[k], c.labels[k])) << c.low << ".." << c.high << " row " << rows[k];
      EXPECT_GT(GridPixels(SeriesStyles()[1].Colour, rows[k]), 200) << c.low << " row " << rows[k];
    }
  }
}

// ---- Series ----------------------------------------------------------------------

double Rising(int d) { return 100.0 + d; }

TEST_F(ChartEngineTest, SeriesRunsFromTheNewestPointLeftwards) {
  PriceSeries s;
  BuildDays(s, 100, Rising);
  SetPriceRange(Chart, 100, 201);
  Chart.Scale.PointCount = 100;
  Chart.Scale.CurrentSlot = 1;
  int startX = 0;
  ASSERT_TRUE(PlotSeries(Chart, s.Head, nullptr, 100, startX));
  // A hundred points at a spacing of 5 put the newest one at 65 + 5 * 99 = 560 and the oldest one
  // at 65.
  EXPECT_EQ(startX, 65 + 5 * 99);
  const int colour = SeriesStyles()[1].Colour;
  EXPECT_EQ(GetPixel(560, DM2Pixel(Chart, 200)), colour);
  EXPECT_EQ(GetPixel(65, DM2Pixel(Chart, 101)), colour);
  // x 310 lies 250 pixels, or 50 points, left of the newest: 200 - 50 = 150.
  EXPECT_EQ(GetPixel(310, DM2Pixel(Chart, 150)), colour);
  EXPECT_EQ(CountColour(colour, 561, 0, GetMaxX(), GetMaxY()), 0);
  EXPECT_EQ(CountColour(colour, 0, 0, 64, GetMaxY()), 0);
  EXPECT_TRUE(headless::ScriptEmpty());

  // Given a start x, the newest point is drawn there.
  ClearDevice();
  // Given a start x other than 0, the newest point is drawn there and the start is kept.
  startX = 300;
  ASSERT_TRUE(PlotSeries(Chart, s.Head, nullptr, 100, startX));
  EXPECT_EQ(startX, 300);
  EXPECT_EQ(GetPixel(300, DM2Pixel(Chart, 200)), colour);
  EXPECT_EQ(CountColour(colour, 301, 0, GetMaxX(), GetMaxY()), 0);
}

TEST_F(ChartEngineTest, PricesOfZeroAreLeftOutOfALogarithmicChart) {
  // Ten penny prices, newest first; the zeros sit at the newest point, in
  // the middle and at the oldest point.
  const struct {
    std::vector<int> zeros;  // positions (0 = newest) holding a price of 0
  } cases[] = {{{}}, {{4}}, {{0}}, {{9}}, {{0, 1, 5, 9}}};
  Chart.Settings.ChartScale = 1;
  SetPriceRange(Chart, 0.01, 0.1);
  Chart.Scale.CurrentSlot = 1;
  const int colour = SeriesStyles()[1].Colour;
  for (const auto& c : cases) {
    std::vector<std::pair<std::string, double>> points;
    for (int k = 0; k < 10; ++k) {
      const bool zero = std::find(c.zeros.begin(), c.zeros.end(), k) != c.zeros.end();
      // Prices rise from 0.019 for the newest point (k = 0) to 0.1 for the oldest, with dates
      // 20240120 down to 20240111.
      points.push_back({"202401" + std::to_string(20 - k), zero ? 0.0 : 0.01 + 0.009 * (k + 1)});
    }
    PriceSeries s;
    chart_test::BuildSeries(s, points);
    ClearDevice();
    Chart.Scale.PointCount = 10;
    int startX = 0;
    ASSERT_TRUE(PlotSeries(Chart, s.Head, nullptr, 10, startX)) << c.zeros.size();
    EXPECT_EQ(startX, 65 + 5 * 9);
    // Every price above 0 is a point of the line; a zero makes no mark
    // below the plot and its neighbours are joined across it.
    for (int k = 0; k < 10; ++k) {
      if (points[static_cast<std::size_t>(k)].second == 0) continue;
      // Point k lies at x 110 - 5 * k.
      EXPECT_EQ(GetPixel(110 - 5 * k, DM2Pixel(Chart, points[static_cast<std::size_t>(k)].second)), colour)
          << "zeros " << c.zeros.size() << " point " << k;
    }
    EXPECT_EQ(CountColour(colour, 0, 445, GetMaxX(), GetMaxY()), 0);
    if (c.zeros == std::vector<int>{4}) {
      // With the zero at k = 4 (x 90), the line between its neighbours still crosses x 89 to 91.
      EXPECT_GT(CountColour(colour, 89, 71, 91, 443), 0);
    }
  }
}

TEST_F(ChartEngineTest, VerticalLinesOnlyForPriceSeriesOne) {
  PriceSeries s;
  BuildDays(s, 20, Rising);
  SetPriceRange(Chart, 100, 130);
  Chart.Scale.PointCount = 20;
  Chart.Settings.ChartVerticalLines = 1;
  // The newest of the 20 rising prices is 120, at x 65 + 5 * 19 = 160.
  const int x = 65 + 5 * 19, y = DM2Pixel(Chart, 120);
  for (int slot : {1, 3}) {
    ClearDevice();
    Chart.Scale.CurrentSlot = static_cast<std::uint8_t>(slot);
    int startX = 0;
    ASSERT_TRUE(PlotSeries(Chart, s.Head, nullptr, 20, startX));
    // Counts pixels of the series colour on the column below the point, down to the x axis at row
    // 459.
    const int below = CountColour(SeriesStyles()[slot].Colour, x, y + 3, x, 459);
    if (slot == 1) EXPECT_GT(below, 50);
    else EXPECT_EQ(below, 0);
  }
}

TEST_F(ChartEngineTest, SeriesFailuresAreReported) {
  SetPriceRange(Chart, 100, 200);
  Chart.Scale.CurrentSlot = 1;
  const int colour = SeriesStyles()[1].Colour;

  // A single price gives no line.
  PriceSeries one;
  BuildSeries(one, {{"20240105", 150}});
  Chart.Scale.PointCount = 1;
  int startX = 0;
  headless::Enter();
  // A single point returns true, but it shows a message and draws nothing.
  EXPECT_TRUE(PlotSeries(Chart, one.Head, nullptr, 1, startX));
  EXPECT_EQ(LastChartMessage().Line1, "Es konnte kein Kurs gemalt werden,");
  EXPECT_EQ(LastChartMessage().Line2, "bitte Daten prüfen !"_cp);
  EXPECT_EQ(CountColour(colour, 0, 0, GetMaxX(), GetMaxY()), 0);
  EXPECT_TRUE(headless::ScriptEmpty());

  // A price outside the scale stops the line; what was drawn stays.
  PriceSeries s;
  BuildSeries(s, {{"20240105", 150}, {"20240104", 160}, {"20240103", 250}, {"20240102", 170}});
  Chart.Scale.PointCount = 4;
  startX = 0;
  headless::Enter();
  // The third price, 250, is above 200, so plotting stops with false after the points at x 80 and
  // 75.
  EXPECT_FALSE(PlotSeries(Chart, s.Head, nullptr, 4, startX));
  EXPECT_EQ(LastChartMessage().Line1, "Kurspunkt nicht im");
  EXPECT_EQ(LastChartMessage().Line2, "gültigen Bereich !"_cp);
  EXPECT_EQ(GetPixel(80, DM2Pixel(Chart, 150)), colour);
  EXPECT_EQ(GetPixel(75, DM2Pixel(Chart, 160)), colour);
  EXPECT_EQ(CountColour(colour, 0, 0, 74, GetMaxY()), 0);
  EXPECT_TRUE(headless::ScriptEmpty());

  // The newest price outside: nothing at all.
  ClearDevice();
  // Rebuilding the series with the newest price out of range draws nothing at all.
  BuildSeries(s, {{"20240105", 250}, {"20240104", 160}});
  startX = 0;
  headless::Enter();
  EXPECT_FALSE(PlotSeries(Chart, s.Head, nullptr, 2, startX));
  EXPECT_EQ(CountColour(colour, 0, 0, GetMaxX(), GetMaxY()), 0);
  EXPECT_TRUE(headless::ScriptEmpty());
}

TEST_F(ChartEngineTest, SeriesWithAReferenceStandsAtTheReferenceDates) {
  // Series 1: ten days; series 2 starts a day earlier and lacks day 6.
  PriceSeries first, second;
  BuildSeries(first, {{"20240110", 110}, {"20240109", 109}, {"20240108", 108}, {"20240107", 107},
                      {"20240106", 106}, {"20240105", 105}, {"20240104", 104}, {"20240103", 103},
                      {"20240102", 102}, {"20240101", 101}});
  BuildSeries(second, {{"20240109", 150}, {"20240108", 160}, {"20240107", 170}, {"20240105", 180},
                       {"20240104", 190}});
  SetPriceRange(Chart, 100, 200);
  Chart.Scale.PointCount = 10;
  Chart.Scale.CurrentSlot = 2;
  int startX = 0;
  // The count of 5 is the points of the second series; each is placed at the x of its date in the
  // first, counted from the oldest, 1 January at position 0.
  ASSERT_TRUE(PlotSeries(Chart, second.Head, first.Head, 5, startX));
  EXPECT_EQ(startX, 65 + 5 * 8);  // the x of 9 January in series 1
  const int colour = SeriesStyles()[2].Colour;
  const struct {
    int position;
    double price;
  } points[] = {{8, 150}, {7, 160}, {6, 170}, {4, 180}, {3, 190}};
  for (const auto& p : points)
    EXPECT_EQ(GetPixel(65 + 5 * p.position, DM2Pixel(Chart, p.price)), colour) << p.position;
  // Across the missing day the line runs from 7 to 5 January.
  EXPECT_GT(CountColour(colour, 65 + 5 * 5, DM2Pixel(Chart, 180), 65 + 5 * 5, DM2Pixel(Chart, 170)), 0);
  EXPECT_EQ(CountColour(colour, 65 + 5 * 8 + 1, 0, GetMaxX(), GetMaxY()), 0);
  EXPECT_EQ(CountColour(colour, 0, 0, 65 + 5 * 3 - 1, GetMaxY()), 0);
  EXPECT_TRUE(headless::ScriptEmpty());
}

TEST_F(ChartEngineTest, ReferenceWithoutADateOfTheSeriesSkipsIt) {
  PriceSeries first, second;
  BuildSeries(first, {{"20240110", 110}, {"20240109", 109}, {"20240108", 108}, {"20240106", 106},
                      {"20240105", 105}});
  BuildSeries(second, {{"20240110", 150}, {"20240109", 160}, {"20240108", 170}, {"20240107", 120},
                       {"20240106", 180}, {"20240105", 190}});
  SetPriceRange(Chart, 100, 200);
  Chart.Scale.PointCount = 5;
  Chart.Scale.CurrentSlot = 2;
  int startX = 0;
  ASSERT_TRUE(PlotSeries(Chart, second.Head, first.Head, 6, startX));
  // The first series has five dates, so the newest is at 65 + 5 * 4 = 85.
  EXPECT_EQ(startX, 65 + 5 * 4);
  const int colour = SeriesStyles()[2].Colour;
  const struct {
    int position;
    double price;
  } points[] = {{4, 150}, {3, 160}, {2, 170}, {1, 180}, {0, 190}};
  for (const auto& p : points)
    EXPECT_EQ(GetPixel(65 + 5 * p.position, DM2Pixel(Chart, p.price)), colour) << p.position;
  // The second series' 7 January price of 120 has no date in the first and is skipped.
  EXPECT_EQ(CountColour(colour, 0, DM2Pixel(Chart, 125), GetMaxX(), DM2Pixel(Chart, 115)), 0);  // 7 January not drawn
}

// ---- Message box -------------------------------------------------------------------

TEST_F(ChartEngineTest, MessageLinesAreCutTo37CharactersAndCentred) {
  DrawHintBar();
  const auto before = Screen();
  const std::string forty(40, 'W');
  ShowChartMessage(forty, "kurz", false);
  EXPECT_TRUE(ChartMessageShown());
  // Forty characters are cut to 37.
  EXPECT_EQ(LastChartMessage().Line1, std::string(37, 'W'));
  // The 300 by 40 box is centred: on this screen left is (639 - 300) / 2 = 169 and top is (479 -
  // 40) / 2 = 219.
  const int left = (GetMaxX() - 300) / 2, top = (GetMaxY() - 40) / 2;
  int minX = GetMaxX(), maxX = 0;
  for (int y = top + 5; y <= top + 17; ++y)
    for (int x = 0; x <= GetMaxX(); ++x)
      if (GetPixel(x, y) == ChartPalette().WindowText) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
      }
  // 37 characters of 8 pixels, centred in the 300 pixels of the box.
  EXPECT_GE(minX, left + 2);
  // 37 characters of 8 pixels take 296 pixels within the box's 2-pixel border.
  EXPECT_LE(maxX, left + 2 + 296);
  EXPECT_LT(minX, left + 6);
  EXPECT_EQ(GetPixel(left + 150, top + 30), ChartPalette().WindowFill);
  // The shadow lies 2 pixels right of and below the box.
  EXPECT_EQ(GetPixel(left + 302, top + 42), ChartPalette().ShadowColour);
  // The next box takes the first one away first; removing the last one
  // brings back the screen as it was.
  ShowChartMessage("zweite", "Meldung", false);
  RemoveChartMessage();
  EXPECT_FALSE(ChartMessageShown());
  EXPECT_TRUE(Screen() == before);
}

TEST_F(ChartEngineTest, WaitingMessageEndsOnAKeyOrLeftButtonAndRestoresThePointer) {
  DrawHintBar();
  const auto before = Screen();
  SetChartPointerShape(kArrowShape);
  ShowMouse();
  // The right button does not end it, the key does; then the left button.
  headless::Click(300, 240, 1);
  headless::Extended(scan::kF1);
  headless::Click(310, 240, 0);
  ShowChartMessage("Erste", "Zeile", true);
  EXPECT_EQ(headless::ScriptLeft(), 3u);  // the left click is still to come
  ShowChartMessage("Zweite", "Zeile", true);
  EXPECT_TRUE(headless::ScriptEmpty());
  EXPECT_TRUE(Screen() == before);
  EXPECT_FALSE(KeyPressed());  // both bytes of F1 were taken
  EXPECT_TRUE(MouseShown());
  // The pointer shape that was set before the message comes back.
  EXPECT_EQ(MouseDrvCurrentShape().hotX, kArrowShape.hotX);
  EXPECT_EQ(MouseDrvCurrentShape().cursorMask, kArrowShape.cursorMask);
  // The pointer moves over the whole screen again.
  headless::MouseTo(0, 0);
  int x = -1, y = -1;
  MousePosition(x, y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);

  HideMouse();
  headless::Enter();
  ShowChartMessage("Dritte", "Zeile", true);
  // A pointer hidden before the message stays hidden.
  EXPECT_FALSE(MouseShown());
}

TEST_F(ChartEngineTest, WaitingMessageConfinesThePointerToTheBox) {
  ShowMouse();
  // With an empty script the wait throws ScriptExhausted, which leaves the box and the pointer as
  // they were while waiting.
  EXPECT_THROW(ShowChartMessage("Meldung", "Zeile zwei", true), headless::ScriptExhausted);
  const int left = (GetMaxX() - 300) / 2, top = (GetMaxY() - 40) / 2;
  int x = -1, y = -1;
  MouseDrvPosition(x, y);
  // The pointer is put on the middle of a 10-character stretch: left + (300 - 80) / 2.
  EXPECT_EQ(x, left + (300 - 8 * 10) / 2);
  EXPECT_EQ(y, top + 13);
  EXPECT_EQ(MouseDrvCurrentShape().cursorMask, kCheckShape.cursorMask);
  headless::MouseTo(0, 0);
  MousePosition(x, y);
  // Moving to 0,0 is limited to the box's inner corner.
  EXPECT_EQ(x, left + 1);
  EXPECT_EQ(y, top + 1);
  // "Bitte Taste drücken" under the lines.
  EXPECT_GT(CountColour(ChartPalette().HeadingText, left + 62, top + 32, left + 62 + 152, top + 40), 50);
}

TEST_F(ChartEngineTest, MessageWithoutMemoryUsesTheBottomStrip) {
  // A limit of 0 leaves no memory to save the screen under the box, so the message goes to the
  // bottom strip in the alert colour.
  SetChartImageAllocationLimit(0);
  bool failed = false;
  EXPECT_THROW(ShowChartMessage("Meldung", "x", false, failed), headless::ScriptExhausted);
  EXPECT_GT(CountColour(ChartPalette().AlertText, 5, GetMaxY() - 15, GetMaxX(), GetMaxY()), 200);

  headless::Keys("x");
  ShowChartMessage("Meldung", "x", false, failed);
  EXPECT_TRUE(failed);
  EXPECT_TRUE(headless::ScriptEmpty());
  // The 16 rows of the strip are cleared to the chart background afterwards.
  EXPECT_EQ(CountColour(ChartPalette().ChartBack, 0, GetMaxY() - 15, GetMaxX(), GetMaxY()), 16 * (GetMaxX() + 1));
  EXPECT_FALSE(ChartMessageShown());
}

// ---- A whole small chart against its golden image ----------------------------------

double Wave(int d) { return 100.0 + 15.0 * std::sin(d / 4.0) + d * 0.3; }

TEST_F(ChartEngineTest, SmallChartMatchesTheGoldenImage) {
  PriceSeries prices, average;
  BuildDays(prices, 60, Wave);
  Float48 lo, hi;
  // Sixty prices with a 10-day average give 60 - 10 + 1 = 51 average points, the count plotted
  // below.
  ASSERT_GT(MovingAverageSeries(10, 60, prices, average, lo, hi), 0);
  Chart.Settings.ChartSpacing = 8;
  Chart.Settings.ChartLineWidth = 3;
  Chart.Settings.ChartVerticalLines = 1;
  SetPriceRange(Chart, 80, 140);
  Chart.Scale.PointCount = 60;
  Chart.Scale.CurrentSlot = 1;
  ASSERT_TRUE(DrawAxes(Chart, false));
  int startX = 0;
  ASSERT_TRUE(PlotSeries(Chart, prices.Head, nullptr, 60, startX));
  Chart.Scale.CurrentSlot = 3;
  Chart.Settings.ChartLineWidth = 0;
  // Starting at the prices' start x puts the newest average over the newest price.
  int averageX = startX;
  ASSERT_TRUE(PlotSeries(Chart, average.Head, nullptr, 51, averageX));
  DrawHintBar();

  testing_support::TempDataDir dir;
  const std::string golden = std::string(ZOV_TEST_DATA_DIR) + "/charts/line_chart.png";
  const std::string out = dir.path() + "/line_chart.png";
  ASSERT_EQ(WriteGraphPng(out), grOk);
  // With ZOV_UPDATE_GOLDEN set, the new picture replaces the golden file before the comparison.
  if (std::getenv("ZOV_UPDATE_GOLDEN"))
    std::filesystem::copy_file(out, golden, std::filesystem::copy_options::overwrite_existing);
  PngPicture expected;
  ASSERT_EQ(ReadPng(golden, expected), grOk) << golden;
  ASSERT_EQ(expected.width, 640);
  ASSERT_EQ(expected.height, 480);
  std::string diff;
  // The comparison returns the count of differing pixels, and diff describes them.
  EXPECT_EQ(ComparePictureWithScreen(expected, 0, 0, &diff), 0) << diff;
}

}  // namespace
}  // namespace zov
