// The chart engine: one graphics screen and one set of drawing rules for the
// line chart and the Point & Figure chart. It starts the graphics screen,
// keeps the colour roles, line styles, plot rectangle and working copies of
// the chart settings, converts between prices and pixel rows on a linear or
// logarithmic scale, draws the axes with their labelled grid and a price
// series as a connected line, and shows the graphic message box.
//
// Every drawing operation keeps the mouse pointer's visibility as it found
// it: the pointer is hidden while drawing and shown again only when it was
// visible before.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "charts/neural_net.h"
#include "platform/machine/keys.h"
#include "store/config.h"
#include "store/float48.h"
#include "store/lists.h"
#include "ui/screen.h"
#include "ui/screen_state.h"

namespace zov {

// ---- Colour roles and line styles ---------------------------------------

struct ChartPaletteRecord {
  std::uint8_t ChartBack, ChartAccent, WindowFill, WindowText, SelectedText, AlertText,
      HeadingText, FieldFill, ShadowColour;
};
inline constexpr ChartPaletteRecord kChartColourSet = {11, 13, 10, 1, 15, 12, 4, 10, 8};
inline constexpr ChartPaletteRecord kChartMonoSet = {0, 15, 15, 0, 15, 0, 0, 0, 8};
// The colour roles of the graphics screen in use: the monochrome set on the
// two-colour screens, else the colour set.
const ChartPaletteRecord& ChartPalette();

struct SeriesStyleEntry {
  std::uint8_t Colour;
  std::uint16_t Pattern;  // a set bit draws a pixel; repeats along the line
};
inline constexpr int kSeriesSlots = 9;
using SeriesStyleTable = std::array<SeriesStyleEntry, kSeriesSlots>;
// Slots: 0 axes, 1 price series 1, 2 price series 2, 3/4/5/6 the 38-, 100-,
// 200- and N-day averages, 7 regression and trend lines, 8 interpolation.
inline constexpr SeriesStyleTable kSeriesColourStyles = {{{8, 0xFFFF},
                                                          {13, 0xFFFF},
                                                          {9, 0xFFFF},
                                                          {8, 0x4924},
                                                          {8, 0x6DB6},
                                                          {8, 0x5AD6},
                                                          {8, 0x71C7},
                                                          {12, 0xFFFF},
                                                          {14, 0xFFFF}}};
inline constexpr SeriesStyleTable kSeriesMonoStyles = {{{15, 0xFFFF},
                                                        {15, 0xFFFF},
                                                        {15, 0x5555},
                                                        {15, 0x4924},
                                                        {15, 0x6DB6},
                                                        {15, 0x5AD6},
                                                        {15, 0x71C7},
                                                        {15, 0xFFFF},
                                                        {15, 0x6666}}};
// The line styles of the graphics screen in use (colour or monochrome).
const SeriesStyleTable& SeriesStyles();

// ---- Screen and plot area ------------------------------------------------

// The screen's largest x and y come from the graphics library
// (GetMaxX(), GetMaxY()); the charts keep no copy of them.

struct PlotAreaRecord {
  int PlotLeft = 65, PlotTop = 70, PlotRight = 569, PlotBottom = 444;
};
// PlotLeft 65, PlotTop 70, PlotRight maxX - 70, PlotBottom maxY - 35.
PlotAreaRecord PlotAreaFor(int maxX, int maxY);
// The plot area of the graphics screen in use (of the 640 x 480 screen
// while none is active).
PlotAreaRecord ChartPlotArea();

// ---- Working copies of the chart settings --------------------------------

struct ChartSettingsRecord {
  char ChartPriceKind = 'T';           // 'T' daily, 'W' weekly, 'M' monthly
  std::uint8_t PriceKindIndex = 0;     // 0 'T', 1 'W', 2 'M'
  std::uint8_t ChartScale = 0;         // 0 linear, 1 logarithmic
  std::uint8_t ChartSpacing = 5;       // pixels between neighbouring points
  std::uint8_t ChartVerticalLines = 0; // 1: dotted line from each price down to the x axis
  std::uint8_t ChartLineWidth = 0;     // 0 or 3, handed to the library as it is
  std::uint16_t MovingAverageDays = 90;
  std::string MovingAverageText;
  std::uint16_t TrendPoints = 30;
  std::string TrendPointsText;
  Float48 NetErrorLimit;
  std::string NetErrorText;
  std::string OverlayTitle;
  TitleNode* OverlayNode = nullptr;
  std::uint8_t PnfReversal = 3;
  std::string PnfReversalText;
  std::uint8_t PnfMinTrend = 3;
  std::string PnfMinTrendText;
};

// Copies the chart fields of the parameter record, derives the texts and
// the price-kind index (a kind other than T, W, M leaves the index as it
// was) and looks up the overlay title in the title list.
void CopyChartSettings(const ConfigRecord& rec, ChartSettingsRecord& out);
// The texts derived from the numbers (after the numbers changed).
void DeriveChartTexts(ChartSettingsRecord& s);

// The distance between two points as every position computation uses it:
// ChartSpacing, but at least 1 (a spacing of 0 would put every point on
// one column and divide by zero when positions are turned into points).

// ---- Scale -----------------------------------------------------------------

struct ScaleStateRecord {
  double PriceMin = 0;  // price at PlotBottom
  double PriceMax = 0;  // price at PlotTop
  double LogMin = 0;    // Log10 of PriceMin and PriceMax
  double LogMax = 0;
  std::uint16_t PointCount = 0;       // x positions of the current series
  PriceNode* CurrentList = nullptr;   // head (newest) of the series worked on
  std::uint8_t CurrentSlot = 0;       // SeriesStyles() slot of the next drawing
};

// The state of one chart: the dialog that shows a chart (line chart,
// Point & Figure chart, the chart commands) owns it and hands it to the
// drawing functions. The screen's size, plot area, colours and line styles
// are not part of it: they follow from the graphics screen in use.
struct ChartState {
  ChartSettingsRecord Settings;  // working copies of the chart settings
  ScaleStateRecord Scale;
  InterpolationNetRecord Net;    // the net of the last interpolation
};

inline int ChartStep(const ChartState& chart) {
  return chart.Settings.ChartSpacing < 1 ? 1 : chart.Settings.ChartSpacing;
}

// Sets PriceMin and PriceMax (values as a stored Float48 reads them) and
// their logarithms. Equal bounds (all prices of a title the same) are
// moved 5 % apart around the price (0 becomes 0..1), so the price is drawn
// in the middle of the plot and both scales have a range.
void SetPriceRange(ChartState& chart, double priceMin, double priceMax);

// ---- Graphics screen -------------------------------------------------------

// Starts the graphics screen for a chart. driver: AdapterKind (0 detects);
// mode is chosen from it. status: 0 or the library's error code. On success
// the chart settings are copied from the parameter record,
// CurrentSlot is 0, no message box is saved, the mouse driver works in the
// pixels of the graphics screen over the whole screen, and the mode-changed
// flag is raised.
void StartChartGraphics(ChartState& chart, int& driver, int& mode, int& status);
// Ends a chart's graphics screen: hides the pointer, closes the graphics
// screen, gives the mouse driver the text screen's pixels again, hides the
// text cursor, raises the mode-changed flag and shows the pointer.
void EndChartGraphics();

// ---- Primitives --------------------------------------------------------------

// Ordered corners limited to the screen. Coordinates count as unsigned
// 16-bit values: a negative one is very large and ends up at the maximum.
void ClipRect(int& x1, int& y1, int& x2, int& y2);
// Filled rectangle including both edges.
void FillBox(int x1, int y1, int x2, int y2, int colour);
// Every pixel of oldColour in the rectangle becomes newColour.
void RecolourRect(int x1, int y1, int x2, int y2, int oldColour, int newColour);
// Pixels of colour 0 become 1 and of colour 1 become 0.
void InvertRect(int x1, int y1, int x2, int y2);

// Saves the rectangle; an empty image when no memory was available.
ScreenImage SaveRect(int x1, int y1, int x2, int y2);
// Puts the image back at its corner (plain copy) and releases it.
void RestoreRect(ScreenImage& image);

// The pointer shape as the chart operations set it: remembered in
// CurrentMouseShape and handed to the driver.
void SetChartPointerShape(const MouseShape& shape);


// ---- Messages ---------------------------------------------------------------

// The centred two-line box (each line cut to 37 characters). With wait it
// stays until a key or a left button press and is then removed; without
// wait it stays with its background saved until the next box or
// RemoveChartMessage. failed: no memory for the background (a one-line
// notice at the bottom was shown instead).
void ShowChartMessage(std::string_view line1, std::string_view line2, bool wait, bool& failed);
void ShowChartMessage(std::string_view line1, std::string_view line2, bool wait);
void RemoveChartMessage();
// True while a box shown without wait keeps its background saved.
bool ChartMessageShown();
// The lines of the box shown last, as shown (cut to 37 characters).
using ChartMessageText = GraphicsMessageText;
const ChartMessageText& LastChartMessage();

// Waits for a key (read and thrown away, both bytes of an extended key) or
// a left button press.
void WaitKeyOrLeftClick();

// ---- Conversions ------------------------------------------------------------

// Pixel row of a price in PlotTop..PlotBottom, or 0.
int DM2Pixel(const ChartState& chart, double price);
// Price of a pixel row, strictly between PriceMin and PriceMax, or 0.
double Pixel2DM(const ChartState& chart, int row);
// The node (x - PlotLeft) div ChartStep(chart) steps older than the head (the
// oldest when the list is shorter); null only for an empty list.
PriceNode* DateAtX(const ChartState& chart, int x, PriceNode* head);

// ---- Drawing ------------------------------------------------------------------

// Axes (first scale only) and the labelled grid; false when a grid label
// could not be computed.
bool DrawAxes(const ChartState& chart, bool secondScale);
bool DrawScaleLabels(const ChartState& chart, bool secondScale);
// The widest scale label: the room left of the plot area in the 8x8 font.
inline constexpr std::size_t kScaleLabelChars = 8;
// The labels of a scale's prices, one number of decimals for all: two
// while the whole value fits in kScaleLabelChars characters, fewer as the
// values grow (mantissa and exponent beyond 99 999 999), more (up to six)
// while two labels read alike or a price other than 0 reads as 0, and the
// finer ones still fit.
std::vector<std::string> ScaleLabelTexts(const std::vector<double>& values);
// Draws a series as a line from its newest point (right) to the older ones.
// With a reference, points are drawn only at dates the reference has too,
// each at the x of that date; count is then not used. startX: 0 computes
// it (and returns where the newest point lies), else the newest point's x.
// False when a point fell outside the plot area.
bool PlotSeries(const ChartState& chart, PriceNode* head, PriceNode* reference, int count, int& startX);
// Moves node and reference to matching dates; true when they are equal
// (always true without a reference).
bool AlignToReference(PriceNode*& node, PriceNode*& reference);
// The chart's title centred in the stroked font between the key bar (its
// two-line form ends at row 27) and the date-range line (8x8 font, rows 58
// to 65): every pixel of the glyphs, accents and descenders included, lies
// in rows kChartTitleTop to kChartTitleBottom, so neither bar nor the date
// line touches it.
inline constexpr int kChartTitleTop = 28;
inline constexpr int kChartTitleBottom = 57;
// The bottom row of the date-range line below the title.
inline constexpr int kChartDateLineY = 65;
// The "Bezugskurs" label of a second scale: rows from kReferenceLabelTop,
// kReferenceLabelWidth pixels from either edge.
inline constexpr int kReferenceLabelTop = 56;
inline constexpr int kReferenceLabelWidth = 112;
struct ChartTitleLayout {
  int Size;      // the stroked font's size: 3, smaller only when 3 does not fit
  int BaseLine;  // the row of the base line
};
ChartTitleLayout ChartTitlePlacement(std::string_view name);
void DrawChartTitle(std::string_view name);
// The hint bar on the bottom rows (" - Titel", "ALT-F10 = Hardcopy",
// "+ Titel").
void DrawHintBar();

// ---- Chart keys -------------------------------------------------------------

// The charts read keys as KeyCodes (platform/machine/keys.h); a click inside the
// plot area gives kChartPlotClick.
inline constexpr int kChartKeyExtended = key::kExtended;
inline constexpr int kChartF1 = key::Extended(scan::kF1), kChartF10 = key::Extended(scan::kF10),
                     kChartHome = key::Extended(scan::kHome), kChartUp = key::Extended(scan::kUp),
                     kChartPgUp = key::Extended(scan::kPgUp), kChartLeft = key::Extended(scan::kLeft),
                     kChartRight = key::Extended(scan::kRight), kChartEnd = key::Extended(scan::kEnd),
                     kChartDown = key::Extended(scan::kDown), kChartPgDn = key::Extended(scan::kPgDn),
                     kChartIns = key::Extended(scan::kIns), kChartDel = key::Extended(scan::kDel),
                     kChartPlotClick = kChartF10 + 1,  // the code after F10, no key gives it
                     kChartAltF9 = key::Extended(scan::kAltF1 + 8), kChartAltF10 = key::Extended(scan::kAltF1 + 9);

// The charts' title question in text mode: header, prompt and title field.
// The chosen title becomes CurrentTitle and stands in the field; null when
// none was chosen.
TitleNode* AskChartTitle(std::string_view header);

}  // namespace zov
