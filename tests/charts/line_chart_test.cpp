#include "charts/line_chart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "base/number_format.h"
#include "base/strings.h"
#include "charts/chart_engine.h"
#include "charts/neural_net.h"
#include "charts/test_hooks.h"
#include "platform/machine/console.h"
#include "base/cp437.h"
#include "platform/backends/terminal/terminal_art.h"
#include "platform/graphics/graphics.h"
#include "platform/backends/scripted/headless.h"
#include "platform/graphics/png_writer.h"
#include "platform/print/printer_port.h"
#include "shell/shell.h"
#include "store/config.h"
#include "store/data_set.h"
#include "store/dates.h"
#include "store/price_file.h"
#include "store/test_hooks.h"
#include "store/title_file.h"
#include "support/config_paths.h"
#include "support/data_dir.h"
#include "support/dialogs.h"
#include "ui/edit_field.h"
#include "ui/screen.h"

namespace zov {
namespace {

double AlphaPrice(int d) { return 100 + 20 * std::sin(d / 15.0) + 0.1 * d; }
double BetaPrice(int d) { return 50 + 10 * std::cos(d / 10.0); }
double GammaPrice(int d) { return 80 + d; }

// Price files of weekdays up to Thursday 30.06.1994 (oldest written first)
// and their titles: Alpha, Beta, Empty (empty file), Gamma (30 prices),
// Zeta (empty file).
class LineChartDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Start();
    StartToolkit();
    MouseSetHandler(10, MouseHandler);
    SetOfferedGraph(kVga, kVgaHi);
    TheMachine().LargestX = 639;
    TheMachine().LargestY = 479;
    TheMachine().AdapterKind = kVga;
    TheMachine().InsertMode = false;
    Window(1, 1, 80, 25);
    dir_ = std::make_unique<testing_support::TempDataDir>();
    testing_support::UseDataPaths("", "");
    Data().Config.OverlayTitle.Set("Beta");
    FreeTitleList(Data().Titles);
    Data().CurrentTitle.Clear();
    ASSERT_EQ(OpenTitleFile(), 0);
    AddTitle("Alpha", "ALPHA", 150, AlphaPrice);
    AddTitle("Beta", "BETA", 150, BetaPrice);
    AddTitle("Empty", "EMPTY", 0, nullptr);
    AddTitle("Gamma", "GAMMA", 30, GammaPrice);
    AddTitle("Zeta", "ZETA", 0, nullptr);
    ASSERT_EQ(LoadTitleList(Data().Titles), 0);
    headless::SetTodayForTests(1994, 6, 30);
  }
  void TearDown() override {
    FixNetSeed(-1);
    SetNodeAllocationLimit(-1);
    SetChartImageAllocationLimit(-1);
    if (GraphActive()) EndChartGraphics();
    CloseTitleFile();
    FreeTitleList(Data().Titles);
    Data().CurrentTitle.Clear();
    dir_.reset();
    headless::Stop();
    SetOfferedGraph(kVga, kVgaHi);
  }

  static std::vector<std::string> Weekdays(int count) {
    std::vector<std::string> days;
    for (std::int32_t n = DayNumber("19940630"); static_cast<int>(days.size()) < count; --n) {
      const std::string key = DateOfDayNumber(n);
      if (Weekday(key) != 0 && Weekday(key) != 6) days.push_back(key);
    }
    return days;  // newest first
  }
  static void AddTitle(const std::string& name, const std::string& dos, int count, double (*price)(int)) {
    ASSERT_EQ(AppendTitle(MakeNewTitleRecord(name, dos)), 0);
    const auto days = Weekdays(count);
    std::ofstream out(dos + ".KRS", std::ios::binary);
    for (int i = count - 1; i >= 0; --i) {
      Float48 f;
      (void)EncodeFloat48(RoundToFloat48(price(count - i)), f);
      const PriceRecord rec = MakePriceRecord(days[i], f, 'T');
      out.write(reinterpret_cast<const char*>(&rec), sizeof rec);
    }
  }
  static TitleNode* Find(const char* name) { return FindTitleByName(name); }

