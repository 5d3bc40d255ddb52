/*
 * Draws stock price charts on the graphics screen: entering and leaving graphics mode, mapping
 * prices to pixel rows and back on a linear or logarithmic scale, drawing axes, scale labels,
 * price series, title and key bar, and showing centred message boxes. A ChartState carries the
 * settings copied from the configuration plus the scale range, and SetPriceRange must fill that
 * range before DM2Pixel, Pixel2DM or any drawing uses it. The single message box keeps its saved
 * background and last lines in TheMachine().GraphicsMessage, which ShowChartMessage,
 * RemoveChartMessage and the graphics start and end share. Drawing routines hold a
 * PointerVisibility guard while they draw.
 */
#include "charts/chart_engine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <utility>

#include "base/number_format.h"
#include "base/strings.h"
#include "charts/test_hooks.h"
#include "platform/machine/console.h"
#include "base/cp437.h"
#include "platform/graphics/graphics.h"
#include "platform/machine/mouse_driver.h"
#include "platform/graphics/fonts/triplex.h"
#include "store/data_set.h"
#include "ui/boxes.h"
#include "ui/pickers.h"
#include "ui/screen.h"

namespace zov {


namespace {

// Budget for SaveRect: -1 means no limit, a positive value counts down by one per call, and 0
// makes every later SaveRect return an empty image.
long g_imageAllocationsLeft = -1;

// The box's background is no longer on the screen (a new screen, or the
// box was taken away); the lines shown last stay.
void ForgetMessageBackground() {
  // Drops the saved pixels without putting them back and clears Saved; GraphicsMessage.Last keeps
  // the lines for LastChartMessage.
  GraphicsMessageRecord& box = TheMachine().GraphicsMessage;
  box.Background = ScreenImage{};
  box.Saved = false;
}

std::string_view DateOf(const PriceNode* n) { return n->Datum.View(); }

// Column of point position i; e.g. PlotLeft 65 and a step of 4 put i = 3 at x = 77.
int XAt(const ChartState& chart, int i) { return ChartPlotArea().PlotLeft + ChartStep(chart) * i; }

// The value of an unsigned 16-bit coordinate.
int AsWord(int v) { return static_cast<int>(static_cast<std::uint16_t>(v)); }

void UseFont8x8(int horiz, int vert) {
  SetTextStyle(kDefaultFont, kHorizDir, 1);
  SetTextJustify(horiz, vert);
}

}  // namespace

// ---- Settings ---------------------------------------------------------------

namespace {

// The two-colour screens (CGA, Hercules) draw with the monochrome set.
bool ColourScreen() {
  // CGA and Hercules draw with the monochrome palette and series styles; every other driver gets
  // the colour sets.
  const int driver = GetGraphDriver();
  return driver != kCga && driver != kHercMono;
}

}  // namespace

const ChartPaletteRecord& ChartPalette() { return ColourScreen() ? kChartColourSet : kChartMonoSet; }

const SeriesStyleTable& SeriesStyles() { return ColourScreen() ? kSeriesColourStyles : kSeriesMonoStyles; }

PlotAreaRecord PlotAreaFor(int maxX, int maxY) { return {65, 70, maxX - 70, maxY - 35}; }

// The plot area depends only on the screen size; with no graphics screen active it is a
// value-initialised record.
PlotAreaRecord ChartPlotArea() { return GraphActive() ? PlotAreaFor(GetMaxX(), GetMaxY()) : PlotAreaRecord{}; }

// The letters T, W and M map to index 0, 1 and 2; any other letter leaves PriceKindIndex as it
// was. Counts are formatted 4 wide and trimmed (38 → "  38" → "38"). The net error limit gets 5
// decimals (0.001 → "0.00100"). The two point-and-figure texts keep their 2-wide padding (3 → "
// 3").
void DeriveChartTexts(ChartSettingsRecord& s) {
  switch (s.ChartPriceKind) {
    case 'T': s.PriceKindIndex = 0; break;
    case 'W': s.PriceKindIndex = 1; break;
    case 'M': s.PriceKindIndex = 2; break;
    default: break;
  }
  s.MovingAverageText = Trim(FormatInt(s.MovingAverageDays, 4));
  s.TrendPointsText = Trim(FormatInt(s.TrendPoints, 4));
  s.NetErrorText = Trim(FormatReal(s.NetErrorLimit.ToDouble(), 1, 5));
  s.PnfReversalText = FormatInt(s.PnfReversal, 2);
  s.PnfMinTrendText = FormatInt(s.PnfMinTrend, 2);
}

void CopyChartSettings(const ConfigRecord& rec, ChartSettingsRecord& out) {
  out.ChartPriceKind = rec.ChartPriceKind;
  out.ChartScale = rec.ChartScale;
  out.ChartSpacing = rec.ChartSpacing;
  out.ChartVerticalLines = rec.ChartVerticalLines;
  out.ChartLineWidth = rec.ChartLineWidth;
  out.MovingAverageDays = static_cast<std::uint16_t>(rec.MovingAverageDays.Get());
  out.TrendPoints = static_cast<std::uint16_t>(rec.TrendPoints.Get());
  out.NetErrorLimit = rec.NetErrorLimit;
  out.OverlayTitle = rec.OverlayTitle.Str();
  out.PnfReversal = rec.PnfReversal;
  out.PnfMinTrend = rec.PnfMinTrend;
  DeriveChartTexts(out);
  // The overlay title is looked up by name after the copy, so OverlayNode follows whatever name
  // the configuration holds.
  out.OverlayNode = FindTitleByName(out.OverlayTitle);
}

void SetPriceRange(ChartState& chart, double priceMin, double priceMax) {
  // A zero-width range is widened: 0..0 becomes 0..1, and 50..50 becomes 47.5..52.5 (5 % of the
  // price on each side).
  if (priceMin == priceMax) {
    if (priceMin == 0) {
      priceMax = 1;
    } else {
      const double spread = std::fabs(priceMin) * 0.05;
      priceMin -= spread;
      priceMax += spread;
    }
  }
  // A logarithmic scale has no place for 0: its bottom is one decade
  // below the top instead (a caller that knows the smallest price above 0
  // gives that as priceMin).
  if (chart.Settings.ChartScale != 0 && priceMin <= 0) priceMin = priceMax > 0 ? priceMax / 10 : 0.1;
  // E.g. a log scale given 0..200 gets 20..200; if the top is still not above the bottom
  // afterwards, it becomes ten times the bottom.
  if (chart.Settings.ChartScale != 0 && priceMax <= priceMin) priceMax = priceMin * 10;
  chart.Scale.PriceMin = RoundToFloat48(priceMin);
  chart.Scale.PriceMax = RoundToFloat48(priceMax);
  // The logarithms come from the rounded prices, so the linear and log ends describe the same
  // stored values.
  chart.Scale.LogMin = RoundToFloat48(Log10(chart.Scale.PriceMin));
  chart.Scale.LogMax = RoundToFloat48(Log10(chart.Scale.PriceMax));
}

// ---- Graphics screen ------------------------------------------------------------

void StartChartGraphics(ChartState& chart, int& driver, int& mode, int& status) {
  // The four known drivers each get their ...Hi mode; any other driver keeps the mode passed in.
  // The caller reads success from status, and on failure no chart state is touched.
  switch (driver) {
    case kCga: mode = kCgaHi; break;
    case kEga: mode = kEgaHi; break;
    case kHercMono: mode = kHercMonoHi; break;
    case kVga: mode = kVgaHi; break;
    default: break;
  }
  InitGraph(driver, mode, "");
  status = GraphResult();
  if (status == grOk) {
    GraphDefaults();
    TheMachine().MouseModeChanged = true;
    chart.Scale.CurrentSlot = 0;
    // The message record is reset, not restored: a background saved before graphics mode does not
    // belong to this screen.
    TheMachine().GraphicsMessage = GraphicsMessageRecord{};
    CopyChartSettings(Data().Config, chart.Settings);
    // The driver counts in pixels of the graphics screen now.
    MouseDrvSetVirtualScreen(GetMaxX() + 1, GetMaxY() + 1);
    if (TheMachine().MousePresent) {
      MouseXRange(0, GetMaxX());
      MouseYRange(0, GetMaxY());
    }
    // Leaves the shadow colour as the current solid fill for later fills.
    SetFillStyle(kSolidFill, ChartPalette().ShadowColour);
  }
}

void EndChartGraphics() {
  // The message background is forgotten before CloseGraph because its pixels mean nothing on the
  // text screen. The mouse then returns to a 640×200 virtual screen with matching ranges.
  HideMouse();
  ForgetMessageBackground();
  CloseGraph();
  MouseDrvSetVirtualScreen(640, 200);
  if (TheMachine().MousePresent) {
    MouseXRange(0, 639);
    MouseYRange(0, 199);
  }
  SetCursorShape(kCursorHidden);
  TheMachine().MouseModeChanged = true;
  ShowMouse();
}

// ---- Primitives -----------------------------------------------------------------

void SetChartPointerShape(const MouseShape& shape) {
  // Records the shape so ShowChartMessage can put it back after showing its own pointer.
  TheMachine().CurrentMouseShape = shape;
  MouseSetShape(shape);
}

// Coordinates are read as unsigned 16-bit values, then ordered and clamped to the screen. A
// negative value therefore lands past the right or bottom edge and is clamped there; e.g. x1 = -1,
// x2 = 100 gives 100..GetMaxX().
void ClipRect(int& x1, int& y1, int& x2, int& y2) {
  x1 = AsWord(x1);
  y1 = AsWord(y1);
  x2 = AsWord(x2);
  y2 = AsWord(y2);
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  if (x1 > GetMaxX()) x1 = GetMaxX();
  if (x2 > GetMaxX()) x2 = GetMaxX();
  if (y1 > GetMaxY()) y1 = GetMaxY();
  if (y2 > GetMaxY()) y2 = GetMaxY();
}

void FillBox(int x1, int y1, int x2, int y2, int colour) {
  PointerVisibility pointer;
  ClipRect(x1, y1, x2, y2);
  SetFillStyle(kSolidFill, colour);
  SetColor(colour);
  SetLineStyle(kSolidLn, 0, kNormWidth);
  // The fill is a closed five-point polygon whose outline uses the same colour, so the edges match
  // the inside.
  const PointType corners[5] = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}, {x1, y1}};
  FillPoly(5, corners);
}

