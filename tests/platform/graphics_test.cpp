/*
 * Exercises the graphics layer on an in-memory frame buffer: adapter modes with their sizes,
 * palettes and aspect ratios, detection and error codes, and the dirty flag. It also covers lines
 * with patterns and thickness, filled polygons and bars, viewports, image capture with
 * exclusive-or, bitmap and stroked text, the 8x16 text font, and PNG output against a golden
 * image. Lit and NonZero read pixels back through GetPixel, which works relative to the current
 * viewport, so tests set the viewport back to the full screen before checking. The init tests open
 * and close graphics themselves; the rest use the VGA fixture.
 */
#include "platform/graphics/graphics.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <utility>
#include <vector>

#include "base/cp437.h"
#include "platform/graphics/fonts/font8x16.h"
#include "platform/graphics/png_writer.h"
#include "support/data_dir.h"
#include "support/graphics_screen.h"

namespace zov {
namespace {

using Pixels = std::set<std::pair<int, int>>;

// Pixels of a colour in a screen rectangle.
Pixels Lit(int colour, int x1 = 0, int y1 = 0, int x2 = -1, int y2 = -1) {
  // A negative right or bottom edge stands for the screen's last column or row, so a call with
  // only a colour scans the whole screen.
  if (x2 < 0) x2 = GetMaxX();
  if (y2 < 0) y2 = GetMaxY();
  Pixels out;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x)
      if (GetPixel(x, y) == colour) out.insert({x, y});
  return out;
}

// Same scan as Lit, but collects every pixel whose colour is not 0.
Pixels NonZero(int x1 = 0, int y1 = 0, int x2 = -1, int y2 = -1) {
  if (x2 < 0) x2 = GetMaxX();
  if (y2 < 0) y2 = GetMaxY();
  Pixels out;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x)
      if (GetPixel(x, y) != 0) out.insert({x, y});
  return out;
}

// The tests below assume a 640-by-480 screen, as the index arithmetic on GraphPixels shows.
class GraphicsTest : public testing_support::VgaScreenTest {};

TEST(GraphicsInit, EachAdapterHasItsSizeColoursAndAspect) {
  struct Case {
    // xAsp is the horizontal aspect factor against a yAsp that is 10000 on every adapter checked.
    int driver, mode, maxX, maxY, maxColour, xAsp;
  };
  const Case cases[] = {
      {kCga, kCgaHi, 639, 199, 1, 4167},
      {kEga, kEgaHi, 639, 349, 15, 7292},
      {kVga, kVgaHi, 639, 479, 15, 10000},
      {kHercMono, kHercMonoHi, 719, 347, 1, 6444},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.driver);
    // Copies, because InitGraph may write back into both arguments.
    int driver = c.driver, mode = c.mode;
    InitGraph(driver, mode, "");
    ASSERT_EQ(GraphResult(), grOk);
    EXPECT_TRUE(GraphActive());
    EXPECT_EQ(GetMaxX(), c.maxX);
    EXPECT_EQ(GetMaxY(), c.maxY);
    EXPECT_EQ(GetMaxColor(), c.maxColour);
    int xAsp = 0, yAsp = 0;
    GetAspectRatio(xAsp, yAsp);
    EXPECT_EQ(xAsp, c.xAsp);
    EXPECT_EQ(yAsp, 10000);
    const auto& pal = GraphPalette();
    // Entry 0 starts black on each adapter.
    EXPECT_EQ(pal[0].r + pal[0].g + pal[0].b, 0);
    if (c.maxColour == 15) {
      const std::pair<int, unsigned> expected[] = {{1, 0x0000AA}, {6, 0xAA5500}, {7, 0xAAAAAA},
                                                   {8, 0x555555}, {11, 0x55FFFF}, {13, 0xFF55FF},
                                                   {14, 0xFFFF55}, {15, 0xFFFFFF}};
      for (auto [i, rgb] : expected)
        EXPECT_EQ((pal[i].r << 16) | (pal[i].g << 8) | pal[i].b, rgb) << "colour " << i;
      // The background colour shows through entry 0.
      SetBkColor(11);
      // Entry 0 now takes colour 11's green and blue bytes, 0xFF each, so the two combine to
      // 0xFFFF.
      EXPECT_EQ((GraphPalette()[0].g << 8) | GraphPalette()[0].b, 0xFFFF);
    } else {
      // On the two-colour adapters entry 1 is white, all three components at 255.
      EXPECT_EQ(pal[1].r + pal[1].g + pal[1].b, 3 * 255);
      // Two colours: only bit 0 of a colour number counts.
      PutPixel(5, 5, 15);
      PutPixel(6, 5, 8);
      // 15 is odd and 8 even, so they land as 1 and 0.
      EXPECT_EQ(GetPixel(5, 5), 1);
      EXPECT_EQ(GetPixel(6, 5), 0);
    }
    CloseGraph();
    EXPECT_FALSE(GraphActive());
    // After CloseGraph the frame buffer pointer is null.
    EXPECT_EQ(GraphPixels(), nullptr);
  }
}

