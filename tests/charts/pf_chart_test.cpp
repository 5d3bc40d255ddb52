#include "charts/pf_chart.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "chart_fixture.h"
#include "charts/test_hooks.h"
#include "platform/machine/console.h"
#include "base/cp437.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/png_writer.h"
#include "platform/print/printer_port.h"
#include "store/data_set.h"
#include "store/title_file.h"
#include "support/config_paths.h"
#include "support/data_dir.h"
#include "ui/screen.h"

namespace zov {

inline bool operator==(const PnfTrendLine& a, const PnfTrendLine& b) {
  return a.C1 == b.C1 && a.R1 == b.R1 && a.C2 == b.C2 && a.R2 == b.R2 && a.Slope == b.Slope &&
         a.Top == b.Top;
}

namespace {

using chart_test::ChartScreenTest;

// ---- Grid building ---------------------------------------------------------------
//
// VGA, scale 100..192: 46 rows of box 2.0; the price 193 - 2r lies in the
// middle of row r. Reversal 3: a movement counts when it exceeds 6.0.

double PriceOfRow(int r) { return 193.0 - 2 * r; }

class PnfGridTest : public ChartScreenTest {
 protected:
  void SetUp() override {
    ChartScreenTest::SetUp();
    Chart.Settings.ChartScale = 0;
    SetPriceRange(Chart, 100, 192);
    grid_.Columns = 63;
    grid_.Rows = 46;
  }
  // Builds from prices newest first; the reader counts its reads.
  int Build(const std::vector<double>& newestFirst, int reversal = 3) {
    reads_ = 0;
    PnfPriceReader reader = [&](double& price, std::string& date) {
      if (reads_ >= newestFirst.size()) return false;
      price = newestFirst[reads_];
      char key[48];
      std::snprintf(key, sizeof key, "2024%04zu", 1231 - reads_);
      date = key;
      ++reads_;
      return true;
    };
    return BuildPnfGrid(Chart, grid_, reader, 2.0, reversal, 100, 192, scan_);
  }
  // Column c as text: one character per row.
  std::string Column(int c) const {
    std::string s;
    for (int r = 1; r <= grid_.Rows; ++r) s += grid_.At(c, r);
    return s;
  }
  // A column holding ch in rows from..to.
  static std::string Run(char ch, int from, int to) {
    std::string s(46, ' ');
    for (int r = from; r <= to; ++r) s[static_cast<std::size_t>(r - 1)] = ch;
    return s;
  }
  PnfGrid grid_;
  PnfScanResult scan_;
  std::size_t reads_ = 0;
};

TEST_F(PnfGridTest, RowsFollowTheBoxes) {
  for (int r = 1; r <= 46; ++r) EXPECT_EQ(PnfRowOf(Chart, PriceOfRow(r), 46), r) << r;
  EXPECT_EQ(PnfRowOf(Chart, 192, 46), 1);
  EXPECT_EQ(PnfRowOf(Chart, 100, 46), 46);  // the bottom price stays in the grid
  EXPECT_EQ(PnfRowOf(Chart, 500, 46), 1);   // off the scale: the edge on its side
  EXPECT_EQ(PnfRowOf(Chart, 1, 46), 46);
}

TEST_F(PnfGridTest, MovementsWithoutTurningPointMakeOneColumn) {
  struct Case {
    const char* name;
    std::vector<double> prices;  // newest first
    std::string last;            // the expected column 63
  };
  const Case cases[] = {
      {"rising", {PriceOfRow(21), PriceOfRow(26), PriceOfRow(31), PriceOfRow(36), PriceOfRow(41)},
       Run('x', 21, 41)},
      {"falling", {PriceOfRow(41), PriceOfRow(36), PriceOfRow(31), PriceOfRow(26), PriceOfRow(21)},
       Run('o', 21, 41)},
      {"flat", {151, 151, 151, 151, 151, 151}, Run('x', 21, 21)},
      // Up 6.0 then down 6.0: exactly the reversal is no movement.
      {"moves of exactly the reversal", {PriceOfRow(41), PriceOfRow(38), PriceOfRow(41)},
       Run('x', 41, 41)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Build(c.prices), 0);
    EXPECT_EQ(scan_.TurningPoints, 0);
    EXPECT_EQ(scan_.FirstColumn, 63);
    EXPECT_EQ(Column(63), c.last);
    EXPECT_EQ(Column(62), std::string(46, ' '));
  }
}

TEST_F(PnfGridTest, ReversalsMakeColumnsOfXAndO) {
  // In time: 111 (row 41) up to 151 (21), down to 121 (36), up to 141 (26).
  ASSERT_EQ(Build({141, 121, 151, 111}), 0);
  EXPECT_EQ(scan_.TurningPoints, 2);
  EXPECT_EQ(scan_.FirstColumn, 61);
  EXPECT_EQ(scan_.FirstRow, 26);
  EXPECT_EQ(scan_.NewestDate, "20241231");
  EXPECT_EQ(scan_.OldestDate, "20241228");
  EXPECT_EQ(Column(61), Run('x', 21, 41));
  // Each new column starts three boxes back from the end of the last one.
  EXPECT_EQ(Column(62), Run('o', 24, 36));
  EXPECT_EQ(Column(63), Run('x', 26, 33));
  EXPECT_EQ(Column(60), std::string(46, ' '));
}

TEST_F(PnfGridTest, ARetreatOfExactlyTheReversalTurns) {
  // Up from 111 to 151 (20 boxes), back 6.0 to 145: the peak counts.
  ASSERT_EQ(Build({145, 151, 111}), 0);
  EXPECT_EQ(scan_.TurningPoints, 1);
  EXPECT_EQ(Column(62), Run('x', 21, 41));
  EXPECT_EQ(Column(63), Run('o', 24, 24));
  // 4.0 back is too little: one rising column up to the newest price.
  ASSERT_EQ(Build({147, 151, 111}), 0);
  EXPECT_EQ(scan_.TurningPoints, 0);
  EXPECT_EQ(Column(63), Run('x', 23, 41));
}

TEST_F(PnfGridTest, ScanEndsWhenTheGridIsFull) {
  // 100 alternations of 151 and 111: each read price is a turning point.
  std::vector<double> prices;
  for (int i = 0; i < 100; ++i) prices.push_back(i % 2 == 0 ? 151 : 111);
  ASSERT_EQ(Build(prices), 0);
  EXPECT_EQ(scan_.TurningPoints, 62);
  EXPECT_EQ(scan_.FirstColumn, 1);
  EXPECT_EQ(reads_, 3u + 62u);  // the scan stopped reading there
  for (int c = 1; c <= 63; ++c) {
    const std::string col = Column(c);
    EXPECT_NE(col.find_first_not_of(' '), std::string::npos) << c;
    EXPECT_EQ(col.find('?'), std::string::npos) << c;
  }
}

TEST_F(PnfGridTest, ShortCorruptAndOffScaleSeries) {
  EXPECT_EQ(Build({151, 141}), kPnfTooFewPrices);
  EXPECT_EQ(Build({}), kPnfTooFewPrices);
  // The fourth price is tested against KursMin..KursMax.
  EXPECT_EQ(Build({151, 141, 131, 99.5}), kPnfCorrupt);
  EXPECT_EQ(Build({151, 141, 131, 192.5}), kPnfCorrupt);
  EXPECT_EQ(Build({151, 141, 131, 100, 192}), 0);
  // The first three are not tested; off the scale they sit on the edge.
  ASSERT_EQ(Build({250, 10, 250}), 0);
  EXPECT_EQ(scan_.TurningPoints, 1);
  EXPECT_EQ(Column(62), Run('o', 1, 46));
  EXPECT_EQ(Column(63).substr(0, 1), "x");
  // Reversal 0 and a reversal larger than the grid terminate and stay
  // inside the columns.
  for (int reversal : {0, 60, 255}) {
    SCOPED_TRACE(reversal);
    EXPECT_EQ(Build({141, 121, 151, 111, 151, 111}, reversal), 0);
    for (int c = 1; c <= 63; ++c) EXPECT_EQ(Column(c).size(), 46u);
  }
}

// ---- Trend lines -------------------------------------------------------------

PnfGrid GridOf(const std::vector<std::string>& columns, int rows) {
  PnfGrid g;
  g.Columns = static_cast<int>(columns.size());
  g.Rows = rows;
  g.Clear();
  for (int c = 1; c <= g.Columns; ++c)
    for (int r = 1; r <= rows; ++r) g.Put(c, r, columns[static_cast<std::size_t>(c - 1)][static_cast<std::size_t>(r - 1)]);
  return g;
}

std::vector<PnfTrendLine> Lines(const std::vector<std::string>& columns, int minTrend) {
  return FindPnfTrendLines(GridOf(columns, static_cast<int>(columns[0].size())), minTrend);
}

TEST(PnfTrendLines, HorizontalLineAlongEqualTops) {
  const std::vector<std::string> cols = {
      " xxxxx  ",  // tops at row 2
      "  ooooo ",
      " xxxxx  ",
      "  ooooo ",
      " xxxxx  ",
  };
  const std::vector<PnfTrendLine> expected = {{1, 2, 5, 2, 0, true}};
  EXPECT_EQ(Lines(cols, 3), expected);
  EXPECT_TRUE(Lines(cols, 4).empty());
  // A top one row higher in the middle breaks the line.
  std::vector<std::string> broken = cols;
  broken[2] = "xxxxxx  ";
  EXPECT_TRUE(Lines(broken, 3).empty());
}

TEST(PnfTrendLines, SlopingLineAlongRisingBottoms) {
  // Bottoms of the o columns at rows 10, 8 and 6: two rows up per two
  // columns.
  std::vector<std::string> up = {
      "   ooooooo  ",  // o 4..10
      "  xxxxxxx   ",  // x 3..9
      "  oooooo    ",  // o 3..8
      " xxxxxx     ",  // x 2..7
      " ooooo      ",  // o 2..6
      "xxxxx       ",  // x 1..5
  };
  const PnfTrendLine bottom = {1, 10, 5, 6, -2, false};
  auto has = [](const std::vector<PnfTrendLine>& v, const PnfTrendLine& l) {
    for (const auto& x : v)
      if (x == l) return true;
    return false;
  };
  EXPECT_TRUE(has(Lines(up, 3), bottom));
  EXPECT_FALSE(has(Lines(up, 4), bottom));  // three columns are not four
  // A column between that reaches below the line cuts it.
  up[1] = "  xxxxxxxxx ";  // x 3..11
  EXPECT_FALSE(has(Lines(up, 3), bottom));
}

TEST(PnfTrendLines, NothingOnScatteredOrEmptyGrids) {
  EXPECT_TRUE(Lines({"  x  ", " o   ", "   x "}, 3).empty());
  EXPECT_TRUE(Lines({"     ", "     ", "     "}, 3).empty());
  PnfGrid empty;
  empty.Clear();
  EXPECT_TRUE(FindPnfTrendLines(empty, 3).empty());
}

TEST_F(PnfGridTest, LinesGoToTheCellCorners) {
  struct Case {
    PnfTrendLine line;
    PnfLinePixels pixels;
  };
  const Case cases[] = {
      // Horizontal top line: from the left corner of the first cell to the
      // right corner of the last.
      {{1, 2, 5, 2, 0, true}, {69, 82, 109, 82}},
      {{1, 2, 5, 2, 0, false}, {69, 90, 109, 90}},
      // Near the right edge a line is extended by two columns; the row of
      // the extension is truncated toward zero (9 + -1 * 6 / 4).
      {{55, 10, 59, 9, -1, true}, {501, 146, 549, 138}},
      {{55, 10, 59, 12, 1, false}, {501, 154, 549, 178}},
      // A single column (minimum trend 1) draws without dividing by zero.
      {{60, 4, 60, 4, 0, true}, {541, 98, 549, 98}},
  };
  for (const Case& c : cases) {
    const PnfLinePixels p = PnfLineToPixels(c.line, 63, 1);
    EXPECT_EQ(p.X1, c.pixels.X1);
    EXPECT_EQ(p.Y1, c.pixels.Y1);
    EXPECT_EQ(p.X2, c.pixels.X2);
    EXPECT_EQ(p.Y2, c.pixels.Y2);
  }
}

// ---- Dialog ---------------------------------------------------------------------

class PnfDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Start({.mouse = false});
    StartToolkit();
    dir_ = std::make_unique<testing_support::TempDataDir>();
    testing_support::UseDataPaths("", "");
    Data().Config.PnfReversal = 3;
    Data().Config.PnfMinTrend = 3;
    Data().Config.ChartPriceKind = 'T';
    Data().Config.ChartScale = 1;
    FreeTitleList(Data().Titles);
    Data().CurrentTitle.Clear();
    ASSERT_EQ(OpenTitleFile(), 0);
    TheMachine().AdapterKind = kVga;
    ASSERT_TRUE(SetPrinterTarget("file:" + dir_->path() + "/missing/drucker.prn"));
  }
  void TearDown() override {
    (void)SetPrinterTarget("");
    CloseTitleFile();
    FreeTitleList(Data().Titles);
    Data().CurrentTitle.Clear();
    dir_.reset();
    headless::Stop();
  }
  // A title with its extremes and a file of daily prices (newest first).
  void AddTitle(const std::string& name, const std::string& dos, double kursMin, double kursMax,
                const std::vector<double>& newestFirst) {
    TitleRecord rec = MakeNewTitleRecord(name, dos);
    (void)EncodeFloat48(kursMin, rec.KursMin);
    (void)EncodeFloat48(kursMax, rec.KursMax);
    ASSERT_EQ(AppendTitle(rec), 0);
    if (!newestFirst.empty()) {
      std::ofstream out(dos + ".KRS", std::ios::binary);
      const std::size_t n = newestFirst.size();
      for (std::size_t i = n; i-- > 0;) {
        Float48 f;
        (void)EncodeFloat48(newestFirst[i], f);
        char date[48];
        std::snprintf(date, sizeof date, "1994%02zu%02zu", 1 + (n - 1 - i) / 28, 1 + (n - 1 - i) % 28);
        const PriceRecord pr = MakePriceRecord(date, f, 'T');
        out.write(reinterpret_cast<const char*>(&pr), sizeof pr);
      }
    }
    ASSERT_EQ(LoadTitleList(Data().Titles), 0);
  }
  void Choose(const std::string& name) {
    Data().CurrentTitle.Set(FindTitleByName(name));
    headless::Enter();
  }
  std::unique_ptr<testing_support::TempDataDir> dir_;
};