  // The chart of a title as the dialog opens it; the result of DrawSeries1.
  int StartChart(const char* name) {
    int driver = kVga, mode = 0, status = -1;
    StartChartGraphics(Chart, driver, mode, status);
    EXPECT_EQ(status, 0);
    state_ = std::make_unique<LineChartState>(Chart);
    state_->Title = Find(name);
    Data().CurrentTitle.Set(state_->Title);
    InitChartScreen(*state_);
    return DrawSeries1(*state_);
  }
  void ReleaseForNextChart() {
    FreePriceList(state_->Series1);
    FreePriceList(state_->Series2);
    Chart.Scale.CurrentList = nullptr;
    EndChartGraphics();
  }
  // Runs the event loop over the scripted input (which must end it).
  void RunLoop() {
    state_->Quit = false;
    RunLineChartLoop(*state_);
    EXPECT_TRUE(headless::ScriptEmpty());
  }
  static int CountColour(int colour, int x1, int y1, int x2, int y2) {
    int n = 0;
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x) n += GetPixel(x, y) == colour;
    return n;
  }
  static std::vector<std::string> Legend(const LineChartState& s) {
    std::vector<std::string> lines;
    for (const LegendEntry& e : LegendEntries(s)) lines.push_back(Cp437ToUtf8(e.Text));
    return lines;
  }
  static std::string Message1() { return Cp437ToUtf8(LastChartMessage().Line1); }
  // The dialog up to where it waits beyond the script: the text screen.
  static std::string ScreenWhenWaiting() { return testing_support::ScreenWhereItWaits(RunLineChart); }

  std::unique_ptr<testing_support::TempDataDir> dir_;
  ChartState Chart;  // the chart the dialog's functions draw
  std::unique_ptr<LineChartState> state_;
};

constexpr int kPlotInside[4] = {66, 71, 568, 443};

int InPlot(int colour) {
  int n = 0;
  for (int y = kPlotInside[1]; y <= kPlotInside[3]; ++y)
    for (int x = kPlotInside[0]; x <= kPlotInside[2]; ++x) n += GetPixel(x, y) == colour;
  return n;
}

TEST_F(LineChartDialogTest, DrawsTheNewestPricesWithTheirDateRange) {
  ASSERT_EQ(StartChart("Alpha"), 0);
  const LineChartState& s = *state_;
  EXPECT_EQ(s.VisibleCount, 100);
  EXPECT_EQ(s.Count1, 100);
  EXPECT_EQ(s.NewestX1, 560);  // 65 + 5 * 99
  const auto days = Weekdays(100);
  EXPECT_EQ(s.Dates1.Newest, "19940630");
  EXPECT_EQ(s.Dates1.Oldest, days[99]);
  EXPECT_EQ(s.Series1.Head->Kurs.ToDouble(), RoundToFloat48(AlphaPrice(150)));
  // The scale holds the visible prices and the averages over their dates.
  double low = 1e9, high = 0;
  for (const PriceNode* p = s.Series1.Head; p; p = p->Next) {
    low = std::min(low, p->Kurs.ToDouble());
    high = std::max(high, p->Kurs.ToDouble());
  }
  EXPECT_LE(s.Min1, low);
  EXPECT_GE(s.Max1, high);
  EXPECT_GT(InPlot(SeriesStyles()[1].Colour), 300);
  EXPECT_FALSE(ChartMessageShown());  // "Bitte warten" is gone
  // Title, date range, key bar and hint bar.
  EXPECT_GT(CountColour(ChartPalette().ChartAccent, 200, 30, 440, 60), 100);
  EXPECT_GT(CountColour(ChartPalette().ChartAccent, 175, 57, 500, 65), 100);
  EXPECT_EQ(GetPixel(1, 1), ChartPalette().WindowFill);
  EXPECT_GT(CountColour(ChartPalette().HeadingText, 4, 2, 630, 10), 200);
  EXPECT_EQ(GetPixel(1, GetMaxY() - 12), ChartPalette().WindowFill);
}

double PennyPrice(int d) { return 0.05 + 0.01 * std::sin(d / 10.0); }
double AroundOnePrice(int d) { return 1 + 0.5 * std::sin(d / 12.0); }
double ZeroInsidePrice(int d) { return d == 140 ? 0 : 0.8 + 0.1 * std::sin(d / 9.0); }
double ZeroNewestPrice(int d) { return d == 150 ? 0 : 12 + 3 * std::sin(d / 9.0); }