TEST(GraphicsInit, DetectionReportsWhatTheBackEndOffersAndFailuresAreCoded) {
  int driver = kDetect, mode = 0;
  // With the default offer, detection reports kVga in mode kVgaHi.
  DetectGraph(driver, mode);
  EXPECT_EQ(driver, kVga);
  EXPECT_EQ(mode, kVgaHi);

  // SetOfferedGraph changes what the back end reports, so kDetect now selects kHercMono with its
  // 719 maximum X.
  SetOfferedGraph(kHercMono, kHercMonoHi);
  driver = kDetect;
  InitGraph(driver, mode, "");
  EXPECT_EQ(GraphResult(), grOk);
  EXPECT_EQ(driver, kHercMono);
  EXPECT_EQ(GetMaxX(), 719);
  CloseGraph();

  SetOfferedGraph(kDetect, 0);
  driver = kDetect;
  InitGraph(driver, mode, "");
  // With this offer nothing is detected: InitGraph writes grNotDetected both into driver and into
  // the result.
  EXPECT_EQ(driver, grNotDetected);
  EXPECT_EQ(GraphResult(), grNotDetected);
  EXPECT_EQ(GraphResult(), grOk) << "reading the result resets it";
  EXPECT_FALSE(GraphActive());
  // The default offer comes back before the remaining checks, which need kVga.
  SetOfferedGraph(kVga, kVgaHi);

  driver = 5;
  mode = 0;
  InitGraph(driver, mode, "");
  // Driver number 5 is rejected through the driver argument, mode 7 of kVga through GraphResult.
  EXPECT_EQ(driver, grInvalidDriver);
  driver = kVga;
  mode = 7;
  InitGraph(driver, mode, "");
  EXPECT_EQ(GraphResult(), grInvalidMode);
  EXPECT_FALSE(GraphActive());
  // Drawing with no graph mode open sets grNoInitGraph instead of drawing.
  Line(0, 0, 5, 5);
  EXPECT_EQ(GraphResult(), grNoInitGraph);
  EXPECT_EQ(GraphErrorMsg(grInvalidDriver), std::string("Ungültiger Grafiktreiber"_cp));
}

TEST_F(GraphicsTest, FrameCounterAndDirtyFlagFollowDrawing) {
  // The fixture leaves the screen dirty, and TakeGraphDirty clears the flag, so the first call is
  // true and the second false.
  EXPECT_TRUE(TakeGraphDirty());
  EXPECT_FALSE(TakeGraphDirty());
  const auto before = GraphFrameCounter();
  PutPixel(1, 1, 4);
  EXPECT_GT(GraphFrameCounter(), before);
  EXPECT_TRUE(TakeGraphDirty());
  // Row 1, column 1 of a 640-wide buffer is index 641.
  EXPECT_EQ(GraphPixels()[1 * 640 + 1], 4);
}

