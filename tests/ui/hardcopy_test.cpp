#include "ui/hardcopy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/machine/console.h"
#include "platform/print/escp_pdf.h"
#include "platform/graphics/graphics.h"
#include "platform/backends/scripted/headless.h"
#include "platform/print/printer_port.h"
#include "platform/machine/test_hooks.h"
#include "support/data_dir.h"
#include "support/files.h"
#include "support/pdf_tools.h"

namespace zov {
namespace {

struct Pass {
  int mode = 0;
  int columns = 0;
  std::string dots;  // columns x bytes per column
};

// Splits a hardcopy stream into its passes; fails the test on any byte
// out of place.
std::vector<Pass> ParseStream(const std::string& s, int bytesPerColumn) {
  std::vector<Pass> passes;
  EXPECT_EQ(s.substr(0, 3), std::string("\x1B" "3\x18")) << "line spacing first";
  std::size_t i = 3;
  while (i < s.size()) {
    if (s.size() - i < 5 || s[i] != '\x1B' || s[i + 1] != '*') {
      ADD_FAILURE() << "no bit-image command at byte " << i;
      break;
    }
    Pass p;
    p.mode = static_cast<unsigned char>(s[i + 2]);
    p.columns = static_cast<unsigned char>(s[i + 3]) | (static_cast<unsigned char>(s[i + 4]) << 8);
    i += 5;
    std::size_t len = static_cast<std::size_t>(p.columns) * bytesPerColumn;
    if (s.size() - i < len + 2 || s.compare(i + len, 2, "\r\n") != 0) {
      ADD_FAILURE() << "pass " << passes.size() << " does not end in CR LF";
      break;
    }
    p.dots = s.substr(i, len);
    i += len + 2;
    passes.push_back(std::move(p));
  }
  return passes;
}

// An image drawn as text: '#' prints, anything else does not.
PixelSource Picture(const std::vector<std::string>& rows) {
  PixelSource src;
  src.Height = static_cast<int>(rows.size());
  src.Width = static_cast<int>(rows[0].size());
  src.IsSet = [rows](int x, int y) { return rows[y][x] == '#'; };
  return src;
}

std::string Print(const PixelSource& image, int xAsp, int yAsp, double across, bool needles24) {
  std::string out;
  EXPECT_TRUE(HardCopyImage(
      image, xAsp, yAsp, across, 1.0, needles24,
      [&](std::string_view b) { out.append(b); return true; }, [] { return false; }));
  return out;
}

TEST(HardCopy, StepAndRepeatFollowTheAcrossFactor) {
  struct Case {
    double across;
    int step, repeat;
  } cases[] = {
      {0.125, 8, 1}, {0.25, 4, 1}, {0.375, 4, 1}, {0.5, 2, 1},  {0.75, 2, 1},  {0.875, 1, 1},
      {1.0, 1, 1},   {1.5, 1, 1},  {1.625, 1, 2}, {3.0, 1, 2},  {3.125, 1, 4}, {6.0, 1, 4},
      {6.125, 1, 8}, {31.0, 1, 8}, {32.0, 8, 1},  {0.0, 8, 1},
  };
  for (const Case& c : cases) {
    HardCopyLayout l = HardCopyLayoutFor(480, 10000, 10000, c.across, 1.0, true);
    EXPECT_EQ(l.Step, c.step) << c.across;
    EXPECT_EQ(l.Repeat, c.repeat) << c.across;
  }
}

TEST(HardCopy, SmallImageGivesKnownBytes) {
  // 10 x 3 pixels; with yAsp/xAsp = 0.3 the 9-needle mode prints one dot
  // column per screen row, as the 24-needle mode does for square pixels.
  PixelSource image = Picture({
      "#........#",
      ".#.......#",
      "##......##",
  });
  std::string nine = Print(image, 10, 3, 1.0, false);
  std::string expected9 = std::string("\x1B" "3\x18", 3) +
                          // pass 1: screen columns 0..7, bottom row first
                          std::string("\x1B*\x03\x03\x00", 5) + "\xC0\x40\x80" + "\r\n" +
                          // pass 2: screen columns 8..9
                          std::string("\x1B*\x03\x03\x00", 5) + "\xC0\x40\x40" + "\r\n";
  EXPECT_EQ(nine, expected9);

  std::string twentyFour = Print(image, 10000, 10000, 1.0, true);
  std::string expected24 = std::string("\x1B" "3\x18", 3) + std::string("\x1B*\x27\x03\x00", 5) +
                           std::string("\xC0\xC0\x00" "\x40\x40\x00" "\x80\x40\x00", 9) + "\r\n";
  EXPECT_EQ(twentyFour, expected24);
}

TEST(HardCopy, StepAndRepeatShapeTheDots) {
  // One set pixel at x = 5 of a 20 x 1 image, 9-needle mode, one column.
  std::string row(20, '.');
  row[5] = '#';
  PixelSource image = Picture({row});
  struct Case {
    double across;
    std::vector<int> passes;  // the dot byte of each pass
  } cases[] = {
      {1.0, {0x04, 0, 0}},           // pixels 0-7, 8-15, 16-19
      {0.5, {0x20, 0}},              // pairs: pixel 5 in pair 2
      {0.25, {0x40}},                // fours: pixel 5 in four 1
      {0.125, {0x80}},               // eights: pixel 5 in eight 0
      {2.0, {0, 0x30, 0, 0, 0}},     // 4 pixels a pass, 2 dots each
      {4.0, {0, 0, 0x0F, 0, 0, 0, 0, 0, 0, 0}},  // 2 pixels a pass, 4 dots each
  };
  for (const Case& c : cases) {
    std::vector<Pass> passes = ParseStream(Print(image, 10, 3, c.across, false), 1);
    ASSERT_EQ(passes.size(), c.passes.size()) << c.across;
    for (std::size_t i = 0; i < passes.size(); ++i) {
      ASSERT_EQ(passes[i].dots.size(), 1u);
      EXPECT_EQ(static_cast<unsigned char>(passes[i].dots[0]), c.passes[i])
          << c.across << " pass " << i;
    }
  }
}

TEST(HardCopy, RowsRoundedPastTheTopPrintBlank) {
  // Three full rows at 10/3 dot columns per row: ten columns, the last one
  // rounds to a row above the image.
  PixelSource image = Picture({"########", "########", "########"});
  std::vector<Pass> passes = ParseStream(Print(image, 1, 1, 1.0, false), 1);
  ASSERT_EQ(passes.size(), 1u);
  EXPECT_EQ(passes[0].columns, 10);
  EXPECT_EQ(passes[0].dots, std::string(9, '\xFF') + std::string(1, '\0'));
}

class ScreenHardCopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Start();
    ASSERT_TRUE(SetPrinterTarget("file:hardcopy.prn"));
  }
  void TearDown() override {
    CloseGraph();
    SetOfferedGraph(kVga, kVgaHi);
    (void)SetPrinterTarget("");
    headless::Stop();
  }
  void StartGraphics(int driver, int mode) {
    InitGraph(driver, mode, "");
    ASSERT_EQ(GraphResult(), grOk);
  }
  std::string Printed() { return testing_support::ReadAll("hardcopy.prn"); }
  testing_support::TempDataDir dir_;
};

