/*
 * Builds and shows a Point & Figure chart of one title's prices. BuildPnfGrid pulls prices newest
 * first through a reader callback and puts a mark for each turning point one column further left.
 * It then fills the columns from the oldest to the newest, alternating rising 'x' and falling 'o'.
 * PnfRowOf maps prices to rows on the chart's current scale, so the scale must be set before the
 * build. FindPnfTrendLines and PnfLineToPixels work on the finished grid. DrawPnfChart sets the
 * scale, reads the price file and draws, and RunPointFigure repeats it with RunEventLoop until
 * PnfState.Quit is set, keeping the user's ChartScale aside at 0 meanwhile.
 */
#include "charts/pf_chart.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <string>

#include "base/number_format.h"
#include "base/strings.h"
#include "charts/chart_engine.h"
#include "charts/chart_hardcopy.h"
#include "charts/chart_parameters.h"
#include "charts/test_hooks.h"
#include "charts/time_axis.h"
#include "platform/machine/console.h"
#include "base/cp437.h"
#include "platform/graphics/graphics.h"
#include "store/data_set.h"
#include "store/dates.h"
#include "store/float48.h"
#include "store/lists.h"
#include "store/price_file.h"
#include "ui/boxes.h"
#include "ui/pickers.h"
#include "ui/screen.h"