TEST_F(GraphicsTest, LinesIncludeBothEndPointsInEveryDirection) {
  // Horizontal both ways, vertical upward, a shallow and a steep slope, and a 45-degree line drawn
  // backwards.
  const int lines[][4] = {{10, 10, 60, 10}, {60, 20, 10, 20}, {30, 100, 30, 40},
                          {100, 100, 140, 120}, {140, 200, 100, 130}, {200, 200, 150, 150}};
  for (const auto& l : lines) {
    ClearDevice();
    SetColor(14);
    Line(l[0], l[1], l[2], l[3]);
    Pixels lit = Lit(14);
    EXPECT_TRUE(lit.count({l[0], l[1]}) && lit.count({l[2], l[3]})) << l[0] << "," << l[1];
    // One pixel per step along the longer axis, connected.
    const int steps = std::max(std::abs(l[2] - l[0]), std::abs(l[3] - l[1]));
    // E.g. (100,100)-(140,120): 40 steps along x, so 41 pixels.
    EXPECT_EQ(static_cast<int>(lit.size()), steps + 1);
    for (auto [x, y] : lit) {
      // A one-pixel line has no neighbour to find, so it passes alone.
      bool neighbour = lit.size() == 1;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
          if ((dx || dy) && lit.count({x + dx, y + dy})) neighbour = true;
      EXPECT_TRUE(neighbour);
    }
  }
  // LineTo draws from the current position and moves it.
  ClearDevice();
  MoveTo(5, 300);
  LineTo(15, 300);
  LineTo(15, 310);
  EXPECT_EQ(GetX(), 15);
  EXPECT_EQ(GetY(), 310);
  // Two ten-step segments of 11 pixels share the corner (15,300), giving 21.
  EXPECT_EQ(Lit(GetColor()).size(), 21u);
}

TEST_F(GraphicsTest, PatternsRepeatAlongTheLineFromItsStart) {
  struct Case {
    int style;
    std::uint16_t pattern;
    std::uint16_t drawn;
  };
  // Each case gives the style, the pattern passed and the 16-bit mask expected on screen;
  // kDottedLn ignores the pattern argument and draws 0xCCCC.
  const Case cases[] = {{kUserBitLn, 0x4924, 0x4924}, {kUserBitLn, 0xF00F, 0xF00F}, {kDottedLn, 0, 0xCCCC}};
  for (const Case& c : cases) {
    ClearDevice();
    SetColor(13);
    SetLineStyle(c.style, c.pattern, kNormWidth);
    Line(100, 50, 147, 50);   // left to right
    Line(300, 97, 300, 50);   // bottom to top: the pattern starts at the bottom
    for (int i = 0; i < 48; ++i) {
      // Bit 15 is the first pixel: step i uses bit 15 - (i mod 16), so the 48 pixels from x 100 to
      // 147 run through the mask three times.
      const bool on = c.drawn & (0x8000 >> (i % 16));
      EXPECT_EQ(GetPixel(100 + i, 50) == 13, on) << "step " << i << " pattern " << c.drawn;
      EXPECT_EQ(GetPixel(300, 97 - i) == 13, on) << "step " << i << " pattern " << c.drawn;
    }
  }
}

TEST_F(GraphicsTest, ThickLinesWidenAcrossTheirMainDirection) {
  SetColor(12);
  SetLineStyle(kSolidLn, 0, kThickWidth);
  // x changes by 20 and y by only 2, so each column gets three pixels stacked vertically.
  Line(10, 20, 30, 22);  // mostly horizontal: three rows
  for (int x = 10; x <= 30; ++x) {
    int rows = 0;
    for (int y = 15; y <= 27; ++y) rows += GetPixel(x, y) == 12;
    EXPECT_EQ(rows, 3) << x;
  }
  Line(100, 10, 101, 40);  // mostly vertical: three columns
  for (int y = 10; y <= 40; ++y) {
    int cols = 0;
    for (int x = 95; x <= 106; ++x) cols += GetPixel(x, y) == 12;
    EXPECT_EQ(cols, 3) << y;
  }
  // Dotted and thick: whole three-pixel columns follow the pattern.
  SetLineStyle(kDottedLn, 0, kThickWidth);
  Line(200, 50, 215, 50);
  // Pixel i is on where bit 15 - i of 0xCCCC is set, e.g. i 0 and 1 on, 2 and 3 off, the same in
  // rows 49 to 51.
  for (int i = 0; i < 16; ++i)
    for (int y = 49; y <= 51; ++y) EXPECT_EQ(GetPixel(200 + i, y) == 12, ((0xCCCC >> (15 - i)) & 1) != 0);
  // Any thickness other than 3 draws one pixel wide.
  SetLineStyle(kSolidLn, 0, 0);
  Line(300, 60, 320, 60);
  // x 300 to 320 inclusive in a single row gives 21 pixels.
  EXPECT_EQ(Lit(12, 290, 55, 330, 65).size(), 21u);
}