void RecolourRect(int x1, int y1, int x2, int y2, int oldColour, int newColour) {
  PointerVisibility pointer;
  ClipRect(x1, y1, x2, y2);
  // Pixel by pixel: only pixels exactly in oldColour change, so text and lines in other colours
  // survive.
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x)
      if (GetPixel(x, y) == oldColour) PutPixel(x, y, newColour);
}

void InvertRect(int x1, int y1, int x2, int y2) {
  PointerVisibility pointer;
  ClipRect(x1, y1, x2, y2);
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) {
      // Only colours 0 and 1 swap; pixels of any other colour stay as they are.
      const int c = GetPixel(x, y);
      if (c == 0) PutPixel(x, y, 1);
      else if (c == 1) PutPixel(x, y, 0);
    }
}

void SetChartImageAllocationLimit(long n) { g_imageAllocationsLeft = n; }

ScreenImage SaveRect(int x1, int y1, int x2, int y2) {
  ScreenImage image;
  // The budget is spent before allocating, so a failed allocation still uses up one call.
  if (g_imageAllocationsLeft == 0) return image;
  if (g_imageAllocationsLeft > 0) --g_imageAllocationsLeft;
  const std::size_t size = ImageSize(x1, y1, x2, y2);
  image.Buffer.reset(new (std::nothrow) std::uint8_t[size]);
  // An empty image (allocation failed or budget used up) is returned; callers test the image
  // before use.
  if (!image.Buffer) return image;
  image.Size = size;
  image.Left = x1;
  image.Top = y1;
  PointerVisibility pointer;
  GetImage(x1, y1, x2, y2, image.Buffer.get());
  return image;
}

