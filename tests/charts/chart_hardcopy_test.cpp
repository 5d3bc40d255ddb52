/*
 * Drives ChartHardcopy and ReportChartHardcopy against a chart drawn on the headless VGA screen,
 * with the printer sent to a file or a PDF target in a temporary data directory. SetUp draws a key
 * bar, a hint bar and a 100-day zigzag series. The tests then check that the screen comes back
 * unchanged, that the saved PNG equals the screen with both bars blanked, how pictures are
 * numbered, and which bytes reach the printer. Tests that call ChartHardcopy() queue Enter or keys
 * on the headless script first, because that call reports and waits for input; calls passing false
 * queue nothing.
 */
#include "charts/chart_hardcopy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "chart_fixture.h"
#include "platform/graphics/png_writer.h"
#include "platform/print/printer_port.h"
#include "store/data_set.h"
#include "support/data_dir.h"
#include "support/files.h"
#include "support/pdf_tools.h"
#include "ui/printer.h"

namespace zov {
namespace {

using testing_support::ReadAll;

using chart_test::BuildDays;
using chart_test::ChartScreenTest;

// Counts matches that may overlap, because each search restarts one byte after the last hit: "aa"
// occurs twice in "aaa".
int Occurrences(const std::string& hay, const std::string& needle) {
  int n = 0;
  for (std::size_t p = hay.find(needle); p != std::string::npos; p = hay.find(needle, p + 1)) ++n;
  return n;
}

// Prices 100 to 118 in steps of 3, repeating every 7 days, so the whole series stays inside the
// 95..125 range that SetUp sets.
double Zigzag(int d) { return 100.0 + (d % 7) * 3; }

class ChartHardcopyTest : public ChartScreenTest {
 protected:
  void SetUp() override {
    ChartScreenTest::SetUp();
    dir_ = std::make_unique<testing_support::TempDataDir>();
    printerFile_ = dir_->path() + "/drucker.prn";
    // Printer bytes go to a file in the temporary directory, where the tests read them back.
    // PrinterType 1 gives the 24-needle stream checked below, while the interruption test switches
    // to 0 for 9 needles.
    ASSERT_TRUE(SetPrinterTarget("file:" + printerFile_));
    Data().Config.PrinterType = 1;
    // A chart with a key bar on top and the hint bar at the bottom.
    FillBox(0, 0, GetMaxX(), 27, ChartPalette().ChartBack);
    // The key bar covers rows 0..11 and stops 3 pixels short of the right edge, inside the 0..27
    // band cleared just before.
    FillBox(0, 0, GetMaxX() - 3, 11, ChartPalette().WindowFill);
    DrawHintBar();
    BuildDays(prices_, 100, Zigzag);
    SetPriceRange(Chart, 95, 125);
    Chart.Scale.PointCount = 100;
    Chart.Scale.CurrentSlot = 1;
    DrawAxes(Chart, false);
    int startX = 0;
    PlotSeries(Chart, prices_.Head, nullptr, 100, startX);
  }
  void TearDown() override {
    (void)SetPrinterTarget("");
    dir_.reset();
    ChartScreenTest::TearDown();
  }
  std::unique_ptr<testing_support::TempDataDir> dir_;
  std::string printerFile_;
  PriceSeries prices_;
};

TEST_F(ChartHardcopyTest, PrintsAndKeepsAPictureWithoutTheBars) {
  const auto before = Screen();
  const ChartHardcopyResult r = ChartHardcopy(false);
  EXPECT_TRUE(r.PrinterReady);
  EXPECT_TRUE(r.Printed);
  EXPECT_FALSE(r.Interrupted);
  EXPECT_EQ(r.PictureResult, 0);
  EXPECT_EQ(r.PictureName, "ZOV0001.PNG");
  // The bars are back; nothing else changed.
  EXPECT_TRUE(Screen() == before);

  // The picture is the screen with both bars blanked.
  PngPicture picture;
  ASSERT_EQ(ReadPng(dir_->path() + "/ZOV0001.PNG", picture), grOk);
  // Blanks the key bar band (rows 0..28) and the hint bar (the bottom 14 rows, 466..479 at VGA) in
  // colour 0 on the live screen, so the screen should match the saved picture pixel for pixel.
  SetFillStyle(kSolidFill, 0);
  Bar(0, 0, GetMaxX(), 28);
  Bar(0, GetMaxY() - 13, GetMaxX(), GetMaxY());
  std::string diff;
  EXPECT_EQ(ComparePictureWithScreen(picture, 0, 0, &diff), 0) << diff;
  // No temporary file with the .~~~ suffix may be left beside the picture.
  EXPECT_FALSE(std::filesystem::exists(dir_->path() + "/ZOV0001.PNG.~~~"));

  // 24 needles: ESC "3" 24, then 27 passes of 480 dot columns; the rows of
  // the bars (dot columns 0..13 and 451..479) print nothing.
  const std::string out = ReadAll(printerFile_);
  ASSERT_EQ(out.substr(0, 3), "\x1B" "3" "\x18");
  const std::string command = "\x1B*\x27\xE0\x01";
  // The 640 screen columns at 24 needles per pass take 27 passes (26 × 24 = 624 falls short).
  EXPECT_EQ(Occurrences(out, command), 27);
  // The first pass starts after the 3-byte spacing prefix and its command, and each dot column
  // takes 3 bytes for the 24 needles.
  const std::string pass = out.substr(3 + command.size(), 480 * 3);
  // The 14 blank columns at the start match the 14 hint-bar rows, and the 29 at the end match the
  // 29 key-bar rows blanked above, so a pass runs from the bottom screen row upward.
  EXPECT_EQ(pass.substr(0, 14 * 3), std::string(14 * 3, '\0'));
  EXPECT_EQ(pass.substr(451 * 3), std::string(29 * 3, '\0'));
  EXPECT_NE(pass.find_first_not_of('\0'), std::string::npos);  // the y axis and labels
}

TEST_F(ChartHardcopyTest, ReportTellsThePictureAndThePrintout) {
  const auto before = Screen();
  struct Case {
    bool ready, printed, interrupted;
    int pictureResult;
    const char* line1;
    const char* line2;
  };
  // Each case fills the result fields directly. The last printer status is set to a time-out, so
  // the third case (ready but not printed) reports it, and the fourth shows that "not ready" takes
  // precedence over it.
  const Case cases[] = {
      {true, true, false, 0, "Bild gespeichert: ZOV0007.PNG", "Hardcopy gedruckt"},
      {true, true, true, 0, "Bild gespeichert: ZOV0007.PNG", "Hardcopy abgebrochen"},
      {true, false, false, 101, "Bild nicht gespeichert !", "Drucker: Time-Out Fehler"},
      {false, false, false, 0, "Bild gespeichert: ZOV0007.PNG", "Drucker nicht bereit"},
  };
  for (const Case& c : cases) {
    ChartHardcopyResult r;
    r.PrinterReady = c.ready;
    r.Printed = c.printed;
    r.Interrupted = c.interrupted;
    r.PictureResult = c.pictureResult;
    r.PictureName = c.pictureResult == 0 ? "ZOV0007.PNG" : "";
    SetLastPrinterStatus(kPrinterTimeOut);
    // Each report shows a message that waits for the Enter queued here.
    headless::Enter();
    ReportChartHardcopy(r);
    EXPECT_EQ(LastChartMessage().Line1, c.line1);
    EXPECT_EQ(LastChartMessage().Line2, c.line2);
  }
  EXPECT_TRUE(headless::ScriptEmpty());
  EXPECT_TRUE(Screen() == before);
}

TEST_F(ChartHardcopyTest, PicturesAreNumberedPastExistingNames) {
  // An existing lower-case name still takes number 2, so numbering skips from 1 to 3 and leaves
  // that file's content untouched.
  std::ofstream(dir_->path() + "/zov0002.png") << "taken";
  const char* expected[] = {"ZOV0001.PNG", "ZOV0003.PNG", "ZOV0004.PNG"};
  for (const char* name : expected) {
    const ChartHardcopyResult r = ChartHardcopy(false);
    EXPECT_EQ(r.PictureName, name);
    EXPECT_TRUE(std::filesystem::exists(dir_->path() + "/" + name));
  }
  EXPECT_EQ(ReadAll(dir_->path() + "/zov0002.png"), "taken");
  EXPECT_TRUE(headless::ScriptEmpty());
}

TEST_F(ChartHardcopyTest, WithoutAReadyPrinterOnlyThePictureIsKept) {
  // The target sits in a directory that does not exist, so the printer counts as not ready and no
  // directory is created for it.
  ASSERT_TRUE(SetPrinterTarget("file:" + dir_->path() + "/missing/drucker.prn"));
  headless::Enter();
  const ChartHardcopyResult r = ChartHardcopy();
  EXPECT_FALSE(r.PrinterReady);
  EXPECT_EQ(r.PictureName, "ZOV0001.PNG");
  EXPECT_EQ(LastChartMessage().Line2, "Drucker nicht bereit");
  EXPECT_FALSE(std::filesystem::exists(dir_->path() + "/missing"));
}

TEST_F(ChartHardcopyTest, AKeyStopsThePrintoutAfterAPass) {
  // PrinterType 0 selects the 9-needle stream. The key queued ahead of Enter stops the printout
  // after one pass, and Enter then closes the message.
  Data().Config.PrinterType = 0;
  headless::Keys("x");
  headless::Enter();
  const ChartHardcopyResult r = ChartHardcopy();
  EXPECT_TRUE(headless::ScriptEmpty());  // the key stopped it, Enter ended the message
  EXPECT_TRUE(r.Interrupted);
  EXPECT_EQ(LastChartMessage().Line2, "Hardcopy abgebrochen");
  // 9 needles: 1600 dot columns per pass, one pass sent.
  const std::string out = ReadAll(printerFile_);
  EXPECT_EQ(Occurrences(out, "\x1B*\x03\x40\x06"), 1);
}

// The box around the pixels of a page (rendered in colour at dpi) whose
// colour is not a grey; width and height 0 when there are none.
struct ColourBox {
  int Left = 0, Top = 0, Width = 0, Height = 0, Pixels = 0;
};
ColourBox ColouredPixels(const std::string& pdf, int dpi) {
  const std::string ppm = testing_support::CommandOutput("pdftoppm -r " + std::to_string(dpi) + " -f 1 -l 1 " +
                                                         testing_support::ShellQuoted(pdf) + " 2>/dev/null");
  ColourBox box;
  int w = 0, h = 0, max = 0, used = 0;
  // Reads the binary PPM header, with %n recording where it ends. A failed run, another format or
  // a depth other than 255 returns the empty box.
  if (std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &w, &h, &max, &used) != 3 || max != 255) return box;
  // One whitespace byte follows the maximum value before the pixel bytes start.
  const std::size_t start = static_cast<std::size_t>(used) + 1;
  // Output too short for w × h RGB triples also returns the empty box.
  if (ppm.size() < start + static_cast<std::size_t>(w) * h * 3) return box;
  int x1 = w, y1 = h, x2 = -1, y2 = -1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const auto* p = reinterpret_cast<const unsigned char*>(ppm.data() + start + (static_cast<std::size_t>(y) * w + x) * 3);
      const int hi = std::max({p[0], p[1], p[2]}), lo = std::min({p[0], p[1], p[2]});
      // A pixel counts as coloured when its channels differ by 48 or more: (200, 190, 170) spans
      // 30 and counts as grey, while (200, 40, 40) spans 160.
      if (hi - lo < 48) continue;
      ++box.Pixels;
      x1 = std::min(x1, x);
      y1 = std::min(y1, y);
      x2 = std::max(x2, x);
      y2 = std::max(y2, y);
    }
  // When no pixel qualified, x2 stays -1 and the all-zero box is returned.
  if (x2 >= 0) box = ColourBox{x1, y1, x2 - x1 + 1, y2 - y1 + 1, box.Pixels};
  return box;
}