TEST_F(LineChartDialogTest, PennyStocksAndPricesOfZeroChartOnALogScale) {
  const struct {
    const char *name, *dosName;
    double (*price)(int);
  } cases[] = {{"Penny", "PENNY", PennyPrice},
               {"AroundOne", "ONE", AroundOnePrice},
               {"ZeroInside", "ZERO1", ZeroInsidePrice},
               {"ZeroNewest", "ZERO2", ZeroNewestPrice}};
  for (const auto& c : cases) AddTitle(c.name, c.dosName, 150, c.price);
  FreeTitleList(Data().Titles);
  ASSERT_EQ(LoadTitleList(Data().Titles), 0);
  Data().Config.ChartScale = 1;
  for (const auto& c : cases) {
    // A message box would wait for a key the script does not hold.
    ASSERT_EQ(StartChart(c.name), 0) << c.name;
    const int colour = SeriesStyles()[1].Colour;
    EXPECT_GT(InPlot(colour), 300) << c.name;
    // Every grid row and the scale word: the scale was read back in full.
    for (int row : {164, 257, 351}) EXPECT_GT(CountColour(colour, 70, row, 560, row), 100) << c.name << row;
    EXPECT_GT(CountColour(colour, 30, 456, 63, 462), 10) << c.name;
    // The bottom of the scale is the smallest price above 0.
    double low = 1e9;
    for (const PriceNode* p = state_->Series1.Head; p; p = p->Next)
      if (p->Kurs.ToDouble() > 0) low = std::min(low, p->Kurs.ToDouble());
    EXPECT_GT(state_->Min1, 0) << c.name;
    EXPECT_LE(state_->Min1, low) << c.name;
    EXPECT_TRUE(headless::ScriptEmpty());
    ReleaseForNextChart();
  }
}

// The accent-coloured pixels above the date-range line (rows 0 to 57).
std::vector<bool> TitlePixels() {
  std::vector<bool> out;
  for (int y = 0; y <= 57; ++y)
    for (int x = 0; x <= GetMaxX(); ++x) out.push_back(GetPixel(x, y) == ChartPalette().ChartAccent);
  return out;
}

TEST_F(LineChartDialogTest, KeyBarsLeaveTheTitleWhole) {
  // Capitals, an accent above a capital, an "i" with its dot, descenders.
  AddTitle("BASF", "BASF", 150, AlphaPrice);
  AddTitle("Allianz", "ALLIANZ", 150, AlphaPrice);
  AddTitle(Utf8ToCp437("Übergang Holding"), "UBERGANG", 150, AlphaPrice);
  FreeTitleList(Data().Titles);
  ASSERT_EQ(LoadTitleList(Data().Titles), 0);
  for (const char* name : {"BASF", "Allianz", "Übergang Holding"}) {
    const std::string title = Utf8ToCp437(name);
    int driver = kVga, mode = 0, status = -1;
    StartChartGraphics(Chart, driver, mode, status);
    ClearDevice();
    DrawChartTitle(title);
    const std::vector<bool> alone = TitlePixels();
    const auto firstRow = std::find(alone.begin(), alone.end(), true) - alone.begin();
    EXPECT_GE(firstRow / (GetMaxX() + 1), kChartTitleTop) << name;  // below both key bars
    EndChartGraphics();

    ASSERT_EQ(StartChart(title.c_str()), 0) << name;
    EXPECT_EQ(TitlePixels(), alone) << name << ": short key bar";
    DispatchLineChartKey(*state_, kChartF10);
    EXPECT_EQ(TitlePixels(), alone) << name << ": two-line key bar";
    DispatchLineChartKey(*state_, kChartF10);
    EXPECT_EQ(TitlePixels(), alone) << name << ": short key bar again";
    ReleaseForNextChart();
  }
}

