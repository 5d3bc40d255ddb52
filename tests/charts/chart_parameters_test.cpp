#include "charts/chart_parameters.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "chart_fixture.h"
#include "charts/test_hooks.h"
#include "platform/machine/console.h"
#include "base/cp437.h"
#include "store/config.h"
#include "store/data_set.h"
#include "support/data_dir.h"
#include "support/files.h"

namespace zov {
namespace {

using testing_support::ReadAll;

using chart_test::ChartScreenTest;

// Scan codes of the Alt keys of the window.
enum : std::uint8_t {
  kAltK = 37, kAltS = 31, kAltZ = 44, kAltV = 47, kAltL = 38, kAltT = 20, kAltN = 49,
  kAlt3 = 122, kAltW = 17, kAltM = 50, kAltU = 22, kAltO = 24, kAltA = 30, kAltP = 25,
};

class ChartParametersTest : public ChartScreenTest {
 protected:
  void SetUp() override {
    ChartScreenTest::SetUp();
    dir_ = std::make_unique<testing_support::TempDataDir>();
    SetConfigDefaults(Data().Config);
    Data().Config.ChartSpacing = 5;
    Data().Config.ChartLineWidth = 0;
    // The configuration is saved first, so CONFIG.ZOV holds the default record that the save tests
    // compare against.
    ASSERT_EQ(SaveConfig(Data().Config), 0);
    // The window edits Chart.Settings, a copy of the configuration with the same spacing 5 and
    // line width 0.
    CopyChartSettings(Data().Config, Chart.Settings);
    Chart.Settings.ChartSpacing = 5;
    Chart.Settings.ChartLineWidth = 0;
    // A mark to tell whether the window showed any message.
    ShowChartMessage("keine Meldung", "", false);
    // The removed message stays as LastChartMessage, so "keine Meldung" remains there unless the
    // window shows a message of its own.
    RemoveChartMessage();
  }
  void TearDown() override {
    dir_.reset();
    ChartScreenTest::TearDown();
  }
  // Runs the window with the queued input to its end.
  void RunToEnd() {
    // Closing on Ok, Abbruch or Esc returns here; any queued input left unused fails the check
    // below.
    ChartParameters(Chart.Settings);
    EXPECT_TRUE(headless::ScriptEmpty());
  }
  // Runs the window until it waits for more input; the message shown then.
  std::string RunUntilWait() {
    // The throw shows the window asked for input beyond the script. The message lines are joined
    // with " / " to match the expected strings.
    EXPECT_THROW(ChartParameters(Chart.Settings), headless::ScriptExhausted);
    return LastChartMessage().Line1 + " / " + LastChartMessage().Line2;
  }
  std::unique_ptr<testing_support::TempDataDir> dir_;
};

TEST_F(ChartParametersTest, ClosingWithoutChangesShowsNothing) {
  const auto before = Screen();
  // Alt-O, Alt-A and Esc (0) each close without a change, so no message appears and no space is
  // queued to dismiss one.
  for (const int close : {int{kAltO}, int{kAltA}, 0}) {
    SCOPED_TRACE(int(close));
    if (close) headless::Extended(static_cast<std::uint8_t>(close));
    else headless::Esc();
    RunToEnd();
    EXPECT_EQ(LastChartMessage().Line1, "keine Meldung");
    EXPECT_TRUE(Screen() == before);  // the background is back
  }
}

TEST_F(ChartParametersTest, ToggledRowsApplyOnlyWithOk) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> toggles;
    std::uint8_t close;  // 0: Esc
    char kind;
    int scale, verticalLines, lineWidth;
    const char* message;
  };
  // The kind cycles T, W, M and back: one Alt-K gives W, two give M, three return to T. Abbruch
  // restores the old values and Esc discards them, whatever rows were toggled.
  const Case cases[] = {
      {"kind once, Ok", {kAltK}, kAltO, 'W', 0, 0, 0, "Parameter wurden übernommen,"},
      {"kind round, Ok", {kAltK, kAltK, kAltK}, kAltO, 'T', 0, 0, 0, "Parameter wurden übernommen,"},
      {"all, Ok", {kAltK, kAltK, kAltS, kAltV, kAltL}, kAltO, 'M', 1, 1, 3, "Parameter wurden übernommen,"},
      {"Abbruch", {kAltS, kAltV}, kAltA, 'T', 0, 0, 0, "Alte Parameter wurden restauriert,"},
      {"Esc", {kAltS}, 0, 'T', 0, 0, 0, "Die Parameter wurden nicht,"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts again from the saved configuration, so toggles from an earlier case do not
    // carry over.
    CopyChartSettings(Data().Config, Chart.Settings);
    Chart.Settings.ChartSpacing = 5;
    for (std::uint8_t k : c.toggles) headless::Extended(k);
    if (c.close) headless::Extended(c.close);
    else headless::Esc();
    headless::Key(' ');  // the closing message
    RunToEnd();
    EXPECT_EQ(Chart.Settings.ChartPriceKind, c.kind);
    EXPECT_EQ(Chart.Settings.ChartScale, c.scale);
    EXPECT_EQ(Chart.Settings.ChartVerticalLines, c.verticalLines);
    EXPECT_EQ(Chart.Settings.ChartLineWidth, c.lineWidth);
    EXPECT_EQ(LastChartMessage().Line1, Utf8ToCp437(c.message));
  }
}

TEST_F(ChartParametersTest, RedHotLettersActLikeTheirAltKeys) {
  // K kind, S scale, V vertical lines, L line width, O Ok; either case.
  for (const char* keys : {"ksvlo", "KSVLO"}) {
    SCOPED_TRACE(keys);
    CopyChartSettings(Data().Config, Chart.Settings);
    Chart.Settings.ChartSpacing = 5;
    headless::Keys(keys);
    headless::Key(' ');  // the closing message
    EXPECT_TRUE(ChartParameters(Chart.Settings)) << "new settings draw the chart anew";
    EXPECT_TRUE(headless::ScriptEmpty());
    EXPECT_EQ(Chart.Settings.ChartPriceKind, 'W');
    EXPECT_EQ(Chart.Settings.ChartScale, 1);
    EXPECT_EQ(Chart.Settings.ChartVerticalLines, 1);
    EXPECT_EQ(Chart.Settings.ChartLineWidth, 3);
  }
  // "a" (Abbruch) and a kind toggled there and back change nothing.
  for (const char* keys : {"ka", "kkko"}) {
    SCOPED_TRACE(keys);
    // before holds what the first loop left (kind W). "kkko" cycles W, M, T and back to W, so Ok
    // finds no change and the call returns false.
    const ChartSettingsRecord before = Chart.Settings;
    headless::Keys(keys);
    headless::Key(' ');
    EXPECT_FALSE(ChartParameters(Chart.Settings));
    EXPECT_EQ(Chart.Settings.ChartPriceKind, before.ChartPriceKind);
  }
}

TEST_F(ChartParametersTest, TypedValuesAreTestedAndTaken) {
  // "abc" is refused and typed again; the edit starts from the old value.
  headless::Extended(kAltZ);
  headless::Keys("abc");
  headless::Enter();
  // The error message waits for a key the script lacks, so the run stops there.
  EXPECT_EQ(RunUntilWait(), Utf8ToCp437("Fehler : Eingabe keine gültige / Zahl, Wert nicht übernommen"));

  // The exhausted script is restarted together with the toolkit before the full sequence is
  // queued.
  headless::Start();
  StartToolkit();
  MouseSetHandler(10, MouseHandler);
  headless::Extended(kAltZ);
  headless::Keys("abc");
  headless::Enter();
  // The space closes the error and the field is edited again, this time taking 7.
  headless::Key(' ');
  headless::Keys("7");
  headless::Enter();
  headless::Extended(kAltT);
  headless::Keys("250");
  headless::Enter();
  headless::Extended(kAltN);
  headless::Keys("0.5");
  headless::Enter();
  headless::Extended(kAlt3);
  headless::Enter();  // the shown value "  90" taken as it is
  headless::Extended(kAltW);
  headless::Keys("40");
  headless::Enter();
  headless::Extended(kAltM);
  headless::Keys("20");
  headless::Enter();
  headless::Extended(kAltO);
  headless::Key(' ');
  RunToEnd();  // no warning on the way: every key was used as planned
  EXPECT_EQ(Chart.Settings.ChartSpacing, 7);
  EXPECT_EQ(Chart.Settings.TrendPoints, 250);
  // The net error limit is stored as a Float48, so 0.5 is compared after the same rounding.
  EXPECT_DOUBLE_EQ(Chart.Settings.NetErrorLimit.ToDouble(), RoundToFloat48(0.5));
  EXPECT_EQ(Chart.Settings.MovingAverageDays, 90);
  // The average keeps both the parsed day count and the text as shown, leading spaces included.
  EXPECT_EQ(Chart.Settings.MovingAverageText, "  90");
  EXPECT_EQ(Chart.Settings.PnfReversal, 40);
  EXPECT_EQ(Chart.Settings.PnfMinTrend, 20);

  // A number too large for its field is refused like text.
  headless::Extended(kAltZ);
  headless::Keys("300");
  headless::Enter();
  EXPECT_EQ(RunUntilWait().substr(0, 30), "Fehler : Eingabe keine gültige"_cp);
}

TEST_F(ChartParametersTest, DoubtfulValuesWarnButStay) {
  struct Case {
    const char* name;
    int spacing;
    std::uint8_t key;
    const char* typed;  // nullptr: a toggle
    const char* warning;
  };
  // Each warning appears when the value is taken and keeps the window open, so the run stops there
  // waiting for input.
  const Case cases[] = {
      {"line width with spacing 3", 3, kAltL, nullptr,
       "Warnung : Kombination mit / Zwischenraum so nicht sinnvoll"},
      {"spacing 3 with width 3", 5, kAltZ, "3", "Warnung : Kombination mit / Linienstärke so nicht sinnvoll"},
      {"trend points 2", 5, kAltT, "2", "Warnung : Wert für Trend- / gerade evtl. nicht sinnvoll"},
      {"net error 0.6", 5, kAltN, "0.6", "Warnung : Wert evtl nicht / sinnvoll (0.0001 < X < 0.5)"},
      {"net error 0.00009", 5, kAltN, "0.00009", "Warnung : Wert evtl nicht / sinnvoll (0.0001 < X < 0.5)"},
      {"average 0", 5, kAlt3, "0", "Warnung : Wert evtl nicht / sinnvoll (1 < X < 1000)"},
      {"reversal 0", 5, kAltW, "0", "Warnung : Wert für Umkehrpunkt / evtl. nicht sinnvoll"},
      {"min trend 1", 5, kAltM, "1", "Warnung : Wert für minimalen / Trend evtl. nicht sinnvoll"},
      {"unknown overlay", 5, kAltU, "Nix", "Warnung : Titel wurde nicht / gefunden !!!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case restarts the script and toolkit, because the previous case ended on an exhausted
    // script.
    headless::Start();
    StartToolkit();
    CopyChartSettings(Data().Config, Chart.Settings);
    Chart.Settings.ChartSpacing = static_cast<std::uint8_t>(c.spacing);
    // Width 3 is set only for the spacing case, which warns about spacing 3 combined with width 3;
    // the line-width case instead toggles the width while spacing is 3.
    Chart.Settings.ChartLineWidth = c.key == kAltZ ? 3 : 0;
    headless::Extended(c.key);
    if (c.typed) {
      headless::Keys(c.typed);
      headless::Enter();
    }
    EXPECT_EQ(RunUntilWait(), Utf8ToCp437(c.warning));
  }
  // The bounds themselves pass without a warning.
  headless::Start();
  StartToolkit();
  headless::Extended(kAltN);
  // 0.0001 is the bound named in the warning text, and it is accepted without a warning, so Ok
  // shows the acceptance message.
  headless::Keys("0.0001");
  headless::Enter();
  headless::Extended(kAltO);
  headless::Key(' ');
  RunToEnd();
  EXPECT_EQ(LastChartMessage().Line1, "Parameter wurden übernommen,"_cp);
}

TEST_F(ChartParametersTest, OnlyASaveWritesTheFile) {
  const std::string original = ReadAll("CONFIG.ZOV");
  // The saved file is exactly one configuration record long.
  ASSERT_EQ(original.size(), kConfigRecordSize);

  headless::Extended(kAltS);
  headless::Extended(kAltO);
  headless::Key(' ');
  // Ok without a save changes only Chart.Settings, so the file and Data().Config keep scale 0.
  RunToEnd();
  EXPECT_EQ(Chart.Settings.ChartScale, 1);
  EXPECT_EQ(ReadAll("CONFIG.ZOV"), original);
  EXPECT_EQ(Data().Config.ChartScale, 0);

  // Save, then Esc: the values stay and Esc has nothing to report.
  headless::Extended(kAltW);
  headless::Keys("5");
  headless::Enter();
  // Alt-P saves, the space closes its message, and Esc then closes the window. Scale 1 from the
  // first part is still in Chart.Settings, so it reaches the configuration along with reversal 5.
  headless::Extended(kAltP);
  headless::Key(' ');
  headless::Esc();
  RunToEnd();
  EXPECT_EQ(LastChartMessage().Line1, "Die Parameter wurden erfolgreich");
  EXPECT_EQ(Data().Config.ChartScale, 1);
  EXPECT_EQ(Data().Config.PnfReversal, 5);
  const std::string saved = ReadAll("CONFIG.ZOV");
  ASSERT_EQ(saved.size(), original.size());
  // Only the ChartScale and PnfReversal bytes of the record may differ from the first save.
  for (std::size_t i = 0; i < saved.size(); ++i) {
    if (i == offsetof(ConfigRecord, ChartScale)) EXPECT_EQ(saved[i], 1);
    else if (i == offsetof(ConfigRecord, PnfReversal)) EXPECT_EQ(saved[i], 5);
    else EXPECT_EQ(saved[i], original[i]) << i;
  }
}

TEST_F(ChartParametersTest, AFailedSaveClosesWithTheValuesApplied) {
  std::filesystem::remove("CONFIG.ZOV");
  std::filesystem::create_directory("CONFIG.ZOV");  // cannot be replaced by a file
  headless::Extended(kAltS);
  headless::Extended(kAltP);
  headless::Key(' ');
  // The failed save still closes the window, keeping the toggled scale in Chart.Settings, and the
  // directory stays in place.
  RunToEnd();
  EXPECT_EQ(LastChartMessage().Line1, "Fehler bei Speichern Config,");
  EXPECT_EQ(Chart.Settings.ChartScale, 1);
  EXPECT_TRUE(std::filesystem::is_directory("CONFIG.ZOV"));
}

TEST_F(ChartParametersTest, ClicksActOnTheRowUnderThePointer) {
  // The empty line under "Ueberlagerung" edits its value; Esc keeps the
  // empty name, which no title has.
  headless::Click(50, 158);
  headless::Esc();
  headless::Key(' ');
  // The "Ok" line.
  headless::Click(50, 170);
  RunToEnd();
  EXPECT_EQ(LastChartMessage().Line1, "Warnung : Titel wurde nicht");
}

TEST_F(ChartParametersTest, HighlightFollowsUpAndDown) {
  headless::Extended(scan::kDown);
  headless::Extended(scan::kDown);
  headless::Extended(scan::kUp);
  RunUntilWait();
  // Row r is checked at x 5..112 and y 12r+4 to 12r+16; for example, row 2 spans y 28..40.
  auto selected = [](int row) {
    return CountColour(ChartPalette().SelectedText, 5, 12 * row + 4, 112, 12 * row + 16);
  };
  EXPECT_EQ(selected(1), 0);
  EXPECT_GT(selected(2), 0);
  EXPECT_EQ(selected(3), 0);
  // Up from the first row goes to "Parms sichern".
  headless::Start();
  StartToolkit();
  // The screen is refilled so the highlight left by the first run does not count here.
  FillBox(0, 0, GetMaxX(), GetMaxY(), ChartPalette().ChartBack);
  headless::Extended(scan::kUp);
  RunUntilWait();
  EXPECT_EQ(selected(1), 0);
  // "Parms sichern" lies below the regular row grid, at y 12 × 14 + 21 = 189 through 201.
  EXPECT_GT(CountColour(ChartPalette().SelectedText, 5, 12 * 14 + 21, 112, 12 * 14 + 33), 0);
}

TEST_F(ChartParametersTest, WithoutMemoryNothingChanges) {
  // With an allocation limit of 0, the window shows a notice on the bottom line, which the queued
  // space closes, and changes nothing. The fixture's TearDown resets the limit to -1.
  SetChartImageAllocationLimit(0);
  headless::Key(' ');  // the notice on the bottom line
  RunToEnd();
  EXPECT_EQ(Chart.Settings.ChartScale, 0);
}

}  // namespace
}  // namespace zov