TEST_F(ChartHardcopyTest, APdfPrinterGetsTheChartInColourUprightUnderItsTitleAndDates) {
  // A pdf: target writes the printout as a PDF under this path, and LastPdfPrintout names the file
  // it made.
  ASSERT_TRUE(SetPrinterTarget("pdf:" + dir_->path() + "/druck"));
  const auto before = Screen();
  const ChartHardcopyResult r = ChartHardcopy(false, ChartCaption{"Allianz", "Tageskurse: 02.01.2026 bis 29.05.2026"});
  EXPECT_TRUE(r.PrinterReady);
  EXPECT_TRUE(r.Printed);
  EXPECT_TRUE(Screen() == before);
  const std::string pdf = LastPdfPrintout();
  ASSERT_TRUE(std::filesystem::exists(pdf)) << pdf;
  EXPECT_EQ(ReadAll(pdf).substr(0, 5), "%PDF-");
  // Without poppler-utils, the page, text and colour checks are skipped and the test rests on the
  // PDF header alone.
  if (!testing_support::HavePoppler()) GTEST_SKIP() << "poppler-utils missing";
  EXPECT_EQ(testing_support::PdfPages(pdf), 1);
  const std::string text = testing_support::PdfText(pdf);
  EXPECT_NE(text.find("Allianz"), std::string::npos) << text;
  EXPECT_NE(text.find("Tageskurse: 02.01.2026 bis 29.05.2026"), std::string::npos) << text;
  // The chart in colour, its width across the page as on the screen.
  const ColourBox box = ColouredPixels(pdf, 36);
  EXPECT_GT(box.Pixels, 1000);
  EXPECT_GT(box.Width, box.Height);
}

}  // namespace
}  // namespace zov