void RestoreRect(ScreenImage& image) {
  // An empty image does nothing. After the put the image is emptied, so a second restore of the
  // same image draws nothing.
  if (!image) return;
  {
    PointerVisibility pointer;
    PutImage(image.Left, image.Top, image.Buffer.get(), kCopyPut);
  }
  image = ScreenImage{};
}

// ---- Messages -------------------------------------------------------------------

void WaitKeyOrLeftClick() {
  // Busy-polls until a key or a left click arrives; either one is consumed.
  for (;;) {
    const KeyOrClick in = PollKeyOrLeftClick();
    if (in.Key != 0 || in.Click) return;
  }
}

void RemoveChartMessage() {
  GraphicsMessageRecord& box = TheMachine().GraphicsMessage;
  // Pixels are put back only when a background exists and is marked as shown.
  if (box.Background && box.Saved) RestoreRect(box.Background);
  ForgetMessageBackground();
}

bool ChartMessageShown() { return TheMachine().GraphicsMessage.Saved; }

const ChartMessageText& LastChartMessage() { return TheMachine().GraphicsMessage.Last; }

void ShowChartMessage(std::string_view line1, std::string_view line2, bool wait, bool& failed) {
  PointerVisibility pointer;
  // The box is 300×40 pixels centred on the screen; e.g. on 640×480 (GetMaxX 639, GetMaxY 479) it
  // spans x 169..469 and y 219..259.
  const int left = (GetMaxX() - 300) / 2, right = left + 300;
  const int top = (GetMaxY() - 40) / 2, bottom = top + 40;
  const std::string_view text1 = line1.substr(0, 37), text2 = line2.substr(0, 37);
  failed = false;
  // Recorded before anything can fail, so LastChartMessage reports the lines (cut to 37
  // characters) even when no box appears.
  TheMachine().GraphicsMessage.Last = {std::string(text1), std::string(text2)};
  const MouseShape oldShape = TheMachine().CurrentMouseShape;
  RemoveChartMessage();

  // The saved area reaches 3 pixels past the box to the right and below, covering the shadow drawn
  // at offsets +4..+2.
  ScreenImage image = SaveRect(left, top, right + 3, bottom + 3);
  // Out of memory: a notice goes on the bottom 16 rows, the code waits for a key (a click is not
  // enough), clears the rows and reports failure through failed.
  if (!image) {
    UseFont8x8(kLeftText, kCenterText);
    FillBox(0, GetMaxY() - 15, GetMaxX(), GetMaxY(), ChartPalette().ChartBack);
    SetColor(ChartPalette().AlertText);
    OutTextXY(5, GetMaxY() - 10, "Der Speicher hat nicht ausgereicht, um eine Meldung auszugeben !!!"_cp);
    while (!KeyPressed()) {
    }
    ReadKeyCode();
    FillBox(0, GetMaxY() - 15, GetMaxX(), GetMaxY(), ChartPalette().ChartBack);
    failed = true;
    return;
  }
  TheMachine().GraphicsMessage.Background = std::move(image);
  TheMachine().GraphicsMessage.Saved = true;
  if (TheMachine().MousePresent) SetChartPointerShape(kCheckShape);

  // Shadow first, then the window 1 pixel inside the frame, so the shadow shows only to the lower
  // right.
  FillBox(left + 4, top + 4, right + 2, bottom + 2, ChartPalette().ShadowColour);
  FillBox(left + 1, top + 1, right - 1, bottom - 1, ChartPalette().WindowFill);
  UseFont8x8(kLeftText, kCenterText);
  SetColor(ChartPalette().WindowText);
  // Each line is centred in the 300-pixel width; e.g. 20 characters of the 8×8 font (160 pixels)
  // start at left + 70.
  const int x2 = left + (300 - TextWidth(text2)) / 2;
  OutTextXY(left + (300 - TextWidth(text1)) / 2, top + 13, text1);
  OutTextXY(x2, top + 23, text2);
  // Without wait the box stays up with the check pointer; a later RemoveChartMessage or
  // ShowChartMessage takes it away.
  if (!wait) return;

  SetColor(ChartPalette().HeadingText);
  OutTextXY(left + 62, top + 36, "Bitte Taste drücken"_cp);
  if (TheMachine().MousePresent) {
    // While waiting, the pointer is confined to the box and placed at the start of the second
    // line.
    MouseXRange(left + 1, right + 2);
    MouseYRange(top + 1, bottom - 1);
    MouseSetPos(x2, top + 13);
  }
  ShowMouse();
  WaitKeyOrLeftClick();
  RemoveChartMessage();
  // After the box goes, the previous pointer shape and the full-screen ranges come back.
  if (TheMachine().MousePresent) {
    SetChartPointerShape(oldShape);
    MouseXRange(0, GetMaxX());
    MouseYRange(0, GetMaxY());
  }
  HideMouse();
}

