// The Point & Figure chart (menu command 202): one title's prices read
// backwards from the newest, turned into columns of "x" (rising) and "o"
// (falling) in a grid of 8 x 8 pixel cells at the box size and reversal of
// the chart settings, with a search for horizontal and sloping trend lines
// along the tops and bottoms of the columns.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace zov {

struct ChartState;

inline constexpr int kPnfMaxColumns = 63;
inline constexpr int kPnfMaxRows = 46;

// Columns 1 (oldest, left) to Columns (newest, right), rows 1 (highest
// price) to Rows. Cells outside the grid read as blank and take no writes,
// so no fill can run past its column.
struct PnfGrid {
  int Columns = kPnfMaxColumns;
  int Rows = kPnfMaxRows;
  std::array<char, kPnfMaxColumns * kPnfMaxRows> Cells{};

  void Clear() { Cells.fill(' '); }
  bool Inside(int c, int r) const { return c >= 1 && c <= Columns && r >= 1 && r <= Rows; }
  char At(int c, int r) const {
    return Inside(c, r) ? Cells[static_cast<std::size_t>((c - 1) * kPnfMaxRows + (r - 1))] : ' ';
  }
  void Put(int c, int r, char ch) {
    if (Inside(c, r)) Cells[static_cast<std::size_t>((c - 1) * kPnfMaxRows + (r - 1))] = ch;
  }
  // Row of the first non-blank cell from the top (top) or from the bottom;
  // 0 for an empty column.
  int TopEnd(int c) const;
  int BottomEnd(int c) const;
};

// Grid size for a graphics driver (AdapterKind): 63 columns; 46 rows on
// VGA, 30 on EGA and Hercules, 11 on CGA. Any other driver gets the rows
// that fit its plot area (at most 46, at least 1).
void PnfGridSize(int adapterKind, int plotHeight, int& columns, int& rows);

// Row of a price on the current linear scale (DM2Pixel of the chart
// engine), limited to 1..rows; a price above the scale is row 1, below it
// the bottom row.
int PnfRowOf(const ChartState& chart, double price, int rows);

// Reads the next older price of the chart's kind: false when there is
// none (the scan ends).
using PnfPriceReader = std::function<bool(double& price, std::string& dateKey)>;

inline constexpr int kPnfTooFewPrices = 1;  // fewer than three prices of the kind
inline constexpr int kPnfCorrupt = 2;       // a price outside KursMin..KursMax

struct PnfScanResult {
  int FirstColumn = 0;
  int FirstRow = 0;         // row of the newest price
  bool Rising = true;       // direction of the oldest column
  int TurningPoints = 0;
  std::string NewestDate;   // DateKeys of the newest and the oldest price read
  std::string OldestDate;
  // By column (index 1 to Columns, empty for columns left blank): the
  // DateKey of the price that ends the column, its turning point; the
  // newest column ends with the newest price.
  std::vector<std::string> ColumnDates;
};

// Builds the grid (cleared first) from the prices newest first. box: price
// of one box (> 0); reversal: boxes a movement must exceed; kursMin,
// kursMax: the title's stored extremes, against which every price after the
// first three is tested. Result 0, kPnfTooFewPrices or kPnfCorrupt (the
// scan stopped there).
int BuildPnfGrid(const ChartState& chart, PnfGrid& grid, const PnfPriceReader& nextOlder, double box, int reversal,
                 double kursMin, double kursMax, PnfScanResult& scan);

struct PnfTrendLine {
  int C1 = 0, R1 = 0, C2 = 0, R2 = 0;
  int Slope = 0;     // rows per two columns; 0 horizontal
  bool Top = true;   // along the column tops (else the bottoms)
};

// All trend lines of the grid touching at least minTrend columns, in the
// order they are drawn: column by column, tops before bottoms, horizontal
// before sloping.
std::vector<PnfTrendLine> FindPnfTrendLines(const PnfGrid& grid, int minTrend);

struct PnfLinePixels {
  int X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
};
// Screen end points of a line (extended by two columns near the right
// edge when it stays inside the plot area).
PnfLinePixels PnfLineToPixels(const PnfTrendLine& line, int columns, int firstColumn);

// The dialog of menu command 202.
void RunPointFigure();
// The chart of RunPointFigure for `title` on the graphics screen already
// started, without its event loop; box 0 takes the box from the range of
// the prices. With dates, the columns where a new month (or year) begins
// are labelled below the grid. False when nothing could be drawn (a
// message waits).
struct TitleNode;
bool DrawPointFigureChart(ChartState& chart, TitleNode& title, double box, bool dates = false);

}  // namespace zov