TEST_F(ScreenHardCopyTest, PassesAndColumnsOfTheScreenSizes) {
  struct Case {
    int driver, mode;
    bool needles24;
    std::size_t passes;
    int columns;
  } cases[] = {
      {kVga, kVgaHi, true, 27, 480},
      {kVga, kVgaHi, false, 80, 1600},
      // Hercules pixels are about 0.64 times as wide as high.
      {kHercMono, kHercMonoHi, true, 30, 540},
      {kHercMono, kHercMonoHi, false, 90, 1800},
  };
  for (const Case& c : cases) {
    std::filesystem::remove("hardcopy.prn");
    StartGraphics(c.driver, c.mode);
    SetColor(15);
    Line(0, GetMaxY(), GetMaxX(), GetMaxY());  // the bottom row: first dot column
    ASSERT_TRUE(HardCopy(1.0, 1.0, c.needles24));
    int bytesPerColumn = c.needles24 ? 3 : 1;
    std::vector<Pass> passes = ParseStream(Printed(), bytesPerColumn);
    ASSERT_EQ(passes.size(), c.passes) << c.driver << " " << c.needles24;
    const int needles = c.needles24 ? 24 : 8;
    for (std::size_t k = 0; k < passes.size(); ++k) {
      const Pass& p = passes[k];
      // The line covers every screen column of the pass (the last pass of
      // the VGA screen has only 16).
      int covered = std::min(needles, GetMaxX() + 1 - static_cast<int>(k) * needles);
      std::string full(bytesPerColumn, '\0');
      for (int b = 0; b < covered; ++b) full[b / 8] |= static_cast<char>(0x80 >> (b % 8));
      EXPECT_EQ(p.mode, c.needles24 ? 39 : 3);
      EXPECT_EQ(p.columns, c.columns);
      // The drawn bottom row gives the first dot column, the top row the
      // last one.
      EXPECT_EQ(p.dots.substr(0, bytesPerColumn), full) << "pass " << k;
      EXPECT_EQ(p.dots.substr(p.dots.size() - bytesPerColumn), std::string(bytesPerColumn, '\0'));
    }
    CloseGraph();
  }
}