void ShowChartMessage(std::string_view line1, std::string_view line2, bool wait) {
  bool failed = false;
  ShowChartMessage(line1, line2, wait, failed);
}

// ---- Conversions ------------------------------------------------------------------

int DM2Pixel(const ChartState& chart, double price) {
  // Returns the screen row of a price, or 0 when the row falls outside the plot; callers treat 0
  // as failure. E.g. prices 100..200 over rows 70..370 put 150 at 370 - 50·(300/100) = 220.
  const PlotAreaRecord a = ChartPlotArea();
  const ScaleStateRecord& s = chart.Scale;
  const double height = a.PlotBottom - a.PlotTop;
  // A scale without a range shows its one price in the middle.
  const double middle = (a.PlotTop + a.PlotBottom) / 2;
  double row;
  if (chart.Settings.ChartScale == 0) {
    const double span = s.PriceMax - s.PriceMin;
    // A range of zero width places only its own price (in the middle); -1 marks any other price as
    // off the plot.
    if (span == 0) row = price == s.PriceMin ? middle : -1;
    else row = a.PlotBottom - (price - s.PriceMin) * (height / span);
  } else if (price > 0) {
    const double span = s.LogMax - s.LogMin;
    if (span == 0) row = Log10(price) == s.LogMin ? middle : -1;
    else row = a.PlotBottom - (Log10(price) - s.LogMin) / span * height;
  } else {
    // On a log scale a price of 0 or below has no row: a waiting message is shown and 0 is
    // returned.
    ShowChartMessage("Fehler bei DM2Pixel", Cat("Betrag : ", FormatReal(price, 5, 2)), true);
    return 0;
  }
  row = std::round(row);
  if (!(row >= a.PlotTop && row <= a.PlotBottom)) return 0;
  return static_cast<int>(row);
}