TEST_F(LineChartDialogTest, TitleInkStaysClearOfTheDateLineAndTheScaleLabels) {
  // Descenders ("g", "y"), an accent over a capital, and a long name that
  // reaches the "Bezugskurs" labels at the sides.
  for (const char* name : {"CAC lang", "Degussa", "Bayer", "Übergang Holding",
                           "Deutsche Beteiligungsgesellschaft qjpy"}) {
    const std::string title = Utf8ToCp437(name);
    int driver = kVga, mode = 0, status = -1;
    StartChartGraphics(Chart, driver, mode, status);
    ClearDevice();
    DrawChartTitle(title);
    int top = GetMaxY(), bottom = -1;
    for (int y = 0; y <= GetMaxY(); ++y)
      for (int x = 0; x <= GetMaxX(); ++x) {
        if (GetPixel(x, y) != ChartPalette().ChartAccent) continue;
        top = std::min(top, y);
        bottom = std::max(bottom, y);
        if (y >= kReferenceLabelTop) {
          EXPECT_TRUE(x > kReferenceLabelWidth + 4 && x < GetMaxX() - kReferenceLabelWidth - 4) << name << " x " << x;
        }
      }
    EXPECT_GE(top, kChartTitleTop) << name;
    // The date line's 8x8 glyphs take rows 58 to 65.
    EXPECT_LT(bottom, kChartDateLineY - 7) << name;
    EXPECT_GT(bottom, kChartTitleTop + 10) << name;  // a title was drawn
    EndChartGraphics();
  }
}

TEST_F(LineChartDialogTest, NewSettingsFromF1RedrawTheChart) {
  ArtRecorder art;  // the texts on the chart, as the terminal finds them
  // Daily prices and, on Fridays, a weekly one.
  ASSERT_EQ(AppendTitle(MakeNewTitleRecord("Mixed", "MIXED")), 0);
  {
    const auto days = Weekdays(400);
    std::ofstream out("MIXED.KRS", std::ios::binary);
    for (int i = 399; i >= 0; --i) {
      Float48 f;
      (void)EncodeFloat48(RoundToFloat48(AlphaPrice(400 - i)), f);
      for (const char kind : {'T', 'W'}) {
        if (kind == 'W' && Weekday(days[i]) != 5) continue;
        const PriceRecord rec = MakePriceRecord(days[i], f, kind);
        out.write(reinterpret_cast<const char*>(&rec), sizeof rec);
      }
    }
  }
  FreeTitleList(Data().Titles);
  ASSERT_EQ(LoadTitleList(Data().Titles), 0);
  ASSERT_EQ(StartChart("Mixed"), 0);
  EXPECT_EQ(state_->Kind1, 'T');
  EXPECT_EQ(state_->Count1, 100);
  auto shown = [&art] {
    std::vector<const GraphTextChar*> chars;
    art.VisibleText(chars);
    std::string text;
    for (const GraphTextChar* c : chars) text += static_cast<char>(c->ch);
    return text;
  };
  EXPECT_NE(shown().find("Tageskurse:"), std::string::npos);

  // F1, the kind to weekly with its red letter, Ok, the message; then F5.
  headless::Extended(scan::kF1);
  headless::Keys("ko ");
  headless::Extended(scan::kF5);
  headless::Esc();
  RunLoop();
  EXPECT_EQ(state_->Kind1, 'W');
  EXPECT_EQ(state_->Count1, 80);  // every Friday of the file
  EXPECT_EQ(Chart.Scale.PointCount, 80);
  const std::string text = shown();
  EXPECT_NE(text.find("Wochenkurse:"), std::string::npos) << text;
  EXPECT_EQ(text.find("Tageskurse:"), std::string::npos) << text;
  EXPECT_EQ(state_->Drawn38, 1);  // on the weekly axis
}

TEST_F(LineChartDialogTest, AverageKeysDrawEachLineOncePerSeries) {
  ASSERT_EQ(StartChart("Alpha"), 0);
  const int before = InPlot(SeriesStyles()[3].Colour);
  headless::Extended(scan::kF5);
  headless::Esc();
  RunLoop();
  EXPECT_EQ(state_->Drawn38, 1);
  EXPECT_GT(InPlot(SeriesStyles()[3].Colour), before + 100);

  // Again, TAB without a second title, again, and the N-day line.
  headless::Extended(scan::kF5);
  headless::Key('\t');
  headless::Extended(scan::kF5);
  headless::Extended(scan::kF8);
  headless::Extended(scan::kF9);
  headless::Enter();  // the legend
  headless::Esc();
  RunLoop();
  EXPECT_EQ(state_->Drawn38, 1);
  EXPECT_EQ(state_->DrawnN, 1);
  EXPECT_EQ(Legend(*state_), (std::vector<std::string>{"  38-Tagelinie Kurs 1", "  90-Tagelinie Kurs 1"}));
  EXPECT_FALSE(state_->OverlayPresent);
}