TEST_F(GraphicsTest, FilledPolygonIncludesItsEdges) {
  // The chart's filled box: solid fill and outline in one colour.
  SetFillStyle(kSolidFill, 10);
  SetColor(10);
  // The closing point repeats the first; the lit area is 51 by 31 pixels with both edges included.
  const PointType box[] = {{40, 30}, {90, 30}, {90, 60}, {40, 60}, {40, 30}};
  FillPoly(5, box);
  Pixels expected;
  for (int y = 30; y <= 60; ++y)
    for (int x = 40; x <= 90; ++x) expected.insert({x, y});
  EXPECT_EQ(Lit(10), expected);

  // A triangle: corners and edge pixels lit, interior filled, outside not.
  ClearDevice();
  SetFillStyle(kSolidFill, 2);
  SetColor(2);
  const PointType tri[] = {{200, 100}, {260, 160}, {140, 160}};
  FillPoly(3, tri);
  // (200,159) lies just above the base; (170,130) and (230,130) lie on the slanted edges, where x
  // is 200 -/+ (y - 100).
  for (auto [x, y] : {std::pair{200, 100}, {260, 160}, {140, 160}, {200, 159}, {170, 130}, {230, 130}})
    EXPECT_EQ(GetPixel(x, y), 2) << x << "," << y;
  // At y 128 the edges are at x 172 and 228, so 168 and 232 are four pixels outside.
  for (auto [x, y] : {std::pair{200, 99}, {261, 160}, {139, 160}, {200, 161}, {168, 128}, {232, 128}})
    EXPECT_EQ(GetPixel(x, y), 0) << x << "," << y;

  // Fill and outline colours differ: the outline takes the drawing colour.
  ClearDevice();
  SetFillStyle(kSolidFill, 3);
  SetColor(5);
  const PointType sq[] = {{10, 10}, {20, 10}, {20, 20}, {10, 20}};
  FillPoly(4, sq);
  // Corners and edges carry outline colour 5, the interior fill colour 3.
  EXPECT_EQ(GetPixel(10, 10), 5);
  EXPECT_EQ(GetPixel(20, 15), 5);
  EXPECT_EQ(GetPixel(15, 15), 3);
  // Bar fills both edges and draws no outline.
  Bar(30, 40, 35, 44);
  // Bar(30,40,35,44) fills 6 by 5 = 30 pixels in colour 3, edges included, with no colour-5
  // border.
  EXPECT_EQ(Lit(3, 25, 35, 40, 50).size(), 30u);
}

TEST_F(GraphicsTest, ViewportOffsetsAndClipsEveryPrimitive) {
  // With clipping on, coordinates below are offset by (100,100) and drawing stops at screen
  // (199,149).
  SetViewPort(100, 100, 199, 149, true);
  SetColor(9);
  SetLineStyle(kSolidLn, 0, kThickWidth);
  Line(-50, 20, 300, 20);  // row 120 and its neighbours, only inside
  Line(-10, -10, -10, 80);  // outside to the left
  PutPixel(150, 10, 9);     // right of the viewport
  SetTextStyle(kDefaultFont, kHorizDir, 1);
  SetTextJustify(kLeftText, kTopText);
  // From viewport x 95 the four 8-pixel cells run to x 126, past the viewport's last column 99.
  OutTextXY(95, 40, "WWWW");  // runs past the right edge
  SetFillStyle(kSolidFill, 9);
  // Clipped to viewport x 0..20, y 45..49, i.e. screen x 100..120, y 145..149.
  Bar(-20, 45, 20, 60);
  SetViewPort(0, 0, GetMaxX(), GetMaxY(), true);  // pixels are read relative to the viewport
  for (auto [x, y] : NonZero()) {
    EXPECT_GE(x, 100);
    EXPECT_LE(x, 199);
    EXPECT_GE(y, 100);
    EXPECT_LE(y, 149);
  }
  for (int x = 100; x <= 199; ++x)
    for (int y = 119; y <= 121; ++y) EXPECT_EQ(GetPixel(x, y), 9);
  EXPECT_FALSE(NonZero(194, 140, 199, 147).empty()) << "text drawn up to the edge";
  EXPECT_EQ(GetPixel(100, 149), 9) << "bar clipped at the viewport's bottom left";

  // Clearing the viewport leaves the rest of the screen alone.
  PutPixel(99, 99, 4);
  SetViewPort(100, 100, 199, 149, true);
  ClearViewPort();
  SetViewPort(0, 0, GetMaxX(), GetMaxY(), true);
  EXPECT_TRUE(NonZero(100, 100, 199, 149).empty());
  EXPECT_EQ(GetPixel(99, 99), 4);

  // Without clipping, coordinates are still offset but drawing passes the edge.
  SetViewPort(100, 100, 199, 149, false);
  SetLineStyle(kSolidLn, 0, kNormWidth);
  // Viewport (0,0)-(150,0) is screen (100,100)-(250,100), drawn past the right edge at 199.
  Line(0, 0, 150, 0);
  SetViewPort(0, 0, GetMaxX(), GetMaxY(), true);
  EXPECT_EQ(GetPixel(250, 100), 9);

  // A viewport whose right and bottom lie before its left and top is refused with grError.
  SetViewPort(10, 10, 5, 5, true);
  EXPECT_EQ(GraphResult(), grError);
}