// Inverse of DM2Pixel. Only values strictly inside PriceMin..PriceMax are returned, so the rows on
// the plot's edges themselves read as 0; e.g. 100..200 over rows 70..370 gives row 220 → 100 +
// 100·150/300 = 150.
double Pixel2DM(const ChartState& chart, int row) {
  const PlotAreaRecord a = ChartPlotArea();
  const ScaleStateRecord& s = chart.Scale;
  const double height = a.PlotBottom - a.PlotTop;
  double v;
  if (chart.Settings.ChartScale == 0) {
    v = s.PriceMin + (s.PriceMax - s.PriceMin) * ((a.PlotBottom - row) / height);
  } else {
    // Prices of 1 or less have logarithms of 0 or less: they read back
    // like any other price.
    const double logValue = s.LogMin + (a.PlotBottom - row) * (s.LogMax - s.LogMin) / height;
    v = Pow10(logValue);
  }
  return (v > s.PriceMin && v < s.PriceMax) ? v : 0;
}

PriceNode* DateAtX(const ChartState& chart, int x, PriceNode* head) {
  if (!head) {
    ShowChartMessage("Datum nicht gefunden", "Fehler in Kurs-Liste", true);
    return nullptr;
  }
  // Walks one node per step from head and stops at the last node. An x left of PlotLeft wraps to a
  // large unsigned count and so also ends at the last node; e.g. x = 60 with PlotLeft 65 gives
  // 65531.
  const int steps = AsWord(x - ChartPlotArea().PlotLeft) / ChartStep(chart);
  PriceNode* node = head;
  for (int k = 0; k < steps && node->Next; ++k) node = node->Next;
  return node;
}

// ---- Axes and series ----------------------------------------------------------------

bool DrawAxes(const ChartState& chart, bool secondScale) {
  PointerVisibility pointer;
  // The first scale draws the time axis 15 pixels below the plot with an arrowhead at its right
  // end, and the price axis with an arrowhead at its top.
  if (!secondScale) {
    const PlotAreaRecord a = ChartPlotArea();
    SetColor(SeriesStyles()[0].Colour);
    SetLineStyle(kSolidLn, 0, kThickWidth);
    const int axisY = a.PlotBottom + 15;
    Line(a.PlotLeft, axisY, a.PlotRight, axisY);
    Line(a.PlotRight - 3, axisY - 3, a.PlotRight, axisY);
    Line(a.PlotRight - 3, axisY + 3, a.PlotRight, axisY);
    Line(a.PlotLeft, a.PlotBottom, a.PlotLeft, a.PlotTop - 5);
    Line(a.PlotLeft - 3, a.PlotTop - 2, a.PlotLeft, a.PlotTop - 5);
    Line(a.PlotLeft + 3, a.PlotTop - 2, a.PlotLeft, a.PlotTop - 5);
  }
  return DrawScaleLabels(chart, secondScale);
}

bool DrawScaleLabels(const ChartState& chart, bool secondScale) {
  PointerVisibility pointer;
  const PlotAreaRecord a = ChartPlotArea();
  const std::string_view word = chart.Settings.ChartScale == 0 ? "Lin" : "Log";
  // The series slot's colour ties each price scale to the line it measures.
  SetColor(SeriesStyles()[chart.Scale.CurrentSlot % kSeriesSlots].Colour);
  SetLineStyle(kDottedLn, 0, kThickWidth);
  Line(a.PlotLeft, a.PlotBottom + 15, a.PlotLeft, a.PlotBottom);
  SetLineStyle(kDottedLn, 0, kNormWidth);

  int labelX;
  if (!secondScale) {
    UseFont8x8(kRightText, kCenterText);
    labelX = a.PlotLeft - 1;
  } else {
    UseFont8x8(kLeftText, kCenterText);
    // The second scale writes its labels left-justified at the right edge, leaving room for an
    // eight-character label.
    labelX = GetMaxX() - TextWidth("23456.78");
  }
  const double height = a.PlotBottom - a.PlotTop;
  // Grid rows sit at a quarter, three quarters and half of the plot height, in that order.
  const int rows[3] = {a.PlotTop + static_cast<int>(std::round(height / 4)),
                       a.PlotTop + static_cast<int>(std::round(height / 4 * 3)),
                       a.PlotTop + static_cast<int>(std::round(height / 2))};
  // The prices of the grid rows first: all labels of a scale are written
  // with one number of decimals, chosen from all of them.
  std::vector<double> values = {chart.Scale.PriceMin, chart.Scale.PriceMax};
  for (int row : rows) {
    const double v = Pixel2DM(chart, row);
    // A row that reads as 0 from Pixel2DM stops the grid there; the function then returns false
    // because fewer than three rows were drawn.
    if (v == 0) break;
    values.push_back(v);
  }
  const std::vector<std::string> labels = ScaleLabelTexts(values);

  // A waiting message box may have changed the drawing state.
  SetColor(SeriesStyles()[chart.Scale.CurrentSlot % kSeriesSlots].Colour);
  SetLineStyle(kDottedLn, 0, kNormWidth);
  UseFont8x8(secondScale ? kLeftText : kRightText, kCenterText);
  // labels[0] is PriceMin at the bottom edge and labels[1] PriceMax at the top; the grid rows
  // follow from index 2 on.
  OutTextXY(labelX, a.PlotBottom, labels[0]);
  OutTextXY(labelX, a.PlotTop, labels[1]);
  Line(a.PlotLeft, a.PlotTop, a.PlotRight, a.PlotTop);
  Line(a.PlotLeft, a.PlotBottom, a.PlotRight, a.PlotBottom);
  const int drawn = static_cast<int>(values.size()) - 2;
  for (int k = 0; k < drawn; ++k) {
    Line(a.PlotLeft, rows[k], a.PlotRight, rows[k]);
    OutTextXY(labelX, rows[k], labels[static_cast<std::size_t>(k) + 2]);
  }
  // "Lin" or "Log" appears under the first scale only, and only when all three grid rows were
  // drawn.
  if (!secondScale && drawn == 3) OutTextXY(labelX, a.PlotBottom + 15, word);
  return drawn == 3;
}