TEST_F(LineChartDialogTest, TitleWithFewPricesGetsNoAverageButItsChart) {
  ASSERT_EQ(StartChart("Gamma"), 0);
  EXPECT_EQ(state_->Count1, 30);
  headless::Extended(scan::kF5);
  headless::Enter();
  headless::Esc();
  RunLoop();
  EXPECT_EQ(Message1(), "Nicht genügend Daten");
  EXPECT_EQ(state_->Drawn38, 0);
  EXPECT_GT(InPlot(SeriesStyles()[1].Colour), 100);
}

TEST_F(LineChartDialogTest, NoDaysForTheNDayLineGivesNoLine) {
  Data().Config.MovingAverageDays.Set(0);
  ASSERT_EQ(StartChart("Alpha"), 0);
  EXPECT_EQ(state_->Count1, 100);
  headless::Extended(scan::kF8);
  headless::Enter();
  headless::Esc();
  RunLoop();
  EXPECT_EQ(Message1(), "Nicht genügend Daten");
  EXPECT_EQ(state_->DrawnN, 0);
}

TEST_F(LineChartDialogTest, SecondTitleGetsItsOwnScaleAndTabSwitchesTheStudies) {
  Data().Config.ChartScale = 1;  // logarithmic
  ASSERT_EQ(StartChart("Alpha"), 0);
  headless::Extended(scan::kF2);
  headless::Keys("beta");
  headless::Enter();
  headless::Extended(scan::kF6);
  headless::Key('\t');
  headless::Extended(scan::kF6);
  headless::Esc();
  RunLoop();
  LineChartState& s = *state_;
  ASSERT_TRUE(s.OverlayPresent);
  EXPECT_EQ(TrimRight(s.Title2Name), "Beta");
  EXPECT_EQ(s.Count2, 100);
  EXPECT_EQ(s.Dates2.Oldest, s.Dates1.Oldest);
  EXPECT_EQ(s.NewestX2, 560);
  EXPECT_FALSE(s.Series1Active);
  EXPECT_EQ(s.Drawn100, 3);
  EXPECT_EQ(Chart.Scale.CurrentList, s.Series2.Head);
  EXPECT_EQ(Chart.Scale.PriceMax, RoundToFloat48(s.Max2));
  // Series 2 and its scale on the right, in its colour; the reference
  // label over the right scale.
  EXPECT_GT(InPlot(SeriesStyles()[2].Colour), 200);
  EXPECT_GT(CountColour(SeriesStyles()[2].Colour, GetMaxX() - 64, 60, GetMaxX(), 450), 100);
  EXPECT_GT(CountColour(SeriesStyles()[2].Colour, GetMaxX() - 112, 56, GetMaxX() - 4, 64), 30);
  EXPECT_EQ(Legend(s), (std::vector<std::string>{" 100-Tagelinie Kurs 1 + 2", " 2. Kurs: Beta",
                                                  " " + KeyToScreenDate(s.Dates1.Oldest) + " bis 30.06.1994"}));

  // The picture of the whole chart.
  const std::string golden = std::string(ZOV_TEST_DATA_DIR) + "/charts/line_dialog.png";
  const std::string out = dir_->path() + "/line_dialog.png";
  ASSERT_EQ(WriteGraphPng(out), grOk);
  if (std::getenv("ZOV_UPDATE_GOLDEN"))
    std::filesystem::copy_file(out, golden, std::filesystem::copy_options::overwrite_existing);
  PngPicture expected;
  ASSERT_EQ(ReadPng(golden, expected), grOk) << golden;
  std::string diff;
  EXPECT_EQ(ComparePictureWithScreen(expected, 0, 0, &diff), 0) << diff;

  // Back to series 1; a second overlay is refused.
  headless::Key('\t');
  headless::Extended(scan::kF2);
  headless::Enter();
  headless::Esc();
  RunLoop();
  EXPECT_TRUE(s.Series1Active);
  EXPECT_EQ(Chart.Scale.CurrentList, s.Series1.Head);
  EXPECT_EQ(s.XStart, s.NewestX1);
  EXPECT_EQ(Message1(), "Überlagerungskurs ist bereits");
}