// Ups and downs between 111 and 181 with growing lows.
std::vector<double> Waves() {
  std::vector<double> v;
  const double highs[] = {181, 175, 181, 169, 181, 163, 181};
  const double lows[] = {151, 145, 139, 133, 127, 121, 115};
  for (int i = 0; i < 7; ++i) {
    v.push_back(highs[i]);
    v.push_back(lows[i]);
  }
  v.push_back(111);
  return v;
}

TEST_F(PnfDialogTest, ChartWithTrendLinesAsAPicture) {
  AddTitle("Wellen AG", "WELLEN", 100, 192, Waves());
  Choose("Wellen AG");
  headless::Extended(61);   // F3
  headless::Extended(113);  // Alt-F10: the picture is kept, the printer is not ready
  headless::Key(' ');
  headless::Esc();
  RunPointFigure();
  EXPECT_TRUE(headless::ScriptEmpty());
  EXPECT_FALSE(GraphActive());
  EXPECT_EQ(LastChartMessage().Line1, "Drucker nicht bereit !");
  EXPECT_EQ(Data().CurrentTitle.Node, FindTitleByName("Wellen AG"));

  PngPicture picture;
  ASSERT_EQ(ReadPng(dir_->path() + "/ZOV0001.PNG", picture), grOk);
  const std::string golden = std::string(ZOV_TEST_DATA_DIR) + "/charts/pf_chart.png";
  if (std::getenv("ZOV_UPDATE_GOLDEN"))
    std::filesystem::copy_file(dir_->path() + "/ZOV0001.PNG", golden,
                               std::filesystem::copy_options::overwrite_existing);
  PngPicture expected;
  ASSERT_EQ(ReadPng(golden, expected), grOk) << golden;
  ASSERT_EQ(picture.width, expected.width);
  ASSERT_EQ(picture.height, expected.height);
  long differing = 0;
  for (std::size_t i = 0; i < picture.pixels.size(); ++i)
    if (!(picture.pixels[i].r == expected.pixels[i].r && picture.pixels[i].g == expected.pixels[i].g &&
          picture.pixels[i].b == expected.pixels[i].b))
      ++differing;
  EXPECT_EQ(differing, 0);
  // Trend lines are drawn in the colour of slot 7 (light red).
  const RgbColour red = StandardPalette(kVga)[12];
  long redPixels = 0;
  for (const RgbColour& p : picture.pixels)
    if (p.r == red.r && p.g == red.g && p.b == red.b) ++redPixels;
  EXPECT_GT(redPixels, 30);
}