// Chooses one format for all labels of a scale, 5 wide: 2 decimals first, then fewer until every
// label fits kScaleLabelChars, then exponent form, then more decimals (up to 6) while labels
// collide.
std::vector<std::string> ScaleLabelTexts(const std::vector<double>& values) {
  auto format = [&](int decimals) {
    std::vector<std::string> out;
    for (double v : values) out.push_back(FormatReal(v, 5, decimals));
    return out;
  };
  auto fits = [](const std::vector<std::string>& texts) {
    return std::all_of(texts.begin(), texts.end(),
                       [](const std::string& t) { return t.size() <= kScaleLabelChars; });
  };
  auto distinct = [&](std::vector<std::string> texts) {
    // A price other than 0 that reads as 0 has lost its value too.
    for (std::size_t k = 0; k < texts.size(); ++k)
      if (values[k] != 0 && texts[k].find_first_of("123456789") == std::string::npos) return false;
    std::sort(texts.begin(), texts.end());
    return std::adjacent_find(texts.begin(), texts.end()) == texts.end();
  };
  // Two decimals as long as the whole value fits; fewer as it grows.
  int decimals = 2;
  std::vector<std::string> texts = format(decimals);
  while (!fits(texts) && decimals > 0) texts = format(--decimals);
  if (!fits(texts)) {
    // Beyond 99 999 999: mantissa and exponent.
    texts.clear();
    for (double v : values) {
      char buffer[32];
      // Exponent form with 2 mantissa decimals for positive values (123456789 → "1.23E+08") and 1
      // decimal for negative ones. It is returned as is, without the distinctness check.
      std::snprintf(buffer, sizeof buffer, "%.*E", v < 0 ? 1 : 2, v);
      texts.push_back(buffer);
    }
    return texts;
  }
  // More decimals while two labels read alike and the wider ones still fit
  // (a penny stock's 0.055 and 0.050 would both read 0.05).
  while (!distinct(texts) && decimals < 6) {
    std::vector<std::string> finer = format(decimals + 1);
    if (!fits(finer)) break;
    texts = std::move(finer);
    ++decimals;
  }
  return texts;
}

// Compares date strings. The node moves back while its date is before the reference's and forward
// while after, stopping at either list end. If the reference is still later than where the node
// stopped, the reference advances one. A null reference aligns trivially.
bool AlignToReference(PriceNode*& node, PriceNode*& reference) {
  if (!reference) return true;
  while (DateOf(node) < DateOf(reference) && node->Prev) node = node->Prev;
  while (DateOf(node) > DateOf(reference) && node->Next) node = node->Next;
  const bool equal = DateOf(node) == DateOf(reference);
  if (DateOf(reference) > DateOf(node) && reference->Next) reference = reference->Next;
  return equal;
}