TEST_F(LineChartDialogTest, SecondTitleThatCannotBeLoadedLeavesTheChart) {
  ASSERT_EQ(StartChart("Alpha"), 0);
  const std::vector<std::uint8_t> before(GraphPixels(), GraphPixels() + 640 * 480);
  const double priceMax = Chart.Scale.PriceMax;
  headless::Extended(scan::kF2);
  headless::Keys("Empty");
  headless::Enter();
  headless::Enter();  // "Datei nicht gefunden"
  headless::Extended(scan::kF2);
  headless::Keys("Nobody");
  headless::Enter();
  headless::Esc();
  RunLoop();
  EXPECT_EQ(Message1(), "Datei nicht gefunden");
  EXPECT_FALSE(state_->OverlayPresent);
  EXPECT_TRUE(state_->Series1Active);
  EXPECT_EQ(Chart.Scale.PriceMax, priceMax);
  EXPECT_EQ(Chart.Scale.CurrentList, state_->Series1.Head);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), GraphPixels()));
}

TEST_F(LineChartDialogTest, PlusAndMinusStepThroughTheTitles) {
  struct Case {
    const char* start;
    char key;
    const char* title;  // drawn afterwards
    int count;
    std::vector<const char*> messages;  // in this order, each waits for a key
  };
  const Case cases[] = {
      {"Alpha", '+', "Beta", 100, {}},
      {"Beta", '+', "Gamma", 30, {"Nicht genügend Kurse da"}},
      {"Gamma", '-', "Beta", 100, {"Nicht genügend Kurse da"}},
      // Only empty files up to the end: the chart the user had comes back.
      {"Gamma", '+', "Gamma", 30, {"Nicht genügend Kurse da", "Ende der Liste erreicht"}},
      {"Alpha", '-', "Alpha", 100, {"Anfang der Liste erreicht"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.start) + c.key);
    // Each message as it waits: the script ends there.
    for (std::size_t shown = 0; shown < c.messages.size(); ++shown) {
      ASSERT_EQ(StartChart(c.start), 0);
      headless::Key(c.key);
      for (std::size_t i = 0; i < shown; ++i) headless::Enter();
      EXPECT_THROW(RunLineChartLoop(*state_), headless::ScriptExhausted);
      EXPECT_EQ(Message1(), c.messages[shown]);
      EndChartGraphics();
    }
    // And the whole step, with an average drawn before.
    ASSERT_EQ(StartChart(c.start), 0);
    headless::Extended(scan::kF5);
    if (std::string(c.start) == "Gamma") headless::Enter();  // too few prices for F5
    headless::Key(c.key);
    for (std::size_t i = 0; i < c.messages.size(); ++i) headless::Enter();
    headless::Esc();
    RunLoop();
    EXPECT_EQ(state_->Title, Find(c.title));
    EXPECT_EQ(Data().CurrentTitle.Node, Find(c.title));
    EXPECT_EQ(state_->Count1, c.count);
    EXPECT_EQ(Chart.Scale.CurrentList, state_->Series1.Head);
    if (std::string(c.title) != c.start || c.count > 38) {
      // A chart drawn afresh has no studies; one that stayed keeps its own.
      EXPECT_EQ(state_->Drawn38, std::string(c.title) == c.start ? 1 : 0);
    }
    EndChartGraphics();
  }
}

TEST_F(LineChartDialogTest, SteppingDropsTheSecondTitle) {
  ASSERT_EQ(StartChart("Alpha"), 0);
  headless::Extended(scan::kF2);
  headless::Keys("Beta");
  headless::Enter();
  headless::Key('+');
  headless::Esc();
  RunLoop();
  EXPECT_FALSE(state_->OverlayPresent);
  EXPECT_EQ(state_->Title, Find("Beta"));
  EXPECT_TRUE(state_->Title2Name.empty());
  EXPECT_TRUE(state_->Series2.empty());
}

