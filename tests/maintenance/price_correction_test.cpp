/*
 * Tests the price correction dialog: the twelve newest daily prices of a title shown newest first
 * for editing, and the write-back of edits. The write-back recomputes the weekly and monthly
 * averages the edit affects and updates the title's lowest and highest price in memory and in the
 * title file. Further cases cover type-ahead choosing the title, Esc with "no" leaving both files
 * unchanged, a failed write changing nothing, titles with no file or no daily prices, and a
 * write-back refused when the file no longer matches. Only Alpha gets prices in SetUp; Beta and
 * Gamma start with none.
 */
#include "maintenance/price_correction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/machine/console.h"
#include "base/cp437.h"
#include "platform/backends/scripted/headless.h"
#include "store/config.h"
#include "store/data_set.h"
#include "store/dates.h"
#include "store/lists.h"
#include "store/title_file.h"
#include "support/config_paths.h"
#include "support/data_dir.h"
#include "support/dialogs.h"
#include "support/files.h"
#include "support/price_records.h"

namespace zov {
namespace {

using testing_support::ScreenWhenWaiting;

using testing_support::Describe;
using testing_support::F;
using testing_support::Rec;


// Daily prices from 31.05.1991 to 01.07.1991 (every weekday), the k-th
// at 100 + k, stored the way the entry stores them.
class CorrectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Start({.mouse = false});
    testing_support::UseDataPaths(dir_.path() + "/", dir_.path() + "/");
    ASSERT_EQ(OpenTitleFile(), 0);
    ASSERT_EQ(AppendTitle(MakeNewTitleRecord("Alpha", "ALPHA")), 0);
    ASSERT_EQ(AppendTitle(MakeNewTitleRecord("Beta", "BETA")), 0);
    ASSERT_EQ(AppendTitle(MakeNewTitleRecord("Gamma", "GAMMA")), 0);
    ASSERT_EQ(LoadTitleList(Data().Titles), 0);
    PriceFile f;
    ASSERT_EQ(OpenPriceFile("ALPHA", f, FileOpenMode::CreateEmpty), 0);
    int k = 0;
    // String comparison orders the dates because they are YYYYMMDD. From 100 on 31.05. to 121 on
    // 01.07., 22 business days are appended the import's way, which also stores the weekly and
    // monthly records used below.
    for (std::string d = "19910531"; d <= "19910701"; d = NextBusinessDay(d), ++k) {
      daily_.push_back(Rec(d, 100 + k));
      ASSERT_EQ(AppendDailyPrice(f, *FindTitleByName("Alpha"), daily_.back(), AppendVariant::Import), 0);
    }
  }
  void TearDown() override {
    FreeTitleList(Data().Titles);
    Data().CurrentTitle.Clear();
    CloseTitleFile();
    headless::Stop();
  }

  // Reads records until ReadPrice fails; a missing price file gives an empty list.
  static std::vector<PriceRecord> Prices(std::string_view dos) {
    std::vector<PriceRecord> out;
    PriceFile f;
    if (OpenPriceFile(dos, f) != 0) return out;
    PriceRecord r;
    for (std::int32_t i = 0; ReadPrice(f, i, r) == 0; ++i) out.push_back(r);
    return out;
  }
  // Recreates the file from raw records, so deliberately damaged averages reach the disk as given.
  static void WritePrices(std::string_view dos, const std::vector<PriceRecord>& recs) {
    PriceFile f;
    ASSERT_EQ(OpenPriceFile(dos, f, FileOpenMode::CreateEmpty), 0);
    for (const auto& r : recs) ASSERT_EQ(AppendPrice(f, r), 0);
  }
  std::string Bytes(const std::string& name) const { return testing_support::ReadAll(dir_.path() + "/" + name); }
  // A missing record is reported as a test failure and index 0 is returned so the caller can go
  // on.
  static std::size_t IndexOf(const std::vector<PriceRecord>& recs, std::string_view date, char kind) {
    for (std::size_t i = 0; i < recs.size(); ++i)
      if (recs[i].Datum.View() == date && recs[i].Kurstyp == kind) return i;
    ADD_FAILURE() << "no " << kind << " record of " << date;
    return 0;
  }
  // Average of the daily prices between two dates, both included, as the
  // price files compute it.
  double DailyAverage(std::string_view from, std::string_view to,
                      std::string_view changedDate = "", double changed = 0) const {
    // Float48Add and Float48Div give the rounding the stored averages have; changed replaces the
    // daily price of changedDate, e.g. 130 instead of 120 on 28.06.
    double sum = 0;
    int n = 0;
    for (const auto& r : daily_) {
      if (r.Datum.View() < from || r.Datum.View() > to) continue;
      sum = Float48Add(sum, r.Datum.View() == changedDate ? changed : r.Kurs.ToDouble());
      ++n;
    }
    return Float48Div(sum, n);
  }