// Draws the list from head onward, one position further left per node. The position starts at
// PointCount - 1 or at the column startX gives, and the walk stops at position 0. With PointCount
// 100 and startX 0, the head sits at i = 99 and at most 100 points are drawn. startX is in/out:
// when 0 on entry it returns the head's column.
bool PlotSeries(const ChartState& chart, PriceNode* head, PriceNode* reference, int count, int& startX) {
  (void)count;  // with a reference the dates decide; without one PointCount does
  PointerVisibility pointer;
  const PlotAreaRecord a = ChartPlotArea();
  if (!head) {
    ShowChartMessage("Es konnte kein Kurs gemalt werden,", "bitte Daten prüfen !"_cp, true);
    return true;
  }
  const SeriesStyleEntry style = SeriesStyles()[chart.Scale.CurrentSlot % kSeriesSlots];
  auto useSeriesStyle = [&] {
    SetColor(style.Colour);
    SetLineStyle(kUserBitLn, style.Pattern, chart.Settings.ChartLineWidth);
  };
  useSeriesStyle();

  int i = chart.Scale.PointCount - 1;
  if (startX != 0) i = AsWord(startX - a.PlotLeft) / ChartStep(chart);
  if (reference) {
    // Each reference date at or after the head's date moves the head one position left, minus one.
    // A reference starting at the head's date leaves i unchanged; a reference one date newer
    // shifts the head one step left.
    if (DateOf(reference) >= DateOf(head)) ++i;
    while (reference && DateOf(reference) >= DateOf(head)) {
      reference = reference->Next;
      --i;
    }
  }
  if (startX == 0) startX = XAt(chart, i);

  // A logarithmic scale has no place for a price of 0 (or below): such a
  // point is left out and the line joins its neighbours across it.
  const bool logScale = chart.Settings.ChartScale != 0;
  auto placeable = [&](const PriceNode* n) { return !logScale || n->Kurs.ToDouble() > 0; };
  bool havePrev = placeable(head);
  int yPrev = 0;
  if (havePrev) {
    yPrev = DM2Pixel(chart, head->Kurs.ToDouble());
    // The first point lying off the scale ends the drawing at once and reports failure.
    if (yPrev == 0) {
      ShowChartMessage("Kurspunkt nicht im", "gültigen Bereich !"_cp, true);
      return false;
    }
    useSeriesStyle();
  }

  int xPrev = XAt(chart, i);
  bool ok = true, drawnAny = false, done = i <= 0;
  // Vertical drop lines are drawn only for the series in slot 1, and only when the setting is 1.
  const bool verticalLines = chart.Settings.ChartVerticalLines == 1 && chart.Scale.CurrentSlot == 1;
  PriceNode* node = head;
  while (node->Next && !done) {
    node = node->Next;
    PriceNode* const referenceBefore = reference;
    // After a match the reference moves one date further, so it stays one position ahead of the
    // next node.
    if (AlignToReference(node, reference)) {
      if (reference && reference->Next) reference = reference->Next;
      if (!placeable(node)) {
        // Left out: the next point is joined to the one drawn last.
      } else if (!havePrev) {
        yPrev = DM2Pixel(chart, node->Kurs.ToDouble());
        if (yPrev == 0) {
          ShowChartMessage("Kurspunkt nicht im", "gültigen Bereich !"_cp, true);
          ok = false;
          done = true;
        }
        useSeriesStyle();
        havePrev = true;
        // After skipped points the first placeable point becomes the start; nothing is drawn to
        // it.
        xPrev = XAt(chart, i - 1);
      } else {
        const int y = DM2Pixel(chart, node->Kurs.ToDouble());
        // Rows up to 8 pixels above the plot and 3 below still count as inside for drawing a
        // segment.
        const auto inside = [&](int row) { return row > a.PlotTop - 8 && row < a.PlotBottom + 3; };
        if (y != 0 && inside(y) && inside(yPrev)) {
          // From the point drawn last: across a date the series lacks, that
          // point lies more than one step to the right.
          Line(XAt(chart, i - 1), y, xPrev, yPrev);
          drawnAny = true;
          if (verticalLines) {
            SetLineStyle(kDottedLn, 0, kNormWidth);
            // The drop line runs from the earlier point down to the time axis, 15 pixels below the
            // plot.
            Line(xPrev, yPrev, xPrev, a.PlotBottom + 15);
            useSeriesStyle();
          }
        } else {
          ShowChartMessage("Kurspunkt nicht im", "gültigen Bereich !"_cp, true);
          ok = false;
          done = true;
        }
        yPrev = y;
        xPrev = XAt(chart, i - 1);
      }
    } else if (reference == referenceBefore && reference && reference->Next) {
      // No point at this date. The reference moves on by one date per
      // position; when the alignment already moved it, once is enough.
      reference = reference->Next;
    }
    --i;
    // Position 0 is the last one drawn; the loop ends there even if the list goes on.
    if (i <= 0) done = true;
  }
  // A series with no segment drawn also gets the message, even when the result is still true.
  if (!drawnAny) ShowChartMessage("Es konnte kein Kurs gemalt werden,", "bitte Daten prüfen !"_cp, true);
  return ok;
}