TEST_F(PnfDialogTest, MessagesThatEndTheDialog) {
  struct Case {
    const char* name;
    double kursMin, kursMax;
    std::vector<double> prices;
    int keysAfterChart;  // 0: the dialog ends by itself after its messages
    const char* lastMessage;
  };
  const Case cases[] = {
      {"no price file", 100, 192, {}, 0, "Zuwenig Daten in der Kursdatei !"},
      {"three prices", 100, 192, {150, 140, 130}, 0, "Zuwenig Daten in der Kursdatei !"},
      {"price above KursMax", 100, 192, {150, 140, 130, 120, 193}, 0, "Kurs- oder Titeldatei korrupt"},
      // All prices equal, KursMin = KursMax: one column, no line.
      {"flat title", 50, 50, {50, 50, 50, 50, 50, 50}, 1, "Keine Trendlinien gefunden"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    headless::Start({.mouse = false});
    StartToolkit();
    FreeTitleList(Data().Titles);
    CloseTitleFile();
    std::filesystem::remove("TITEL.DAT");
    ASSERT_EQ(OpenTitleFile(), 0);
    AddTitle("Test AG", "TEST", c.kursMin, c.kursMax, c.prices);
    Choose("Test AG");
    if (std::string(c.name) == "no price file") headless::Key(' ');  // "Kursdatei leer oder"
    if (c.keysAfterChart) headless::Extended(61);
    headless::Key(' ');
    if (c.keysAfterChart) headless::Esc();
    RunPointFigure();
    EXPECT_TRUE(headless::ScriptEmpty());
    EXPECT_FALSE(GraphActive());
    EXPECT_EQ(LastChartMessage().Line1, c.lastMessage);
  }
}

TEST_F(PnfDialogTest, PlusAndMinusStepTheTitles) {
  AddTitle("Alpha", "ALPHA", 100, 192, Waves());
  AddTitle("Beta", "BETA", 100, 192, Waves());
  Choose("Alpha");
  headless::Key('+');  // to Beta
  headless::Key('+');  // end of the list
  headless::Key(' ');
  RunPointFigure();
  EXPECT_TRUE(headless::ScriptEmpty());
  EXPECT_EQ(LastChartMessage().Line1, "Ende der Liste erreicht");
  EXPECT_EQ(Data().CurrentTitle.Node, FindTitleByName("Beta"));

  Choose("Alpha");
  headless::Key('-');
  headless::Key(' ');
  RunPointFigure();
  EXPECT_EQ(LastChartMessage().Line1, "Anfang der Liste erreicht");
  EXPECT_EQ(Data().CurrentTitle.Node, FindTitleByName("Alpha"));
}

TEST_F(PnfDialogTest, ParametersWindowSeesTheSavedScale) {
  AddTitle("Alpha", "ALPHA", 100, 192, Waves());
  Choose("Alpha");
  headless::Extended(59);  // F1: the window shows "logarithmisch"
  headless::Extended(31);  // Alt-S: linear
  headless::Extended(24);  // Alt-O
  headless::Key(' ');
  headless::Esc();
  RunPointFigure();
  EXPECT_TRUE(headless::ScriptEmpty());
  EXPECT_EQ(LastChartMessage().Line1, "Parameter wurden übernommen,"_cp);
  EXPECT_EQ(Data().Config.ChartScale, 1);
}

TEST_F(PnfDialogTest, MouseClickOnEscEnds) {
  headless::Start({.mouse = true});
  StartToolkit();
  MouseSetHandler(10, MouseHandler);
  AddTitle("Alpha", "ALPHA", 100, 192, Waves());
  Choose("Alpha");
  headless::Click(60, 5);
  RunPointFigure();
  EXPECT_TRUE(headless::ScriptEmpty());
  EXPECT_FALSE(GraphActive());
}

TEST_F(PnfDialogTest, NoTitleAndNoMemoryAreToldInTextMode) {
  headless::Esc();
  headless::Key('J');  // "Eingabe abbrechen ?"
  headless::Enter();  // Ok of the message
  RunPointFigure();
  EXPECT_TRUE(headless::ScriptEmpty());

  AddTitle("Alpha", "ALPHA", 100, 192, Waves());
  Choose("Alpha");
  headless::Enter();  // Ok of the message
  FailNextPnfGridAllocation();
  RunPointFigure();
  EXPECT_TRUE(headless::ScriptEmpty());
  EXPECT_FALSE(GraphActive());
}

}  // namespace
}  // namespace zov