TEST_F(GraphicsTest, ExclusiveOrPutBlanksAndRestoresTheExactImage) {
  SetColor(13);
  OutTextXY(20, 20, "Tageskurse");
  SetFillStyle(kSolidFill, 10);
  Bar(0, 0, 639, 5);
  SetColor(7);
  Line(0, 27, 639, 3);
  // A copy of the whole buffer, compared after the two exclusive-or puts.
  std::vector<std::uint8_t> before(GraphPixels(), GraphPixels() + 640 * 480);
  const std::size_t size = ImageSize(0, 0, 639, 28);
  // One byte per pixel for 640 columns by 29 rows (0 to 28), plus 4 bytes.
  EXPECT_EQ(size, 4u + 640 * 29);
  std::vector<std::uint8_t> strip(size);
  GetImage(0, 0, 639, 28, strip.data());
  // Exclusive-or of the strip onto itself zeroes each pixel in it, while the rest of the screen
  // must match before.
  PutImage(0, 0, strip.data(), kXorPut);
  EXPECT_TRUE(NonZero(0, 0, 639, 28).empty());
  EXPECT_EQ(NonZero(0, 29, 639, 479), [&] {
    Pixels p;
    for (int y = 29; y < 480; ++y)
      for (int x = 0; x < 640; ++x)
        if (before[y * 640 + x]) p.insert({x, y});
    return p;
  }());
  // A second exclusive-or brings back the exact strip.
  PutImage(0, 0, strip.data(), kXorPut);
  EXPECT_EQ(std::vector<std::uint8_t>(GraphPixels(), GraphPixels() + 640 * 480), before);

  // Lines in exclusive-or mode vanish when drawn twice.
  SetWriteMode(kXorPut);
  SetColor(5);
  SetLineStyle(kUserBitLn, 0x5AD6, kThickWidth);
  Line(10, 2, 300, 25);
  EXPECT_NE(std::vector<std::uint8_t>(GraphPixels(), GraphPixels() + 640 * 480), before);
  // The second identical line undoes the first, pattern and thickness included.
  Line(10, 2, 300, 25);
  EXPECT_EQ(std::vector<std::uint8_t>(GraphPixels(), GraphPixels() + 640 * 480), before);
  SetWriteMode(kCopyPut);

  // A copy elsewhere, clipped at the screen edge.
  std::vector<std::uint8_t> box(ImageSize(20, 20, 99, 29));
  GetImage(20, 20, 99, 29, box.data());
  // The 80-by-10 box placed at (600,470) is clipped to the 40 columns that fit before x 639.
  PutImage(600, 470, box.data(), kCopyPut);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 40; ++x) EXPECT_EQ(GetPixel(600 + x, 470 + y), GetPixel(20 + x, 20 + y));
}