namespace zov {

// ---- Grid -----------------------------------------------------------------------

int PnfGrid::TopEnd(int c) const {
  // Row 1 is the highest price, so this finds the column's highest mark; BottomEnd scans the other
  // way for its lowest.
  for (int r = 1; r <= Rows; ++r)
    if (At(c, r) != ' ') return r;
  return 0;
}

int PnfGrid::BottomEnd(int c) const {
  for (int r = Rows; r >= 1; --r)
    if (At(c, r) != ' ') return r;
  return 0;
}

// Example of the default branch: a plot 200 pixels high gives 200 / 8 = 25 rows, one per 8-pixel
// cell.
void PnfGridSize(int adapterKind, int plotHeight, int& columns, int& rows) {
  columns = kPnfMaxColumns;
  switch (adapterKind) {
    case kVga: rows = 46; break;
    case kEga:
    case kHercMono: rows = 30; break;
    case kCga: rows = 11; break;
    default: rows = std::clamp(plotHeight / 8, 1, kPnfMaxRows); break;
  }
}

int PnfRowOf(const ChartState& chart, double price, int rows) {
  const int top = ChartPlotArea().PlotTop, bottom = ChartPlotArea().PlotBottom;
  const double boxPixels = RoundToFloat48(static_cast<double>(bottom - top) / rows);
  const int pixel = DM2Pixel(chart, price);
  int row;
  if (pixel == 0) {
    // Off the scale: the edge on its side.
    row = price > (chart.Scale.PriceMin + chart.Scale.PriceMax) / 2 ? 1 : rows;
  } else {
    // Rows count from 1 at PlotTop: with PlotTop 40, PlotBottom 408 and 46 rows a box is 8 pixels,
    // so pixel 100 lands in row trunc(60 / 8) + 1 = 8.
    row = static_cast<int>(std::trunc((pixel - top) / boxPixels)) + 1;
  }
  // The clamp also catches pixel 408 in that example, whose quotient 46 would give row 47.
  return std::clamp(row, 1, rows);
}

namespace {

// Fills column c with ch from the start row s towards the column's next
// mark in direction dir (-1 up, +1 down) and returns the row of that mark.
// When the mark lies behind the start row the column keeps it alone; an
// empty column is filled to its edge.
int FillColumn(PnfGrid& grid, int c, int s, char ch, int dir) {
  int r = s;
  while (grid.Inside(c, r) && grid.At(c, r) == ' ') r += dir;
  if (grid.Inside(c, r)) {
    for (int k = s; k != r; k += dir) grid.Put(c, k, ch);
    return r;
  }
  int back = s - dir;
  while (grid.Inside(c, back) && grid.At(c, back) == ' ') back -= dir;
  if (grid.Inside(c, back)) return back;
  int k = s;
  for (; grid.Inside(c, k); k += dir) grid.Put(c, k, ch);
  // k has stepped one row past the edge, so k - dir is the last cell filled, the column's new end.
  return k - dir;
}

}  // namespace

int BuildPnfGrid(const ChartState& chart, PnfGrid& grid, const PnfPriceReader& nextOlder, double box, int reversal,
                 double kursMin, double kursMax, PnfScanResult& scan) {
  grid.Clear();
  scan = PnfScanResult{};
  // w is the reversal in boxes: a move must exceed w boxes to count, and the move after a turning
  // point must be at least w.
  const int nc = grid.Columns, nr = grid.Rows, w = reversal;

  // Phase 1: turning points, newest to oldest.
  double first[3];
  std::string date, firstDates[3];
  // The first three prices skip the KursMin/KursMax test that every later one gets; fewer than
  // three return kPnfTooFewPrices with the grid only cleared.
  for (int i = 0; i < 3; ++i) {
    if (!nextOlder(first[i], date)) return kPnfTooFewPrices;
    if (i == 0) scan.NewestDate = date;
    scan.OldestDate = date;
    firstDates[i] = date;
  }
  double p1 = first[0], p2 = first[1], p3 = first[2];
  std::string date2 = firstDates[1], date3 = firstDates[2];
  // One slot per column plus an unused slot 0, so column numbers index it directly; columns left
  // blank keep an empty date.
  scan.ColumnDates.assign(static_cast<std::size_t>(nc) + 1, std::string());
  scan.ColumnDates[static_cast<std::size_t>(nc)] = scan.NewestDate;
  const double newest = p1;
  int column = nc;
  int row = PnfRowOf(chart, p1, nr);
  // The newest price is marked '?' until the last step writes the newest column over it.
  grid.Put(nc, row, '?');
  scan.FirstRow = row;
  bool rising = true;

  // p1, p2, p3 are a window of three prices, newest to oldest. Example with box 1 and w 3: p1 10,
  // p2 15, p3 11 give d = 4 > 3, a rise into p2, and d2 = -5, a fall of at least 3 after it. So p2
  // is a top, and 'x' goes at its row into the next column to the left.
  while (column > 1) {
    const double d = Float48Div(Float48Sub(p2, p3), box);
    // A move of at most w boxes leaves p1 and p2 in place and only replaces p3 by the next older
    // price, so small swings are absorbed until p3 lies far enough from p2.
    if (std::fabs(d) > w) {
      rising = d > 0;
      row = PnfRowOf(chart, p2, nr);
      const double d2 = Float48Div(Float48Sub(p1, p2), box);
      if (std::fabs(d2) >= w) {
        if (d2 < 0 && rising) {
          // A top marked 'x' and a bottom marked 'o' each take a new column, whose date is the
          // turning price's.
          grid.Put(--column, row, 'x');
          ++scan.TurningPoints;
          scan.ColumnDates[static_cast<std::size_t>(column)] = date2;
        } else if (d2 > 0 && !rising) {
          grid.Put(--column, row, 'o');
          ++scan.TurningPoints;
          scan.ColumnDates[static_cast<std::size_t>(column)] = date2;
        }
      }
      // Once p2 and p3 are far enough apart the window slides one price older, whether or not p2
      // turned.
      p1 = p2;
      p2 = p3;
      date2 = date3;
    }
    double price = 0;
    // The scan ends when the reader runs dry or, through the loop condition, once column 1 has
    // been taken.
    if (!nextOlder(price, date)) break;
    // A price outside the title's stored extremes aborts with the grid partly built.
    if (price < kursMin || price > kursMax) return kPnfCorrupt;
    p3 = price;
    date3 = date;
    scan.OldestDate = date;
  }

  // Without a turning point the one column runs from the oldest price read
  // to the newest, in the direction between them.
  if (scan.TurningPoints == 0) rising = newest >= p3;
  // The oldest price read is marked in the leftmost column used; with no turning point that is the
  // newest column itself.
  row = PnfRowOf(chart, p3, nr);
  grid.Put(column, row, rising ? 'x' : 'o');
  scan.FirstColumn = column;
  scan.Rising = rising;

  // column stays at nc only when no turning point was found, so the chart is one column between
  // the oldest and the newest price's rows, writing over the '?'.
  if (column == nc) {
    const char ch = rising ? 'x' : 'o';
    for (int r = std::min(row, scan.FirstRow); r <= std::max(row, scan.FirstRow); ++r)
      grid.Put(nc, r, ch);
    return 0;
  }

  // Phase 2: the columns filled from left to right.
  if (grid.At(column, row) == 'o') {
    for (int j = row + 1; j <= nr; ++j) {
      if (grid.At(column, j) != 'o') continue;
      for (int k = row + 1; k < j; ++k) grid.Put(column, k, 'o');
      row = j;
      break;
    }
    ++column;
    row -= w;
    rising = true;
  } else if (grid.At(column, row) == 'x') {
    for (int j = row - 1; j >= 1; --j) {
      if (grid.At(column, j) != 'x') continue;
      for (int k = row - 1; k > j; --k) grid.Put(column, k, 'x');
      row = j;
      break;
    }
    ++column;
    row += w;
    rising = false;
  }
  // Each middle column is filled from its start row towards its own turning-point mark. The next
  // column starts w rows beyond that mark, going the other way: a rising column ending at row 10
  // with w 3 starts the falling one at row 13.
  while (column < nc) {
    // A start w rows beyond a mark near the edge can leave the grid; the clamp pulls it back to
    // row 1 or Rows.
    row = std::clamp(row, 1, nr);
    const int end = FillColumn(grid, column, row, rising ? 'x' : 'o', rising ? -1 : 1);
    row = rising ? end + w : end - w;
    ++column;
    rising = !rising;
  }
  row = std::clamp(row, 1, nr);
  // The newest column runs from its start row to the newest price's row, replacing the '?'. If the
  // start row is not on the far side of that row, only the newest price's cell is marked.
  if (rising) {
    grid.Put(nc, scan.FirstRow, 'x');
    for (int r = row; r > scan.FirstRow; --r) grid.Put(nc, r, 'x');
  } else {
    grid.Put(nc, scan.FirstRow, 'o');
    for (int r = row; r < scan.FirstRow; ++r) grid.Put(nc, r, 'o');
  }
  return 0;
}

// ---- Trend lines -------------------------------------------------------------

namespace {

int EndOf(const PnfGrid& grid, int c, bool top) { return top ? grid.TopEnd(c) : grid.BottomEnd(c); }

// The cell is its column's end in the line's direction: nothing above it
// (top) or below it (bottom) inside the grid.
bool IsEndCell(const PnfGrid& grid, int c, int r, bool top) {
  return grid.At(c, top ? r - 1 : r + 1) == ' ';
}

// The column before point (k, r) must not cut through a line of slope s.
bool NeighbourPasses(const PnfGrid& grid, int k, int r, int s, bool top) {
  // Example for a top line with s = -3 at row 10: h1 = 2, so the column before must have its top
  // at row 12 or lower, at or under the line halfway between the two touching columns.
  if (s == 0) return true;
  const int h = std::abs(s) / 2, h1 = (std::abs(s) + 1) / 2;
  const int f = EndOf(grid, k - 1, top);
  if (top) return s > 0 ? f >= r - h : f >= r + h1;
  return s < 0 ? f <= r + h : f <= r - h1;
}

}  // namespace

std::vector<PnfTrendLine> FindPnfTrendLines(const PnfGrid& grid, int minTrend) {
  std::vector<PnfTrendLine> lines;
  const int nc = grid.Columns, nr = grid.Rows;
  // Each column's top and bottom end starts one horizontal and one sloping candidate; no start is
  // skipped, so lines may overlap.
  for (int c = 1; c <= nc; ++c) {
    for (const bool top : {true, false}) {
      const int e = EndOf(grid, c, top);
      if (e == 0) continue;
      const char ch = grid.At(c, e);

      int counted = 0, last = c;
      // Horizontal: a later column whose cell at that row is blank is passed, one whose end sits
      // there with the same mark extends the line, and anything else ends it.
      for (int k = c + 1; k <= nc; ++k) {
        const char v = grid.At(k, e);
        if (v == ' ') continue;
        if (v != ch || !IsEndCell(grid, k, e, top)) break;
        ++counted;
        last = k;
      }
      // counted leaves out the starting column, so minTrend 3 needs two more touching columns.
      if (counted >= minTrend - 1) lines.push_back({c, e, last, e, 0, top});

      // Sloping lines touch every second column; s, in rows per two columns, comes from the end of
      // column c + 2.
      if (c + 2 > nc) continue;
      const int e2 = EndOf(grid, c + 2, top);
      const int s = e2 - e;
      if (e2 == 0 || s == 0 || !NeighbourPasses(grid, c + 2, e2, s, top)) continue;
      counted = 0;
      int lastC = c + 2, lastR = e2;
      // At column c + 2 * step the line lies at row e + step * s, e.g. e 20 and s -2 give rows 18,
      // 16, 14 at columns c + 2, c + 4, c + 6.
      for (int k = c + 4, step = 2; k <= nc; k += 2, ++step) {
        const int r = e + step * s;
        if (r < 1 || r > nr) break;
        const char v = grid.At(k, r);
        if (v == ch) {
          if (!IsEndCell(grid, k, r, top) || !NeighbourPasses(grid, k, r, s, top)) break;
          ++counted;
          lastC = k;
          lastR = r;
        } else if (v == ' ') {
          const int f = EndOf(grid, k, top);
          if ((s < 0 && f < r) || (s > 0 && f > r)) break;
        } else {
          break;
        }
      }
      // The first two columns already touch, so counted > minTrend - 3 means at least minTrend
      // touching columns.
      if (counted > minTrend - 3) lines.push_back({c, e, lastC, lastR, s, top});
    }
  }
  return lines;
}

PnfLinePixels PnfLineToPixels(const PnfTrendLine& line, int columns, int firstColumn) {
  int c1 = line.C1, r1 = line.R1, c2 = line.C2, r2 = line.R2;
  const int top = ChartPlotArea().PlotTop, bottom = ChartPlotArea().PlotBottom;
  // A line ending within six columns of the right edge is extended two columns along its slope in
  // whole rows. For example, (50, 20) to (60, 10) gives r3 = 20 - 10 * 12 / 10 = 8 at column 62.
  // The extension is kept only while that row's pixel lies between PlotTop and PlotBottom.
  if (c2 > columns - 6 && c2 != c1) {
    const int r3 = r1 + (r2 - r1) * (c2 + 2 - c1) / (c2 - c1);
    if (top <= top + 8 * r3 && top + 8 * r3 <= bottom) {
      c2 += 2;
      r2 = r3;
    }
  }
  // k counts columns from FirstColumn as 1, the same numbering ColumnX uses for the marks.
  const int k1 = c1 - (firstColumn - 1);
  int k2 = c2 - (firstColumn - 1);
  int dx, dy;
  // Marks are centred on their cells, so the offsets of 4 move the ends to cell corners, above the
  // tops or below the bottoms. A horizontal line also runs one column further, to cover the last
  // cell's right half.
  if (line.Slope == 0) {
    dx = -4;
    ++k2;
    dy = line.Top ? -4 : 4;
  } else if (line.Slope > 0) {
    dx = line.Top ? 4 : -4;
    dy = line.Top ? -4 : 4;
  } else {
    dx = line.Top ? -4 : 4;
    dy = line.Top ? -4 : 4;
  }
  const int left = ChartPlotArea().PlotLeft;
  return {left + 8 * k1 + dx, top + 8 * r1 + dy, left + 8 * k2 + dx, top + 8 * r2 + dy};
}

// ---- Dialog ----------------------------------------------------------------------

namespace {

// One-shot test hook: RunPointFigure reads it and clears it.
bool g_failNextGrid = false;

// Shared by the drawing, the event loop and the title steps; Grid belongs to the caller, and Quit
// ends RunPointFigure's redraw loop.
struct PnfState {
  explicit PnfState(ChartState& chart) : Chart(chart) {}
  ChartState& Chart;
  TitleNode* Title = nullptr;
  PnfGrid* Grid = nullptr;
  PnfScanResult Scan;
  bool Quit = false;
  // The user's ChartScale, held here while the setting stays 0 for this chart.
  std::uint8_t SavedScale = 0;
  double Box = 0;  // 0: from the range of the title's prices
};

void Font8x8(int horiz, int vert) {
  SetTextStyle(kDefaultFont, kHorizDir, 1);
  SetTextJustify(horiz, vert);
}

void WaitMessage(std::string_view line1, std::string_view line2) {
  RemoveChartMessage();
  ShowChartMessage(line1, line2, true);
}

// 'W' and 'M' have their own labels; any other kind falls to the last one.
std::string_view KindLabel(char kind) {
  switch (kind) {
    case 'W': return "Wochenkurse: ";
    case 'M': return "Monatskurse: ";
    default: return "Tageskurse: ";
  }
}

// The x of the middle of a column.
int ColumnX(const PnfState& st, int column) { return ChartPlotArea().PlotLeft + 8 * (column - st.Scan.FirstColumn + 1); }

// The date range of the prices the chart shows, as written under its title.
std::string PnfDateLine(const PnfState& st) {
  ChartState& chart = st.Chart;
  return Cat(KindLabel(chart.Settings.ChartPriceKind), KeyToScreenDate(st.Scan.OldestDate), " bis ",
             KeyToScreenDate(st.Scan.NewestDate));
}

// One drawing of the chart; false when the dialog ends instead.
bool DrawPnfChart(PnfState& st) {
  ChartState& chart = st.Chart;
  PnfGrid& grid = *st.Grid;
  {
    PointerVisibility pointer;
    SetBkColor(ChartPalette().ChartBack);
    ClearDevice();
    DrawChartTitle(Trim(st.Title->Aktienname.View()));

    // Header bar with a shadow over the cleared top strip; its labels lie within the x ranges
    // ClickCode tests.
    FillBox(0, 0, GetMaxX(), 27, ChartPalette().ChartBack);
    FillBox(3, 3, GetMaxX(), 14, ChartPalette().ShadowColour);
    FillBox(0, 0, GetMaxX() - 3, 11, ChartPalette().WindowFill);
    Font8x8(kLeftText, kBottomText);
    SetColor(ChartPalette().HeadingText);
    OutTextXY(4, 10, "       ESC=Ende    F01=Parms   F03=Trends");
  }
  DrawHintBar();
  ShowChartMessage("Kurs wird aufbereitet.", "Bitte warten", false);

  PriceFile file;
  std::int32_t count = 0;
  // A failed open shows its message but leaves count 0, so it also ends in the too-few-data path
  // below.
  if (OpenPriceFile(Trim(st.Title->DosName.View()), file, FileOpenMode::ReadOnly) != 0) {
    WaitMessage("Kursdatei leer oder ", "nicht vorhanden");
  } else if (PriceRecordCount(file, count) != 0) {
    count = 0;
  }
  // Fewer than four records end the dialog.
  if (count - 1 < 3) {
    WaitMessage("Zuwenig Daten in der Kursdatei !", "");
    RemoveChartMessage();
    st.Quit = true;
    return false;
  }

  const double kursMin = st.Title->KursMin.ToDouble(), kursMax = st.Title->KursMax.ToDouble();
  if (st.Box > 0) {
    // A given box is the price step of one row: the scale spans the rows'
    // boxes around the title's range.
    const double box = RoundToFloat48(st.Box);
    // Example: box 1 and 46 rows span 46; prices 80 to 110 fit (30 <= 45). The scale is centred on
    // 95 and aligned down to a box, low = floor(72) = 72, so it runs 72 to 118. The minimum box
    // shown is the range over Rows - 1.
    const double span = box * grid.Rows;
    if (kursMax - kursMin > span - box) {
      WaitMessage("Kästchen zu klein für die Kurse,"_cp,
                  Cat("mindestens ", FormatReal((kursMax - kursMin) / (grid.Rows - 1), 1, 2)));
      st.Quit = true;
      return false;
    }
    double low = std::floor(((kursMin + kursMax) / 2 - span / 2) / box) * box;
    // The scale never starts below zero, and is then no longer centred.
    if (low < 0) low = 0;
    SetPriceRange(chart, low, low + span);
  } else {
    SetPriceRange(chart, kursMin, kursMax);
  }
  // Equal extremes were spread around the price by the scale; the box
  // follows the scale, so it is never zero.
  const double box = st.Box > 0 ? RoundToFloat48(st.Box)
                                : RoundToFloat48((chart.Scale.PriceMax - chart.Scale.PriceMin) / grid.Rows);

  const char kind = chart.Settings.ChartPriceKind;
  // pos is the index the next search starts from, the newest record first. Each read continues one
  // below the index FindLastOfKind leaves in at, and any failure stops all further reads.
  std::int32_t pos = count - 1;
  PnfPriceReader reader = [&](double& price, std::string& dateKey) {
    if (pos < 0) return false;
    std::int32_t at = pos;
    PriceRecord rec;
    if (FindLastOfKind(file, kind, at, rec) != 0) {
      pos = -1;
      return false;
    }
    pos = at - 1;
    price = rec.Kurs.ToDouble();
    dateKey = rec.Datum.Str();
    return true;
  };
  const int built =
      BuildPnfGrid(chart, grid, reader, box, chart.Settings.PnfReversal, kursMin, kursMax, st.Scan);
  // The reader uses file, so it is closed only after the build.
  ClosePriceFile(file);
  if (built == kPnfTooFewPrices) {
    WaitMessage("Zuwenig Daten in der Kursdatei !", "");
    RemoveChartMessage();
    st.Quit = true;
    return false;
  }
  if (built == kPnfCorrupt) {
    WaitMessage("Kurs- oder Titeldatei korrupt", "Bitte reorganisieren !");
    st.Quit = true;
    return false;
  }

  RemoveChartMessage();
  chart.Scale.CurrentSlot = 0;
  if (!DrawAxes(chart, false)) {
    st.Quit = true;
    return false;
  }
  PointerVisibility pointer;
  const PlotAreaRecord& pa = ChartPlotArea();
  // Clears a small strip left of the plot just below it, then restores the full-screen viewport.
  SetViewPort(pa.PlotLeft - 27, pa.PlotBottom + 11, pa.PlotLeft - 1, pa.PlotBottom + 19, true);
  ClearViewPort();
  SetViewPort(0, 0, GetMaxX(), GetMaxY(), true);

  Font8x8(kLeftText, kBottomText);
  SetColor(ChartPalette().ChartAccent);
  OutTextXY(pa.PlotLeft + 110, kChartDateLineY, PnfDateLine(st));

  Font8x8(kCenterText, kCenterText);
  // Columns before FirstColumn are blank; each mark is centred on its 8 x 8 cell.
  for (int c = st.Scan.FirstColumn; c <= grid.Columns; ++c) {
    for (int r = 1; r <= grid.Rows; ++r) {
      const char ch = grid.At(c, r);
      if (ch == ' ') continue;
      OutTextXY(ColumnX(st, c), pa.PlotTop + 8 * r,
                std::string_view(&ch, 1));
    }
  }
  return true;
}

void ShowTrendLines(const PnfState& st) {
  ChartState& chart = st.Chart;
  const std::vector<PnfTrendLine> lines = FindPnfTrendLines(*st.Grid, chart.Settings.PnfMinTrend);
  if (lines.empty()) {
    ShowChartMessage("Keine Trendlinien gefunden", "kein Trend erkennbar!", true);
    return;
  }
  PointerVisibility pointer;
  SetColor(SeriesStyles()[7].Colour);
  SetLineStyle(kSolidLn, 0, kNormWidth);
  for (const PnfTrendLine& line : lines) {
    const PnfLinePixels p = PnfLineToPixels(line, st.Grid->Columns, st.Scan.FirstColumn);
    Line(p.X1, p.Y1, p.X2, p.Y2);
  }
}

void PnfHardcopy(const PnfState& st) {
  const ChartHardcopyResult result =
      ChartHardcopy(false, ChartCaption{Trim(st.Title->Aktienname.View()), PnfDateLine(st)});
  if (!result.PrinterReady) {
    RemoveChartMessage();
    ShowChartMessage("Drucker nicht bereit !", "Bitte überprüfen..."_cp, true);
    RemoveChartMessage();
  }
}

// The code of a left button press, or 0.
int ClickCode() {
  int x = 0, y = 0;
  MousePosition(x, y);
  // Top bar: x ranges over the header's labels and one after them, each giving the code of a key
  // the event loop handles.
  if (MouseInRect(1, 0, GetMaxX() - 3, 14)) {
    if (x >= 48 && x <= 128) return key::kEsc;
    if (x >= 144 && x <= 224) return kChartF1;
    if (x >= 240 && x <= 336) return kChartKeyExtended + 61;
    if (x >= 360 && x <= 488) return kChartAltF10;
    return 0;
  }
  // Bottom line: '-' and '+' step to the previous or next title; the middle range gives the
  // hardcopy code.
  if (MouseInRect(0, GetMaxY() - 10, GetMaxX(), GetMaxY())) {
    if (x >= 40 && x <= 104) return '-';
    if (x >= GetMaxX() - 112 && x <= GetMaxX() - 48) return '+';
    if (x >= 248 && x <= 400) return kChartAltF10;
  }
  return 0;
}

// A key wins over a click; 0 means nothing to do.
int NextInput() {
  const KeyOrClick in = PollKeyOrLeftClick();
  if (in.Key != 0) return in.Key;
  return in.Click ? ClickCode() : 0;
}

// With a neighbouring title the caller's loop redraws; at either end of the list the dialog ends
// after a message.
void StepTitle(PnfState& st, TitleNode* next, std::string_view endLine) {
  if (next) {
    st.Grid->Clear();
    st.Title = next;
    Data().CurrentTitle.Set(next);
    return;
  }
  ShowChartMessage(endLine, "kein neuer Kurs aufgelegt !", true);
  st.Quit = true;
}

void RunEventLoop(PnfState& st) {
  ChartState& chart = st.Chart;
  // The pointer shape in use is restored when the loop ends.
  const MouseShape oldShape = TheMachine().CurrentMouseShape;
  SetChartPointerShape(kArrowShape);
  ShowMouse();
  for (bool done = false; !done;) {
    switch (NextInput()) {
      case key::kEsc:
        st.Quit = true;
        done = true;
        break;
      case kChartF1:
        // The parameters dialog works on the user's scale; afterwards it is put aside again and
        // the setting set back to 0.
        chart.Settings.ChartScale = st.SavedScale;
        // A new price kind or reversal draws the chart anew (the scale of
        // Point & Figure is always linear).
        {
          const char kind = chart.Settings.ChartPriceKind;
          const std::uint8_t reversal = chart.Settings.PnfReversal;
          (void)ChartParameters(chart.Settings);
          done = chart.Settings.ChartPriceKind != kind || chart.Settings.PnfReversal != reversal;
        }
        st.SavedScale = chart.Settings.ChartScale;
        chart.Settings.ChartScale = 0;
        break;
      // Lines are found on demand from the current grid and PnfMinTrend, so a new minimum needs no
      // redraw.
      case kChartKeyExtended + 61:
        ShowTrendLines(st);
        break;
      case kChartAltF10:
        PnfHardcopy(st);
        break;
      case '+':
        // done returns to RunPointFigure, which redraws for the new title or quits.
        StepTitle(st, st.Title->Next, "Ende der Liste erreicht");
        done = true;
        break;
      case '-':
        StepTitle(st, st.Title->Prev, "Anfang der Liste erreicht");
        done = true;
        break;
      default:
        break;
    }
  }
  SetChartPointerShape(oldShape);
}

}  // namespace

void FailNextPnfGridAllocation(bool fail) { g_failNextGrid = fail; }

bool DrawPointFigureChart(ChartState& chart, TitleNode& title, double box, bool dates) {
  PnfState st(chart);
  st.Title = &title;
  st.Box = box;
  st.SavedScale = chart.Settings.ChartScale;
  chart.Settings.ChartScale = 0;
  // This allocation does not look at the failure hook.
  auto grid = std::make_unique<PnfGrid>();
  PnfGridSize(GetGraphDriver(), ChartPlotArea().PlotBottom - ChartPlotArea().PlotTop, grid->Columns, grid->Rows);
  grid->Clear();
  st.Grid = grid.get();
  bool drawn = DrawPnfChart(st);
  // The scale setting is restored right after the one drawing.
  chart.Settings.ChartScale = st.SavedScale;
  if (drawn && dates) {
    // The columns are not evenly spaced in time: each is placed at the
    // date it ends, the oldest price before them.
    std::vector<TimeAxisPoint> points = {{ColumnX(st, st.Scan.FirstColumn), st.Scan.OldestDate}};
    for (int c = st.Scan.FirstColumn; c <= st.Grid->Columns; ++c) {
      const std::string& date = st.Scan.ColumnDates[static_cast<std::size_t>(c)];
      if (!date.empty()) points.push_back({ColumnX(st, c), date});
    }
    // Labels are kept between 24 pixels left of the plot and 4 pixels from the screen's right
    // edge.
    DrawTimeAxisLabels(TimeAxisLabelsAt(points, ChartPlotArea().PlotLeft - 24, GetMaxX() - 4));
  }
  return drawn;
}

void RunPointFigure() {
  ChartState chart;
  TitleNode* title = AskChartTitle("Point & Figure");
  if (!title) {
    ShowMessageLines("Fehlermeldung", "       Es wurde kein Aktientitel gewählt"_cp,
                     "     Point & Figure-Chart wird abgebrochen");
    return;
  }

  int driver = TheMachine().AdapterKind, mode = 0, status = 0;
  StartChartGraphics(chart, driver, mode, status);
  if (status != 0) {
    ShowMessageLines("Fehlermeldung", Cat("Grafikfehler : ", GraphErrorMsg(status)));
    return;
  }

  PnfState st(chart);
  st.Title = title;
  st.SavedScale = chart.Settings.ChartScale;
  chart.Settings.ChartScale = 0;
  std::unique_ptr<PnfGrid> grid;
  // The hook forces one failure and is cleared either way.
  if (!g_failNextGrid) grid.reset(new (std::nothrow) PnfGrid);
  g_failNextGrid = false;
  if (!grid) {
    // Graphics are closed before the text-mode message.
    EndChartGraphics();
    chart.Settings.ChartScale = st.SavedScale;
    ShowMessageLines("Speicherfehler", " Bei der Kursaufbereitung hat der zur Verfügung"_cp,
                     " stehende Speicher nicht ausgereicht. Die Grafik",
                     " wird beendet. Sie brauchen mehr Hauptspeicher,", " aber wer braucht das nicht ?!?");
    return;
  }
  PnfGridSize(GetGraphDriver(), ChartPlotArea().PlotBottom - ChartPlotArea().PlotTop, grid->Columns, grid->Rows);
  grid->Clear();
  st.Grid = grid.get();

  // Every false return of DrawPnfChart sets Quit, as do ESC and the list ends. A changed price
  // kind or reversal, or a step to another title, redraws without Quit.
  while (!st.Quit) {
    if (DrawPnfChart(st)) RunEventLoop(st);
  }
  RemoveChartMessage();
  EndChartGraphics();
  chart.Settings.ChartScale = st.SavedScale;
}

}  // namespace zov