  testing_support::TempDataDir dir_;
  std::vector<PriceRecord> daily_;
};

TEST_F(CorrectionTest, FridaysNewPriceRewritesTheWeeksAndTheMonthsAverages) {
  // Damage two weekly averages: the one after the oldest price shown
  // (Friday 14.06.) is recomputed, the one before it is not touched.
  std::vector<PriceRecord> file = Prices("ALPHA");
  std::vector<PriceRecord> expected = file;
  // The week of 07.06. ends before the oldest shown row, so it must stay damaged. The week of
  // 14.06. holds the oldest shown row, so it is recomputed to its true value, which expected
  // keeps.
  file[IndexOf(file, "19910607", 'W')].Kurs = F(1);
  file[IndexOf(file, "19910614", 'W')].Kurs = F(1);
  WritePrices("ALPHA", file);
  expected[IndexOf(expected, "19910607", 'W')].Kurs = F(1);
  expected[IndexOf(expected, "19910628", 'T')].Kurs = F(130);
  expected[IndexOf(expected, "19910628", 'W')].Kurs = F(DailyAverage("19910624", "19910628", "19910628", 130));
  // The monthly average runs from 03.06., the first June business day, to the corrected Friday.
  expected[IndexOf(expected, "19910628", 'M')].Kurs = F(DailyAverage("19910603", "19910628", "19910628", 130));

  using namespace headless;
  Keys("Alpha");
  Enter();
  Extended(scan::kDown);  // row 1: Monday 01.07.
  Keys("130");            // row 2: Friday 28.06.
  Enter();
  Extended(scan::kUp);
  Extended(scan::kUp);
  Extended(scan::kUp);  // above row 1: editing ends, rows are written
  Enter();              // "Kurskorrekturen beenden ?" Ja
  CorrectPrices();
  EXPECT_TRUE(ScriptEmpty());

  EXPECT_EQ(Describe(Prices("ALPHA")), Describe(expected));
  TitleNode* alpha = FindTitleByName("Alpha");
  // The corrected title becomes the current one.
  EXPECT_EQ(Data().CurrentTitle.Node, alpha);
  // The corrected price is the title's new highest price.
  EXPECT_EQ(alpha->KursMin, F(100));
  EXPECT_EQ(alpha->KursMax, F(130));
  TitleRecord rec;
  // The title file record gets the same new extremes as the list node.
  ASSERT_EQ(ReadTitle(alpha->RecordNumber, rec), 0);
  EXPECT_EQ(rec.KursMin, F(100));
  EXPECT_EQ(rec.KursMax, F(130));
}

TEST_F(CorrectionTest, TwelveNewestDailyPricesAreShownNewestFirst) {
  headless::Keys("Alpha");
  headless::Enter();
  // The dialog waits for input once the rows are shown; the throw leaves that screen for the
  // checks below.
  EXPECT_THROW(CorrectPrices(), headless::ScriptExhausted);
  const char* rows[] = {"01.07.1991", "28.06.1991", "27.06.1991", "26.06.1991", "25.06.1991", "24.06.1991",
                        "21.06.1991", "20.06.1991", "19.06.1991", "18.06.1991", "17.06.1991", "14.06.1991"};
  for (int r = 0; r < 12; ++r) {
    // Screen rows 8 to 19 hold the twelve rows, the r-th at price 121 - r in a %10.2f field.
    std::string row = headless::RowUtf8(8 + r);
    EXPECT_NE(row.find(rows[r]), std::string::npos) << row;
    char price[16];
    std::snprintf(price, sizeof price, "%10.2f", 121.0 - r);
    EXPECT_NE(row.find(price), std::string::npos) << row << " / " << price;
  }
  // Row 20 stays empty, so only twelve rows are shown.
  EXPECT_EQ(headless::RowUtf8(20).find("1991"), std::string::npos);
}

