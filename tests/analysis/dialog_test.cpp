/*
 * Drives the technical analysis dialog through the scripted headless back end. Each test queues
 * keys and clicks, runs TechnicalAnalysis or AnalysisParameters, and checks either the screen
 * where the dialog waits past the script or the stored settings once the queued keys lead out.
 * Every test starts in a fresh data directory with overwrite mode, the whole screen as window and
 * no printer failure.
 */
#include "analysis/technical_analysis.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "analysis_test_support.h"
#include "platform/machine/console.h"
#include "base/cp437.h"
#include "platform/backends/scripted/headless.h"
#include "platform/print/printer_port.h"
#include "store/config.h"
#include "store/data_set.h"
#include "support/dialogs.h"
#include "support/files.h"
#include "ui/edit_field.h"
#include "ui/printer.h"
#include "ui/screen.h"

namespace zov {
namespace {

using namespace testing_support;

class AnalysisDialogTest : public ::testing::Test {
 protected:
  // MouseHandler is installed with the same mask ModeChangeStep uses, so scripted clicks raise
  // MouseEvent.
  void SetUp() override {
    headless::Start();
    MouseReset();
    MouseSetHandler(10, MouseHandler);
    TheMachine().InsertMode = false;
    Window(1, 1, 80, 25);
    SetLastPrinterStatus(0);
  }
  // Ends any printout a test started and clears the printer target before the back end stops.
  void TearDown() override {
    (void)PrinterPortFinish(0);
    (void)SetPrinterTarget("");
    headless::Stop();
  }
  // The dialog up to the point where it waits beyond the script; the
  // screen it shows then.
  static std::string ScreenWhenWaiting() { return testing_support::ScreenWhereItWaits(TechnicalAnalysis); }
  // Esc, then "j" to confirm leaving the parameter screen.
  static void Leave() {
    headless::Esc();
    headless::Keys("j");
  }
  void UseFixtureSettings() {
    Data().Config.AnalysisDays.Set(50);
    Data().Config.MovingAverageDays.Set(20);
    Data().Config.RsiDays.Set(14);
    Data().Config.OverboughtDays.Set(10);
    Data().Config.MomentumDays.Set(5);
    (void)EncodeFloat48(2.5, Data().Config.BreakthroughPercent);
  }
  // The title first gets a one-price file, and the fixture then overwrites STEIGEND.KRS with its
  // own series.
  void AddFixtureTitle() {
    AddTitleWithPrices("Steigend AG", "STEIGEND", "Frankfurt", 'N', {1});
    WriteFixturePriceFile("rising.txt", "STEIGEND");
  }
  AnalysisDataDir dir_;
};

TEST_F(AnalysisDialogTest, OkShowsTheReportOfTheSelectedTitle) {
  AddFixtureTitle();
  UseFixtureSettings();
  headless::Enter();
  // Only Enter is queued, so the report stays on screen while the dialog waits for the next key.
  std::string screen = ScreenWhenWaiting();
  EXPECT_NE(screen.find("A n a l y s e"), std::string::npos);
  EXPECT_NE(screen.find("Auswertung vom 22.04.1994 bis 30.06.1994 für Steigend AG"), std::string::npos) << screen;
  EXPECT_NE(screen.find("  Letzter Kurswert: 119.12 (-0.3 %)     Trend über 50 Tage: steigend"),
            std::string::npos);
  EXPECT_NE(screen.find("<D>rucken"), std::string::npos);
}

TEST_F(AnalysisDialogTest, SwitchedOnTheMarketAnalysisEndsTheReport) {
  // Steady prices cross no average, so the report is short enough to show
  // the market analysis on the first page.
  std::vector<double> steady;
  // The values are newest first, so 160 is the newest price and the series rises by 1 a day over
  // 60 days, ten more than AnalysisDays.
  for (int i = 0; i < 60; ++i) steady.push_back(160 - i);
  AddTitleWithPrices("Steigend AG", "STEIGEND", "Frankfurt", 'N', steady);
  AddTitleWithPrices("Zwei AG", "ZWEI", "Frankfurt", 'N', steady);
  AddTitleWithPrices("DAX", "DAX", "Frankfurt", 'J', std::vector<double>(30, 100.0));
  UseFixtureSettings();
  Data().Config.IndexTitle.Set("DAX");
  Data().Config.MarketExchange.Set("Frankfurt");
  Data().CurrentTitle.Set(FindTitleByName("Steigend AG"));  // DAX comes first in the list
  // Three ups from Ok reach the switch, "j" turns it on, and PgDn moves back to Ok.
  for (int i = 0; i < 3; ++i) headless::Extended(scan::kUp);  // to the switch
  headless::Keys("j");
  headless::Extended(scan::kPgDn);
  headless::Enter();  // Ok
  std::string screen = ScreenWhenWaiting();
  for (const char* line : {"Keine Schnittpunkte mit gleitenden Durschnittslinien gefunden",
                           "Gesamtmarktanalyse:", "Trend des DAX Indexes über 50 Tage: waagerecht",
                           // Both titles rose every day: AD 100 throughout.
                           "Trend der AD-Linie aus 2 Aktien des Börsenplatzes Frankfurt: waagerecht",
                           "         ==> Trendbestädigung"})
    EXPECT_NE(screen.find(line), std::string::npos) << line << "\n" << screen;
}

TEST_F(AnalysisDialogTest, MessagesInsteadOfAReport) {
  struct Case {
    int prices;  // -1: no price file
    const char* text;
  } cases[] = {
      {47, "  Es sind zu wenige Tageskurse für eine sinnvolle"},
      {-1, "    Die Kurs-Datei des gewählten Aktientitels"},
  };
  // Each case gets its own data directory inside the fixture's, with 47 prices, three fewer than
  // the 50 analysis days; the second case then deletes the price file.
  for (const Case& c : cases) {
    AnalysisDataDir dir;
    AddTitleWithPrices("Muster", "MUSTER", "Frankfurt", 'N', std::vector<double>(47, 10.0));
    if (c.prices < 0) std::remove("MUSTER.KRS");
    Data().Config.AnalysisDays.Set(50);
    headless::Enter();
    std::string screen = ScreenWhenWaiting();
    EXPECT_NE(screen.find(c.text), std::string::npos) << screen;
  }
}

TEST_F(AnalysisDialogTest, NoTitlesNoAnalysis) {
  // Nothing is queued, so the dialog shows its message and waits.
  std::string screen = ScreenWhenWaiting();
  EXPECT_NE(screen.find("Es sind keine Aktientitel gespeichert."), std::string::npos);
}

TEST_F(AnalysisDialogTest, FreeAverageMustBeAboveTen) {
  AddFixtureTitle();
  Data().Config.MovingAverageDays.Set(90);
  // Eight ups from Ok reach entry 3, the moving-average field, which refuses 10 and takes 11.
  for (int i = 0; i < 8; ++i) headless::Extended(scan::kUp);  // entry 3
  headless::Keys("10");
  headless::Enter();  // refused: the field stays open
  headless::Keys("11");
  headless::Enter();
  headless::Extended(scan::kPgDn);  // from entry 4 to Ok
  Leave();
  TechnicalAnalysis();
  // The script must be used up exactly; a refused value that had been taken would leave keys over.
  EXPECT_TRUE(headless::ScriptEmpty());
  EXPECT_EQ(Data().Config.MovingAverageDays.Get(), 11);
  EXPECT_FLOAT_EQ(Data().Config.BreakthroughPercent.ToDouble(), 2.5);
}

TEST_F(AnalysisDialogTest, CountsOfDaysMustBeAtLeastOne) {
  // A count of 0 keeps the field open (the 7 then goes into the same
  // field); Esc on a refused value keeps the value stored before.
  struct Case {
    int ups;  // from "Ok" to the entry
    // A plain function pointer, to which the captureless lambdas below convert.
    std::int16_t (*get)();
  } cases[] = {
      {9, [] { return Data().Config.AnalysisDays.Get(); }},
      {6, [] { return Data().Config.MomentumDays.Get(); }},
      {5, [] { return Data().Config.RsiDays.Get(); }},
      {4, [] { return Data().Config.OverboughtDays.Get(); }},
  };
  AddFixtureTitle();
  // Each entry gets three rounds. First, 0 alone ends the script with the field open and the value
  // unchanged. Second, 0 then 7 stores 7. Third, 0 then a confirmed Esc keeps the 7.
  for (const Case& c : cases) {
    UseFixtureSettings();
    const std::int16_t before = c.get();
    for (int i = 0; i < c.ups; ++i) headless::Extended(scan::kUp);
    headless::Keys("0");
    headless::Enter();
    ScreenWhenWaiting();
    EXPECT_EQ(c.get(), before) << c.ups;
    EXPECT_TRUE(headless::ScriptEmpty());

    for (int i = 0; i < c.ups; ++i) headless::Extended(scan::kUp);
    headless::Keys("0");
    headless::Enter();
    headless::Keys("7");
    headless::Enter();
    headless::Extended(scan::kPgDn);
    Leave();
    TechnicalAnalysis();
    EXPECT_TRUE(headless::ScriptEmpty());
    EXPECT_EQ(c.get(), 7) << c.ups;

    for (int i = 0; i < c.ups; ++i) headless::Extended(scan::kUp);
    headless::Keys("0");
    headless::Enter();
    Leave();  // Esc in the field, confirmed
    headless::Keys("j");  // and leaving the screen
    TechnicalAnalysis();
    EXPECT_TRUE(headless::ScriptEmpty());
    EXPECT_EQ(c.get(), 7) << c.ups;
  }
}

TEST_F(AnalysisDialogTest, ExchangeIsTakenAsATitleHasIt) {
  AddFixtureTitle();
  Data().Config.MarketExchange.Set("Berlin");
  headless::Extended(scan::kUp);  // entry 10
  // Typed in lower case, the exchange is stored as "Frankfurt", the spelling the title has.
  headless::Keys("frankfurt");
  headless::Enter();
  Leave();
  TechnicalAnalysis();
  EXPECT_EQ(Data().Config.MarketExchange.Str(), "Frankfurt");

  // An exchange no title has keeps the field open until it is cleared.
  headless::Extended(scan::kUp);
  headless::Keys("Paris");
  headless::Enter();
  // A single blank leaves the exchange empty, which the field accepts.
  headless::Keys(" ");
  headless::Enter();
  Leave();
  TechnicalAnalysis();
  EXPECT_TRUE(headless::ScriptEmpty());
  EXPECT_EQ(Data().Config.MarketExchange.Str(), "");
}

TEST_F(AnalysisDialogTest, NextAndPreviousTitleStopAtTheEnds) {
  AddTitleWithPrices("Alpha", "ALPHA", "Frankfurt", 'N', {1});
  AddTitleWithPrices("Beta", "BETA", "Frankfurt", 'N', {1});
  Data().CurrentTitle.Set(FindTitleByName("Beta"));
  // "n" on the last title keeps Beta; of "vv", the first steps back to Alpha and the second stays
  // there.
  headless::Keys("n");
  Leave();
  TechnicalAnalysis();
  EXPECT_EQ(Data().CurrentTitle.Node, FindTitleByName("Beta"));
  headless::Keys("vv");
  Leave();
  TechnicalAnalysis();
  EXPECT_EQ(Data().CurrentTitle.Node, FindTitleByName("Alpha"));
  EXPECT_TRUE(headless::ScriptEmpty());
}

TEST_F(AnalysisDialogTest, SaveWritesTheParameterRecord) {
  AddFixtureTitle();
  Data().Config.RsiDays.Set(33);
  // "s" saves and Enter confirms the message; the byte at RsiDays' offset in CONFIG.ZOV then holds
  // 33.
  headless::Keys("s");
  headless::Enter();  // confirms the message
  Leave();
  TechnicalAnalysis();
  EXPECT_TRUE(headless::ScriptEmpty());
  std::string saved = ReadAll("CONFIG.ZOV");
  ASSERT_EQ(saved.size(), kConfigRecordSize);
  EXPECT_EQ(saved[offsetof(ConfigRecord, RsiDays)], 33);
}

TEST_F(AnalysisDialogTest, MouseOnOkAndOnTheStatusLine) {
  AddFixtureTitle();
  UseFixtureSettings();
  // Clicks are given in screen cells: (40, 21) lies on the Ok box and (34, 25) on the status
  // line's Esc.
  headless::ClickCell(40, 21);  // the Ok box
  std::string screen = ScreenWhenWaiting();
  EXPECT_NE(screen.find("Letzter Kurswert"), std::string::npos) << screen;
  // Second run: Ok, Esc out of the report viewer, Esc on the parameter screen, then "j" to
  // confirm.
  headless::ClickCell(40, 21);  // the Ok box
  headless::ClickCell(34, 25);  // Esc in the viewer's status line
  headless::ClickCell(34, 25);  // Esc on the Ok entry's status line
  headless::Keys("j");
  TechnicalAnalysis();
  EXPECT_TRUE(headless::ScriptEmpty());
}

TEST_F(AnalysisDialogTest, ParameterScreenResultsAndMouse) {
  AddFixtureTitle();
  Data().Config.RsiDays.Set(25);
  AnalysisSelection sel;
  sel.Title = Data().Titles.Head;
  sel.MarketAnalysis = true;
  // A click on the row opens that field for editing. The right button on Ok (third argument 1)
  // acts as Esc, "n" refuses leaving, and Enter on Ok then returns 0.
  headless::ClickCell(10, 15);  // the row of "RSI-Tage:"
  headless::Keys("33");
  headless::Enter();
  headless::Extended(scan::kPgDn);
  headless::ClickCell(40, 21, 1);  // right button on "Ok": Esc
  headless::Keys("n");             // stay
  headless::Enter();
  // The switch is cleared on every opening, so the true set above does not survive.
  EXPECT_EQ(AnalysisParameters(sel), 0);
  EXPECT_EQ(Data().Config.RsiDays.Get(), 33);
  EXPECT_FALSE(sel.MarketAnalysis);  // off at every opening
  EXPECT_TRUE(headless::ScriptEmpty());

  // Esc with a confirmed leave returns -1.
  Leave();
  EXPECT_EQ(AnalysisParameters(sel), -1);
}

}  // namespace
}  // namespace zov