TEST_F(LineChartDialogTest, ClickCodesFollowTheBarsAndThePlotArea) {
  ASSERT_EQ(StartChart("Alpha"), 0);
  LineChartState& s = *state_;
  struct Case {
    bool shortBar;
    int x, y, code;
  };
  const Case cases[] = {
      {true, 16, 5, 27},    {true, 56, 13, 27},   {true, 60, 5, 0},      {true, 64, 5, 9},
      {true, 112, 5, 359},  {true, 310, 5, 363},  {true, 536, 5, 367},   {true, 600, 5, 368},
      {true, 600, 14, 0},   {false, 50, 5, 27},   {false, 150, 12, 9},   {false, 200, 5, 359},
      {false, 300, 5, 367}, {false, 500, 5, 360}, {false, 100, 20, 361}, {false, 200, 20, 362},
      {false, 300, 20, 363}, {false, 350, 20, 364}, {false, 420, 20, 365}, {false, 500, 20, 366},
      {false, 528, 20, 0},  {false, 600, 20, 368}, {true, 300, 200, 369},  {true, 65, 70, 369},
      {true, 569, 200, 0},  {true, 60, 475, '-'},  {true, 550, 475, '+'},  {true, 300, 475, 413},
      {true, 300, 468, 0},
  };
  for (const Case& c : cases) {
    s.ShortKeyBar = c.shortBar;
    EXPECT_EQ(LineChartClickCode(s, c.x, c.y), c.code) << c.shortBar << " " << c.x << "," << c.y;
  }
}

TEST_F(LineChartDialogTest, ClicksActLikeTheirKeysAndReadThePrice) {
  ASSERT_EQ(StartChart("Alpha"), 0);
  headless::Click(310, 5);  // F5 on the short bar
  headless::Click(510, 257);  // ten points left of the newest
  headless::Enter();
  headless::Click(565, 257);  // right of the newest point: nothing
  headless::Click(60, GetMaxY() - 5);  // "- Titel"
  headless::Enter();
  headless::Esc();
  const auto days = Weekdays(11);
  RunLoop();
  EXPECT_EQ(state_->Drawn38, 1);
  EXPECT_EQ(Message1(), "Anfang der Liste erreicht");
  // The read-out came before: run it once more on its own.
  headless::Click(510, 257);
  headless::Enter();
  headless::Esc();
  RunLoop();
  EXPECT_EQ(LastChartMessage().Line1, "Datum : " + KeyToScreenDate(days[10]));
  // Row 257 is the middle of the plot (rows 70..444), whose scale runs from
  // the lowest to the highest of the newest 100 prices: 87.02 and 131.84.
  EXPECT_EQ(LastChartMessage().Line2, "DM-Betrag : 109.43");
  int x = 0, y = 0;
  MousePosition(x, y);
  EXPECT_EQ(x, 510);  // the pointer is put back
  EXPECT_EQ(y, 257);
}

TEST_F(LineChartDialogTest, LongKeyBarAndStudiesFromTheKeys) {
  (void)EncodeFloat48(9.0, Data().Config.NetErrorLimit);  // the learned curve without training
  FixNetSeed(1);
  ASSERT_EQ(StartChart("Alpha"), 0);
  headless::Extended(scan::kF10);
  headless::Click(100, 20);  // F3 on the long bar
  headless::Enter();
  headless::Extended(scan::kF4);
  headless::Esc();
  RunLoop();
  EXPECT_FALSE(state_->ShortKeyBar);
  // The long bar: two rows of text down to y 24.
  EXPECT_GT(CountColour(ChartPalette().WindowText, 2, 14, 630, 24), 200);
  EXPECT_GT(CountColour(ChartPalette().HeadingText, 2, 14, 30, 24), 10);  // "F3"
  const std::vector<std::string> legend = Legend(*state_);
  ASSERT_EQ(legend.size(), 4u);
  EXPECT_EQ(legend[0], " Regressionslinie Kurs 1");
  // The fit through the pixel rows of the newest 30 prices (x 410..555,
  // 5 apart), from the oldest point to the fitted row at x 560, counted
  // upwards per pixel: the sine falls there.
  EXPECT_EQ(legend[1], " Kurs 1 Steigung: -1.5200");
  EXPECT_EQ(legend[2], " Interpolation Kurs 1");
  EXPECT_EQ(legend[3], " Kurs 1 Fehler: 9.0000");
  EXPECT_GT(InPlot(SeriesStyles()[7].Colour), 50);
  EXPECT_GT(InPlot(SeriesStyles()[8].Colour), 100);
}