TEST_F(ScreenHardCopyTest, AWaitingKeyStopsAfterThePassAndStaysUnread) {
  StartGraphics(kVga, kVgaHi);
  headless::Keys("x");
  ASSERT_TRUE(HardCopy(1.0, 1.0, true));
  EXPECT_EQ(ParseStream(Printed(), 3).size(), 1u);
  ASSERT_TRUE(KeyPressed());
  EXPECT_EQ(ReadKey(), 'x');
}

TEST_F(ScreenHardCopyTest, PrinterFailureIsReported) {
  StartGraphics(kVga, kVgaHi);
  SetPrinterWriteFailureForTests(1000, EIO);
  EXPECT_FALSE(HardCopy(1.0, 1.0, true));
  SetPrinterWriteFailureForTests(-1, 0);
  EXPECT_EQ(Printed().size(), 1000u);
}

TEST_F(ScreenHardCopyTest, PdfPageShowsTheDotsWhereTheScreenHasThem) {
  if (!testing_support::HavePoppler()) GTEST_SKIP() << "poppler-utils missing";
  constexpr int kDpi = 144;
  constexpr int kUnitsPerPixel = kEscpUnitsPerInch / kDpi;
  const int left = (PaperDimensions(PaperSize::A4).Width - 8 * kEscpUnitsPerInch) / 2;
  const int top = kEscpUnitsPerInch / 6;
  // A block on the screen: x 100..199, y 300..379.
  constexpr int kX1 = 100, kX2 = 199, kY1 = 300, kY2 = 379;
  struct Case {
    bool needles24;
    int acrossPerRow;  // paper units per screen row (dot columns run along the rows)
    int downPerColumn;  // paper units per screen column (the needles)
  } cases[] = {{true, 12, 12}, {false, 30, 30}};
  for (const Case& c : cases) {
    StartGraphics(kVga, kVgaHi);
    SetColor(15);
    Bar(kX1, kY1, kX2, kY2);
    ASSERT_TRUE(SetPrinterTarget("pdf:"));
    ASSERT_TRUE(HardCopy(1.0, 1.0, c.needles24));
    const std::string pdf = LastPdfPrintout();
    ASSERT_FALSE(pdf.empty());
    ASSERT_EQ(testing_support::PdfPages(pdf), 1);
    testing_support::GreyPage page = testing_support::RenderPdfPage(pdf, 1, kDpi);
    ASSERT_GT(page.Width, 0);
    // The screen turned a quarter: its bottom row at the left, its left
    // edge at the top.
    const int maxY = GetMaxY();
    auto paperX = [&](int y) { return (left + (maxY - y) * c.acrossPerRow) / kUnitsPerPixel; };
    auto paperY = [&](int x) { return (top + x * c.downPerColumn) / kUnitsPerPixel; };
    const int px1 = paperX(kY2), px2 = paperX(kY1 - 1), py1 = paperY(kX1), py2 = paperY(kX2 + 1);
    int darkInside = 0, inside = 0, darkOutside = 0;
    for (int y = 0; y < page.Height; ++y)
      for (int x = 0; x < page.Width; ++x) {
        bool dark = page.At(x, y) < 128;
        if (x > px1 + 1 && x < px2 - 1 && y > py1 + 1 && y < py2 - 1) {
          ++inside;
          darkInside += dark;
        } else if (x < px1 - 2 || x > px2 + 2 || y < py1 - 2 || y > py2 + 2) {
          darkOutside += dark;
        }
      }
    EXPECT_GT(inside, 1000) << c.needles24;
    EXPECT_EQ(darkInside, inside) << c.needles24;
    EXPECT_EQ(darkOutside, 0) << c.needles24;
    CloseGraph();
  }
}

}  // namespace
}  // namespace zov