namespace {

// Highest and lowest font unit (y downwards) the glyphs of a text reach in
// the stroked font; false for a text without a drawn point.
bool StrokedInkUnits(std::string_view text, int& top, int& bottom) {
  // Starting values lie far outside any glyph, so an empty text (or one with no drawn points) ends
  // with top > bottom.
  top = 1 << 20;
  bottom = -(1 << 20);
  for (unsigned char ch : text) {
    const StrokeGlyph& gl = kTriplexGlyphs[ch];
    for (int k = 0; k < gl.count; ++k) {
      const int uy = kTriplexPoints[2 * (gl.start + k) + 1];
      if (kTriplexPoints[2 * (gl.start + k)] == -128) continue;
      top = std::min(top, uy);
      bottom = std::max(bottom, uy);
    }
  }
  return top <= bottom;
}

}  // namespace

ChartTitleLayout ChartTitlePlacement(std::string_view name) {
  // The deepest descender of the font sets the base line, so every title
  // of one size stands on the same line; a title whose accents would
  // reach into the key bar at size 3 is drawn at size 2.
  int top = 0, bottom = 0;
  if (!StrokedInkUnits(name, top, bottom)) return {3, kChartTitleBottom - 7};
  constexpr int kDescender = 7;  // font units below the base line
  ChartTitleLayout layout{};
  for (int size = 3; size >= 1; --size) {
    const double f = size / 3.0;
    // The base line depends on the deeper of the font's descender and the title's own lowest ink,
    // scaled by size/3. E.g. a title reaching 5 units below the base line still uses 7: 7 pixels
    // at size 3, lround(4.67) = 5 at size 2.
    const int below = static_cast<int>(std::lround(std::max(kDescender, bottom - kTriplexBaseLine) * f));
    layout = {size, kChartTitleBottom - below};
    const int inkTop = layout.BaseLine + static_cast<int>(std::lround((top - kTriplexBaseLine) * f));
    const int inkBottom = layout.BaseLine + static_cast<int>(std::lround((bottom - kTriplexBaseLine) * f));
    SetTextStyle(kTriplexFont, kHorizDir, size);
    const int left = (GetMaxX() - TextWidth(name)) / 2;
    // The "Bezugskurs" labels at the sides start at row kReferenceLabelTop.
    const bool clearOfLabels = inkBottom < kReferenceLabelTop || (left > kReferenceLabelWidth + 4 &&
                                                                   left + TextWidth(name) < GetMaxX() - kReferenceLabelWidth - 4);
    // The first size that is clear at the top and of the side labels wins; if none is, the size-1
    // layout comes back anyway.
    if (inkTop >= kChartTitleTop && clearOfLabels) break;
  }
  return layout;
}

void DrawChartTitle(std::string_view name) {
  PointerVisibility pointer;
  const ChartTitleLayout layout = ChartTitlePlacement(name);
  SetTextStyle(kTriplexFont, kHorizDir, layout.Size);
  SetTextJustify(kLeftText, kBottomText);
  SetColor(ChartPalette().ChartAccent);
  OutTextXY((GetMaxX() - TextWidth(name)) / 2, layout.BaseLine, name);
  // Leaves the 8×8 font, left- and bottom-justified, for the text that follows.
  UseFont8x8(kLeftText, kBottomText);
}

void DrawHintBar() {
  PointerVisibility pointer;
  // The shadow box is offset 3 pixels right and down, so it shows at the lower right of the bar on
  // the bottom 14 rows.
  FillBox(3, GetMaxY() - 13, GetMaxX(), GetMaxY(), ChartPalette().ShadowColour);
  FillBox(0, GetMaxY() - 13, GetMaxX() - 3, GetMaxY() - 3, ChartPalette().WindowFill);
  UseFont8x8(kLeftText, kBottomText);
  SetColor(ChartPalette().WindowText);
  OutTextXY(40, GetMaxY() - 3, " - Titel");
  OutTextXY(GetMaxX() - 104, GetMaxY() - 3, "+ Titel");
  OutTextXY(256, GetMaxY() - 3, "ALT-F10 = Hardcopy");
}

TitleNode* AskChartTitle(std::string_view header) {
  ScreenHeader(header);
  TextColor(TheMachine().ScreenPalette.DeskText);
  TextBackground(TheMachine().ScreenPalette.DeskBack);
  WriteAt(5, 6, "Aktientitel eingeben : ");
  TitleNode* title = Data().CurrentTitle.Node;
  std::string name;
  int key = 0;
  SelectTitle(28, 6, ' ', title, name, key);
  // No title comes back when the picker leaves none or ends with a key code of 0 or below; the
  // current title is then left unchanged.
  if (!title || key <= 0) return nullptr;
  Data().CurrentTitle.Set(title);
  TextColor(TheMachine().ScreenPalette.FieldText);
  TextBackground(TheMachine().ScreenPalette.FieldBack);
  // The chosen title's name is rewritten in the field colours over whatever the picker left there.
  WriteAt(28, 6, title->Aktienname.View());
  return title;
}

}  // namespace zov