TEST_F(GraphicsTest, BitmapTextExtentsAndJustification) {
  // The default font at size 1 is 8 pixels per character, so 8 characters give 64.
  EXPECT_EQ(TextWidth("23456.78"), 64);
  EXPECT_EQ(TextHeight("Kurs"), 8);
  SetTextStyle(kDefaultFont, kHorizDir, 2);
  // Size 2 doubles both: 4 characters times 16 give 64, height 16.
  EXPECT_EQ(TextWidth("Kurs"), 64);
  EXPECT_EQ(TextHeight("Kurs"), 16);
  SetTextStyle(kDefaultFont, kHorizDir, 1);

  struct Case {
    int horiz, vert, left, top;  // expected cell of "HH" drawn at (100, 100)
  };
  // "HH" is 16 wide and 8 high: centred gives left 100 - 8 = 92 and top 100 - 4 = 96, right gives
  // 100 - 16 = 84, bottom gives top 100 - 7 = 93.
  const Case cases[] = {{kLeftText, kTopText, 100, 100},
                        {kLeftText, kBottomText, 100, 93},
                        {kCenterText, kCenterText, 92, 96},
                        {kRightText, kCenterText, 84, 96}};
  for (const Case& c : cases) {
    ClearDevice();
    SetColor(15);
    SetTextJustify(c.horiz, c.vert);
    OutTextXY(100, 100, "HH");
    const Pixels ink = NonZero();
    ASSERT_FALSE(ink.empty());
    for (auto [x, y] : ink) {
      EXPECT_GE(x, c.left);
      EXPECT_LT(x, c.left + 16);
      EXPECT_GE(y, c.top);
      EXPECT_LT(y, c.top + 8);
    }
  }
  // Every CP437 code has a glyph except the blanks.
  for (int code = 1; code < 255; ++code) {
    if (code == 32) continue;
    ClearDevice();
    SetTextJustify(kLeftText, kTopText);
    OutTextXY(0, 0, std::string(1, static_cast<char>(code)));
    EXPECT_FALSE(NonZero(0, 0, 7, 7).empty()) << "code " << code;
  }
  // Box-drawing characters join across cells.
  ClearDevice();
  OutTextXY(0, 0, "\xC4\xC4\xCD\xCD");
  // The first pair must light row 3 across all 16 pixels and the second rows 2 and 4 across
  // theirs, with no gap at the cell joins.
  for (int x = 0; x < 16; ++x) EXPECT_EQ(GetPixel(x, 3), 15) << x;
  for (int x = 16; x < 32; ++x) EXPECT_TRUE(GetPixel(x, 2) == 15 && GetPixel(x, 4) == 15) << x;
}

TEST(TextFont8x16, CoversEveryCodeAndBoxLinesJoin) {
  for (int code = 1; code < 255; ++code) {
    if (code == 32) continue;
    bool ink = false;
    // kFont8x16 holds 16 row bytes per code; a code has ink when any row is non-zero.
    for (int r = 0; r < 16; ++r) ink |= kFont8x16[code][r] != 0;
    EXPECT_TRUE(ink) << "code " << code;
  }
  // "─" and "┼" fill a whole row; "│" and "┼" reach the top and bottom rows.
  auto fullRow = [](int code) {
    for (int r = 0; r < 16; ++r)
      if (kFont8x16[code][r] == 0xFF) return true;
    return false;
  };
  EXPECT_TRUE(fullRow(0xC4));
  EXPECT_TRUE(fullRow(0xC5));
  // Code 0xB3 needs some bit set in both its first and last rows, 0xDB all eight bits in both.
  EXPECT_NE(kFont8x16[0xB3][0] & kFont8x16[0xB3][15], 0);
  EXPECT_EQ(kFont8x16[0xDB][0] & kFont8x16[0xDB][15], 0xFF);
}

