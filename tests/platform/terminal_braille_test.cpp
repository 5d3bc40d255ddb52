#include "platform/backends/terminal/terminal_braille.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/graphics/graphics.h"
#include "support/graphics_screen.h"

namespace zov {
namespace {

using Kind = BrailleCell::Kind;

struct Art {
  int cols, rows;
  std::vector<BrailleCell> cells;
  const BrailleCell& At(int c, int r) const { return cells[static_cast<std::size_t>(r * cols + c)]; }
  // The characters of a row's text cells, other cells as blanks.
  std::string RowText(int r) const {
    std::string s;
    for (int c = 0; c < cols; ++c) {
      const BrailleCell& cell = At(c, r);
      s += cell.kind == Kind::Text && cell.ch < 0x80 ? static_cast<char>(cell.ch) : ' ';
    }
    return s;
  }
  bool HasTextInOneRow(const std::string& text) const {
    for (int r = 0; r < rows; ++r)
      if (RowText(r).find(text) != std::string::npos) return true;
    return false;
  }
};

Art Render(const DrawingRecorder& drawing, int cols, int rows) {
  return Art{cols, rows, RenderBrailleArt(drawing.Ops(), GraphWidth(), GraphHeight(), cols, rows)};
}

class BrailleArtTest : public testing_support::VgaScreenTest {};

// A chart as the charts draw it: a dotted grid in the price line's own
// colour, two series, an axis, texts in lines 8 pixels apart.
void DrawChart() {
  SetLineStyle(kDottedLn, 0, kNormWidth);
  SetColor(14);
  for (int y = 100; y <= 400; y += 100) Line(60, y, 600, y);
  SetLineStyle(kSolidLn, 0, kNormWidth);
  SetColor(14);
  Line(60, 350, 600, 150);  // the price line
  SetColor(12);
  Line(60, 150, 600, 350);  // an average, crossing it
  SetColor(15);
  Line(60, 60, 60, 420);  // the axis
  SetColor(15);
  OutTextXY(4, 96, "6186.09");
  OutTextXY(4, 196, "5932.00");
  OutTextXY(200, 440, "Tageskurse: 05.08.1991 bis 02.02.1996");
  OutTextXY(200, 448, "ALT-F10 = Hardcopy");
  OutTextXY(560, 20, "38-Tagelinie");
}

TEST_F(BrailleArtTest, SeriesInTheirColoursGridDimTextsWholeAtEverySize) {
  DrawingRecorder drawing;
  DrawChart();
  for (const auto& [cols, rows] : {std::pair{80, 25}, {120, 40}, {200, 60}}) {
    SCOPED_TRACE(std::to_string(cols) + "x" + std::to_string(rows));
    const Art art = Render(drawing, cols, rows);
    ASSERT_EQ(art.cells.size(), static_cast<std::size_t>(cols * rows));
    int series14 = 0, series12 = 0, grid = 0;
    for (const BrailleCell& cell : art.cells) {
      if (cell.kind == Kind::Grid) {
        ++grid;
        EXPECT_EQ(cell.fg, kArtGridColour);
        EXPECT_GE(cell.ch, 0x2801u);
        EXPECT_LE(cell.ch, 0x28FFu);
      }
      if (cell.kind == Kind::Dots) {
        EXPECT_GE(cell.ch, 0x2801u);
        EXPECT_LE(cell.ch, 0x28FFu);
        series14 += cell.fg == 14;
        series12 += cell.fg == 12;
        EXPECT_NE(cell.fg, kArtGridColour);
      }
    }
    // Each series crosses the whole width once; the grid runs in four rows.
    EXPECT_GE(series14, cols * 8 / 10);
    EXPECT_GE(series12, cols * 8 / 10);
    EXPECT_GE(grid, 4 * cols * 6 / 10);
    // Where the lines cross, the later one shows.
    const int crossC = 330 * cols / 640, crossR = 250 * rows / 480;
    EXPECT_EQ(art.At(crossC, crossR).kind, Kind::Dots);
    EXPECT_EQ(art.At(crossC, crossR).fg, 12);
    // A grid row far from the series shows no series colour.
    const int gridR = 100 * rows / 480;
    for (int c = 70 * cols / 640 + 1; c < 590 * cols / 640; ++c) {
      const BrailleCell& cell = art.At(c, gridR);
      if (cell.kind == Kind::Dots) {
        // Only where a series passes through the row.
        EXPECT_TRUE(cell.fg == 12 || cell.fg == 14);
        continue;
      }
      if (cell.kind != Kind::Text) {
        EXPECT_EQ(cell.kind, Kind::Grid) << c;
      }
    }
    for (const char* text : {"6186.09", "5932.00", "Tageskurse: 05.08.1991 bis 02.02.1996", "ALT-F10 = Hardcopy",
                             "38-Tagelinie"})
      EXPECT_TRUE(art.HasTextInOneRow(text)) << text;
  }
}

TEST_F(BrailleArtTest, ABoxThatClosesLeavesNothingBehind) {
  DrawingRecorder drawing;
  DrawChart();
  for (const auto& [cols, rows] : {std::pair{80, 25}, {120, 40}}) {
    SCOPED_TRACE(cols);
    const Art before = Render(drawing, cols, rows);
    std::vector<unsigned char> saved(ImageSize(150, 120, 500, 300));
    GetImage(150, 120, 500, 300, saved.data());
    SetFillStyle(kSolidFill, 1);
    Bar(150, 120, 500, 300);
    SetColor(15);
    OutTextXY(170, 140, "Parameter wurden \x81" "bernommen");
    const Art open = Render(drawing, cols, rows);
    EXPECT_TRUE(open.HasTextInOneRow("Parameter wurden")) << "the box's text shows";
    // Inside the box no dot of the chart.
    for (int r = 140 * rows / 480; r <= 280 * rows / 480; ++r)
      for (int c = 170 * cols / 640; c <= 480 * cols / 640; ++c) {
        EXPECT_NE(open.At(c, r).kind, Kind::Dots);
        EXPECT_NE(open.At(c, r).kind, Kind::Grid);
        EXPECT_EQ(open.At(c, r).bg, 1);
      }
    PutImage(150, 120, saved.data(), kCopyPut);
    const Art closed = Render(drawing, cols, rows);
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) {
        const BrailleCell &a = before.At(c, r), &b = closed.At(c, r);
        EXPECT_TRUE(a.ch == b.ch && a.fg == b.fg && a.bg == b.bg && a.kind == b.kind) << c << "," << r;
      }
  }
}

TEST_F(BrailleArtTest, AxesAreBoxDrawingCharactersAndXorLinesComeAndGoAsOnTheScreen) {
  DrawingRecorder drawing;
  SetColor(15);
  SetLineStyle(kSolidLn, 0, kThickWidth);
  Line(80, 60, 80, 400);   // the price axis
  Line(80, 400, 600, 400); // the time axis, meeting it in a corner
  SetLineStyle(kSolidLn, 0, kNormWidth);
  OutTextXY(20, 396, "Lin");  // a label on the axis' row
  // A hint bar filled as the charts fill boxes: a polygon with its
  // outline in the fill colour, which shows no line of its own.
  SetFillStyle(kSolidFill, 3);
  SetColor(3);
  const PointType bar[5] = {{0, 466}, {636, 466}, {636, 476}, {0, 476}, {0, 466}};
  FillPoly(5, bar);
  SetColor(15);
  OutTextXY(40, 468, " - Titel");
  const int cols = 80, rows = 25;
  const Art plain = Render(drawing, cols, rows);
  for (int c = 0; c < cols; ++c) {
    EXPECT_TRUE(plain.At(c, 24).kind == Kind::Blank || plain.At(c, 24).kind == Kind::Text) << c;
    EXPECT_EQ(plain.At(c, 24).bg, 3) << c;
  }
  EXPECT_NE(plain.RowText(24).find(" - Titel"), std::string::npos);
  const int axisC = 80 * cols / 640, axisR = 400 * rows / 480;
  EXPECT_EQ(plain.At(axisC, 10).kind, Kind::Frame);
  EXPECT_EQ(plain.At(axisC, 10).ch, U'\u2502');
  EXPECT_EQ(plain.At(40, axisR).ch, U'\u2500');
  EXPECT_EQ(plain.At(axisC, axisR).ch, U'\u2514');
  EXPECT_EQ(plain.At(40, axisR).fg, 15);
  EXPECT_TRUE(plain.HasTextInOneRow("Lin"));

  // A crosshair drawn in exclusive-or mode: a level and an upright line
  // (frames) and a slanting one (dots); drawn again, each is gone.
  struct XorCase {
    int x1, y1, x2, y2;
    Kind shown;
  };
  const XorCase cases[] = {{100, 200, 560, 200, Kind::Frame}, {320, 80, 320, 380, Kind::Frame},
                           {100, 100, 500, 350, Kind::Dots}};
  SetWriteMode(kXorPut);
  SetColor(10);
  for (const XorCase& k : cases) {
    SCOPED_TRACE(std::to_string(k.x1) + "," + std::to_string(k.y1));
    Line(k.x1, k.y1, k.x2, k.y2);
    const Art drawn = Render(drawing, cols, rows);
    const BrailleCell& mid = drawn.At((k.x1 + k.x2) / 2 * cols / 640, (k.y1 + k.y2) / 2 * rows / 480);
    EXPECT_EQ(mid.kind, k.shown);
    EXPECT_NE(mid.fg, 0);
    Line(k.x1, k.y1, k.x2, k.y2);
    const Art gone = Render(drawing, cols, rows);
    for (int i = 0; i < cols * rows; ++i) {
      const BrailleCell &a = plain.cells[static_cast<std::size_t>(i)], &b = gone.cells[static_cast<std::size_t>(i)];
      ASSERT_TRUE(a.ch == b.ch && a.fg == b.fg && a.kind == b.kind) << i % cols << "," << i / cols;
    }
  }
  SetWriteMode(kCopyPut);
}

TEST(BrailleArt, ATextNearTheRightEdgeStaysWholeAndTextLinesCloseTogetherKeepTheirRows) {
  std::vector<DrawingRecorder::Op> ops;
  auto text = [&](int left, int top, const char* s) {
    DrawingRecorder::Op op;
    op.kind = DrawingRecorder::Op::Kind::Text;
    op.text.left = left;
    op.text.top = top;
    op.text.width = 8 * static_cast<int>(std::string(s).size());
    op.text.height = 8;
    op.text.baseLine = top + 7;
    op.text.text = s;
    op.colour = 15;
    op.clipX2 = 639;
    op.clipY2 = 479;
    ops.push_back(op);
  };
  text(600, 0, "ALT-F10 = Hardcopy");  // reaches past the right edge
  text(10, 100, "Hoch 93.00");
  text(10, 108, "Tief 91.50");  // 8 pixels below: the same row at 80 x 25
  // The foot of a line chart: the lowest scale label and "Lin" share a
  // row at 80 x 25; the hint bar's text below keeps its own row.
  text(16, 440, "275.73");
  text(40, 455, "Lin");
  text(40, 468, " - Titel");
  const Art art{80, 25, RenderBrailleArt(ops, 640, 480, 80, 25)};
  EXPECT_TRUE(art.HasTextInOneRow("ALT-F10 = Hardcopy"));
  EXPECT_TRUE(art.HasTextInOneRow("Hoch 93.00"));
  EXPECT_TRUE(art.HasTextInOneRow("Tief 91.50"));
  EXPECT_NE(art.RowText(24).find(" - Titel"), std::string::npos) << art.RowText(24);
  EXPECT_NE(art.RowText(23).find("275.73"), std::string::npos) << art.RowText(23);
  EXPECT_TRUE(art.HasTextInOneRow("Lin"));
}

}  // namespace
}  // namespace zov