TEST_F(CorrectionTest, KeysTypedBeforeTheDialogOpensChooseTheTitle) {
  // "alpha" Enter typed quickly: already in the key buffer when the title
  // field opens with another title preset.
  Data().CurrentTitle.Set(FindTitleByName("Gamma"));
  // The bytes go straight into the key buffer before the dialog starts, so they are read before
  // the dialog shows Gamma as its preset.
  for (char c : std::string("alpha\r")) PushKeyByte(static_cast<std::uint8_t>(c));
  std::string screen = ScreenWhenWaiting(CorrectPrices);
  // Alpha's prices are up for correction, not Gamma's (which has none).
  EXPECT_NE(screen.find("01.07.1991"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Kursdatei ist nicht vorhanden"), std::string::npos) << screen;
}

TEST_F(CorrectionTest, EscAndNoLeavesTheFileAsItWas) {
  const std::string before = Bytes("ALPHA.KRS");
  const std::string titles = Bytes("TITEL.DAT");
  using namespace headless;
  Keys("Alpha");
  Enter();
  Keys("999");
  Enter();
  Keys("1");
  Esc();
  Keys("j");  // "Eingabe abbrechen ?"
  Keys("n");  // " Kurskorrekturen speichern ?"
  Enter();
  CorrectPrices();
  EXPECT_TRUE(ScriptEmpty());
  EXPECT_EQ(Bytes("ALPHA.KRS"), before);
  // Neither the prices nor the title file change.
  EXPECT_EQ(Bytes("TITEL.DAT"), titles);
}

// The corrected file cannot be written (a folder stands where its scratch
// copy goes): the dialog says so, and the prices and the title's extremes
// stay as they were.
TEST_F(CorrectionTest, AWriteBackThatFailsIsReportedAndChangesNothing) {
  // The folder takes the scratch copy's name, so writing the corrected file fails.
  std::filesystem::create_directory(dir_.path() + "/ALPHA.KRS.tmp~");
  const std::string before = Bytes("ALPHA.KRS");
  const std::string titles = Bytes("TITEL.DAT");
  using namespace headless;
  Keys("Alpha");
  Enter();
  Keys("999");
  Enter();
  Extended(scan::kUp);
  Extended(scan::kUp);  // above row 1: editing ends, rows are written
  EXPECT_THROW(CorrectPrices(), headless::ScriptExhausted);
  const std::string screen = headless::ScreenUtf8();
  EXPECT_NE(screen.find("Datei-Fehler"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Schreibfehler beim Zugriff auf die Datei"), std::string::npos) << screen;
  EXPECT_NE(screen.find("ALPHA.KRS"), std::string::npos) << screen;
  EXPECT_EQ(Bytes("ALPHA.KRS"), before);
  EXPECT_EQ(Bytes("TITEL.DAT"), titles);
  TitleNode* alpha = FindTitleByName("Alpha");
  ASSERT_NE(alpha, nullptr);
  EXPECT_EQ(alpha->KursMin, F(100));
  // The in-memory extremes keep their old values as well: 121 is the price of 01.07.
  EXPECT_EQ(alpha->KursMax, F(121));
}

TEST_F(CorrectionTest, NothingToCorrectIsExplained) {
  // Gamma has only weekly and monthly records, so there are no daily prices to correct.
  WritePrices("GAMMA", {Rec("19910628", 5, 'W'), Rec("19910628", 5, 'M')});
  const std::string gamma = Bytes("GAMMA.KRS");
  struct Case {
    const char* title;
    const char* shown;
  } cases[] = {
      {"Beta", "Kursdatei ist nicht vorhanden !"},
      {"Gamma", "Keine zu korrigierenden Sätze in der"},
  };
  for (const auto& c : cases) {
    headless::Start({.mouse = false});
    // The current title is cleared so only the typed name chooses the title.
    Data().CurrentTitle.Clear();
    headless::Keys(c.title);
    headless::Enter();
    EXPECT_THROW(CorrectPrices(), headless::ScriptExhausted) << c.title;
    EXPECT_TRUE(headless::ScreenContains(c.shown)) << headless::ScreenUtf8();
  }
  // Asking for Beta does not create a price file for it.
  EXPECT_FALSE(std::filesystem::exists(dir_.path() + "/BETA.KRS"));
  EXPECT_EQ(Bytes("GAMMA.KRS"), gamma);
}

TEST_F(CorrectionTest, WriteBackStopsWhenTheFileNoLongerMatches) {
  auto folder = [&] {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_.path())) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  };
  const std::string alpha = Bytes("ALPHA.KRS");
  const std::vector<std::string> names = folder();
  PriceFile f;
  ASSERT_EQ(OpenPriceFile("ALPHA", f), 0);
  CorrectionRows rows;
  // Fills the rows from the file as the dialog does; all twelve newest daily prices are there.
  ASSERT_EQ(FillCorrectionRows(f, rows), 0);
  ASSERT_EQ(rows.Count, 12);
  rows.Row[12].Datum.Set("19910613");
  // After a row's date is changed, the rows no longer match the file; WriteBackCorrection returns
  // -2 and writes nothing.
  EXPECT_EQ(WriteBackCorrection(f, rows), -2);
  ClosePriceFile(f);
  // Nothing written, no scratch file left.
  EXPECT_EQ(Bytes("ALPHA.KRS"), alpha);
  // The folder listing is unchanged, so no scratch file is left.
  EXPECT_EQ(folder(), names);
}

}  // namespace
}  // namespace zov