TEST_F(LineChartDialogTest, EscReturnsToTheTextScreenAndHardcopyKeepsAPicture) {
  ClrScr();
  WriteAt(10, 12, "Schreibtisch");
  const std::string before = headless::ScreenUtf8();
  // No printer: the picture alone (the printout belongs to the hardcopy's
  // own tests).
  ASSERT_TRUE(SetPrinterTarget("file:" + dir_->path() + "/missing/drucker.prn"));
  Data().CurrentTitle.Set(Find("Beta"));
  headless::Enter();                     // the offered title
  headless::Extended(scan::kAltF1 + 9);  // Alt-F10
  headless::Enter();                     // its report
  headless::Esc();
  RunCommand(MenuBar()[1].Items[0]);  // Grafik: Liniengrafik
  EXPECT_TRUE(headless::ScriptEmpty());
  EXPECT_FALSE(GraphActive());
  EXPECT_EQ(headless::ScreenUtf8(), before);
  EXPECT_EQ(Data().CurrentTitle.Node, Find("Beta"));
  EXPECT_TRUE(std::filesystem::exists(dir_->path() + "/ZOV0001.PNG"));
  PngPicture picture;
  ASSERT_EQ(ReadPng(dir_->path() + "/ZOV0001.PNG", picture), grOk);
  EXPECT_EQ(picture.width, 640);
  EXPECT_EQ(Message1(), "Bild gespeichert: ZOV0001.PNG");
  EXPECT_EQ(LastChartMessage().Line2, "Drucker nicht bereit");
  (void)SetPrinterTarget("");
}

TEST_F(LineChartDialogTest, AskedTitleIsShownInTheField) {
  Data().CurrentTitle.Set(Find("Alpha"));
  headless::Enter();
  headless::Esc();
  RunLineChart();
  EXPECT_FALSE(GraphActive());
  EXPECT_NE(headless::RowUtf8(6).find("   Aktientitel eingeben : Alpha   "), std::string::npos);
  EXPECT_EQ(headless::CharAt(28, 6), 'A');
  EXPECT_EQ(headless::AttrAt(28, 6), (TheMachine().ScreenPalette.FieldBack & 7) * 16 + TheMachine().ScreenPalette.FieldText);
}

TEST_F(LineChartDialogTest, FailuresBeforeTheChartAreReportedInTextMode) {
  {
    SCOPED_TRACE("no title");
    headless::Esc();
    headless::Keys("j");  // "Eingabe abbrechen ?"
    const std::string screen = ScreenWhenWaiting();
    EXPECT_NE(screen.find("Fehlermeldung"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Es wurde kein Aktientitel gewählt"), std::string::npos) << screen;
    EXPECT_FALSE(GraphActive());
  }
  {
    SCOPED_TRACE("no graphics");
    headless::Start();
    SetOfferedGraph(kDetect, 0);
    TheMachine().AdapterKind = kDetect;
    Data().CurrentTitle.Set(Find("Alpha"));
    headless::Enter();
    const std::string screen = ScreenWhenWaiting();
    EXPECT_NE(screen.find("Grafikfehler : "), std::string::npos) << screen;
  }
}

TEST_F(LineChartDialogTest, OutOfMemoryEndsTheChartWithATextMessage) {
  Data().CurrentTitle.Set(Find("Alpha"));
  headless::Enter();
  headless::Enter();  // "Nicht genügend Speicher" on the chart screen
  SetNodeAllocationLimit(20);
  const std::string screen = ScreenWhenWaiting();
  SetNodeAllocationLimit(-1);
  EXPECT_EQ(Message1(), "Nicht genügend Speicher");
  EXPECT_FALSE(GraphActive());
  EXPECT_NE(screen.find("Speicherfehler"), std::string::npos) << screen;
  EXPECT_NE(screen.find("aber wer braucht das nicht ?!?"), std::string::npos) << screen;
}

}  // namespace
}  // namespace zov