TEST_F(GraphicsTest, TriplexTextFitsItsExtents) {
  SetTextStyle(kTriplexFont, kHorizDir, 4);
  // Triplex at size 4 is 28 pixels high and 56 at size 8; widths double within a pixel.
  EXPECT_EQ(TextHeight("DAX"), 28);
  const int w = TextWidth("HAMBURG");
  // Between 14 and 34 pixels per letter of the seven-letter word.
  EXPECT_GT(w, 7 * 14);
  EXPECT_LT(w, 7 * 34);
  // The umlaut adds dots above but no width.
  EXPECT_EQ(TextWidth("Ä"), TextWidth("A"));
  SetTextStyle(kTriplexFont, kHorizDir, 8);
  EXPECT_NEAR(TextWidth("HAMBURG"), 2 * w, 1);
  EXPECT_EQ(TextHeight("DAX"), 56);
  SetTextStyle(kTriplexFont, kHorizDir, 4);

  // Title placement: justified left and at the bottom, capitals between
  // y - height and the base line y.
  SetColor(13);
  SetTextJustify(kLeftText, kBottomText);
  // The base line sits 19 pixels below the text height, so the capitals start near y - 28 = 19 and
  // stay on screen.
  const int y = TextHeight("HAMBURG") + 19;
  OutTextXY(200, y, "HAMBURG");
  const Pixels ink = NonZero();
  int minX = 9999, maxX = 0, minY = 9999, maxY = 0;
  for (auto [x, yy] : ink) {
    minX = std::min(minX, x);
    maxX = std::max(maxX, x);
    minY = std::min(minY, yy);
    maxY = std::max(maxY, yy);
  }
  EXPECT_GE(minX, 200);
  EXPECT_LE(maxX, 200 + w);
  EXPECT_NEAR(minY, y - 28, 1);
  // Bottom justification puts the lowest ink exactly on the base line y.
  EXPECT_EQ(maxY, y);

  // Umlauts carry dots above the base letter; ß has a glyph.
  for (auto [umlaut, base] : {std::pair{"ä"_cp, "a"}, {"Ö"_cp, "O"}, {"ü"_cp, "u"}}) {
    ClearDevice();
    OutTextXY(100, 100, base);
    const Pixels plain = NonZero();
    ClearDevice();
    OutTextXY(100, 100, umlaut);
    const Pixels dotted = NonZero();
    int plainTop = 9999, dottedTop = 9999;
    for (auto p : plain) plainTop = std::min(plainTop, p.second);
    for (auto p : dotted) dottedTop = std::min(dottedTop, p.second);
    // The dots must rise at least 3 pixels above the plain letter's top, and each pixel of the
    // plain letter must reappear.
    EXPECT_LT(dottedTop, plainTop - 2) << base;
    for (auto p : plain) EXPECT_TRUE(dotted.count(p)) << base;
  }
  ClearDevice();
  OutTextXY(100, 100, "ß"_cp);
  EXPECT_FALSE(NonZero().empty());
  EXPECT_GT(TextWidth("ß"_cp), 0);
}

TEST_F(GraphicsTest, PngOfTheScreenMatchesTheGoldenImage) {
  // A small chart-like scene: boxes, a patterned series, labels in both fonts.
  SetBkColor(11);
  SetFillStyle(kSolidFill, 8);
  SetColor(8);
  // The shadow is drawn first, 3 pixels lower and to the right, so the bar at (1,1) covers all but
  // its right and bottom strip.
  const PointType shadow[] = {{4, 4}, {123, 4}, {123, 43}, {4, 43}};
  FillPoly(4, shadow);
  SetFillStyle(kSolidFill, 10);
  Bar(1, 1, 120, 40);
  SetColor(1);
  SetTextJustify(kLeftText, kCenterText);
  OutTextXY(6, 12, "Kurs \x84\x94\x81 \x18\x19");
  SetColor(13);
  SetLineStyle(kUserBitLn, 0x71C7, kThickWidth);
  Line(6, 34, 118, 22);
  SetColor(4);
  SetTextStyle(kTriplexFont, kHorizDir, 2);
  SetTextJustify(kCenterText, kBottomText);
  OutTextXY(64, 30, "Gr\xE1\x94\xE1");

  // The golden image lies in the test data folder named by ZOV_TEST_DATA_DIR.
  const std::string golden = std::string(ZOV_TEST_DATA_DIR) + "/graphics/scene.png";
  testing_support::TempDataDir dir;
  const std::string out = dir.path() + "/scene.png";
  ASSERT_EQ(WriteGraphPng(out, 0, 0, 127, 47), grOk);
  PngPicture written;
  ASSERT_EQ(ReadPng(out, written), grOk);
  EXPECT_EQ(written.width, 128);
  // The written PNG is read back and must match the screen exactly before the golden comparison.
  EXPECT_EQ(ComparePictureWithScreen(written, 0, 0), 0);
  // With ZOV_UPDATE_GOLDEN set, the freshly checked image replaces the golden one, so the
  // comparison below is against it.
  if (std::getenv("ZOV_UPDATE_GOLDEN")) std::filesystem::copy_file(out, golden, std::filesystem::copy_options::overwrite_existing);
  PngPicture expected;
  ASSERT_EQ(ReadPng(golden, expected), grOk) << golden;
  std::string why;
  // 0 means the pictures match; why receives the reason for a mismatch.
  EXPECT_EQ(ComparePictureWithScreen(expected, 0, 0, &why), 0) << why;
  // The comparison notices a changed pixel.
  PutPixel(50, 20, 0);
  EXPECT_GT(ComparePictureWithScreen(expected, 0, 0), 0);
}

}  // namespace
}  // namespace zov
