/*
 * Tests reorganisation, which rewrites the title file and cuts each live title's price file to a
 * date window. Live titles come out in name order, deleted ones are dropped, and the price
 * extremes are recomputed. Prices outside the window are removed only after a Ja, and the title
 * list is rebuilt from the new file. The fixture writes a title file of Beta, a deleted Gamma and
 * Alpha with stale extremes, plus price files in a separate kurse folder. Each test queues
 * keystrokes for the title, from and to dates and confirmation, then runs Reorganise. It checks
 * the files byte for byte and the report on screen.
 */
#include "maintenance/reorganisation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/backends/scripted/headless.h"
#include "store/config.h"
#include "store/data_set.h"
#include "store/lists.h"
#include "store/price_file.h"
#include "store/title_file.h"
#include "support/data_dir.h"
#include "support/dialogs.h"
#include "support/files.h"
#include "support/price_records.h"

namespace zov {
namespace {

using testing_support::ReadAll;
using testing_support::ScreenWhenWaiting;
using testing_support::WriteAll;

namespace fs = std::filesystem;

template <class Rec>
std::string Bytes(const std::vector<Rec>& recs) {
  return testing_support::BytesOf(recs);
}

template <class Rec>
std::vector<Rec> Records(const std::string& path) {
  return testing_support::RecordsOf<Rec>(ReadAll(path));
}

using testing_support::F;

// Builds a price record; kind defaults to 'T', a daily price.
PriceRecord P(const char* date, double v, char kind = 'T') { return MakePriceRecord(date, F(v), kind); }

// The title and price paths both point into a temporary directory, with prices in its kurse
// subfolder, so the config set here decides which files Reorganise touches.
class ReorganisationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Start({.mouse = false});
    SetConfigDefaults(Data().Config);
    Data().Config.TitlePath.Set(dir_.path() + "/");
    fs::create_directory(Kurse());
    Data().Config.PricePath.Set(Kurse() + "/");
    Data().CurrentTitle.Clear();

    // Beta before Alpha in the file, and a deleted Gamma between them;
    // the stored extremes are stale.
    TitleRecord beta = MakeNewTitleRecord("Beta", "BETA0");
    // Gamma carries the deletion mark, so its title and price file must survive untouched but not
    // reach the new title file.
    TitleRecord gamma = MakeNewTitleRecord("Gamma", "GAMMA0");
    gamma.DeletionMark = '*';
    TitleRecord alpha = MakeNewTitleRecord("Alpha", "ALPHA0");
    alpha.KursMin = F(1);
    alpha.KursMax = F(100);
    alpha.WPK.Set("123456");
    // File order Beta, Gamma, Alpha, so sorting and compacting both show up in the result.
    WriteAll(dir_.path() + "/TITEL.DAT", Bytes<TitleRecord>({beta, gamma, alpha}));
    // Beta's first and last two records lie outside 1980..1999, and the W record shows that other
    // kinds pass through when inside the window.
    betaPrices_ = {P("19791231", 10), P("19800102", 12), P("19950505", 8), P("19950506", 9, 'W'),
                   P("19991231", 20), P("20000103", 30)};
    WriteAll(Kurse() + "/BETA0.KRS", Bytes(betaPrices_));
    WriteAll(Kurse() + "/ALPHA0.KRS", Bytes<PriceRecord>({P("19850101", 5), P("19850102", 6)}));
    WriteAll(Kurse() + "/GAMMA0.KRS", Bytes<PriceRecord>({P("19700101", 1)}));
    ASSERT_EQ(LoadTitleList(), 0);
  }
  void TearDown() override {
    FreeTitleList();
    CloseTitleFile();
    headless::Stop();
  }

  std::string Kurse() const { return dir_.path() + "/kurse"; }
  std::vector<TitleRecord> Titles_() { return Records<TitleRecord>(dir_.path() + "/TITEL.DAT"); }
  std::vector<PriceRecord> Prices(const char* dosName) {
    return Records<PriceRecord>(Kurse() + "/" + dosName + ".KRS");
  }
  // Compares whole records as bytes, so every field must be unchanged, not only date and price.
  static void ExpectSame(const std::vector<PriceRecord>& got, const std::vector<PriceRecord>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i)
      EXPECT_EQ(std::memcmp(&got[i], &want[i], sizeof(PriceRecord)), 0) << "record " << i;
  }

  testing_support::TempDataDir dir_;
  std::vector<PriceRecord> betaPrices_;
};

// With today 30.06.1999 the preset window runs from 01.01.1980 to 31.12.1999, and Return takes
// both dates as given.
TEST_F(ReorganisationTest, AllTitlesWithTheDefaultWindow) {
  // A leftover Titel.neu from an earlier run must not stop the rewrite or stay behind.
  WriteAll(dir_.path() + "/Titel.neu", "left from an earlier run");
  headless::SetTodayForTests(1999, 6, 30);
  headless::Keys("#");
  headless::Enter();
  headless::Enter();  // from 01.01.1980
  headless::Enter();  // to 31.12.1999, the end of this year
  // Only Beta's 31.12.1979 and 03.01.2000 fall outside, so 2 daily prices are reported and j
  // confirms.
  headless::Keys("j");  // "2 Tageskurse werden gelöscht"
  headless::Key(' ');   // the report stays until a key
  Reorganise();
  EXPECT_TRUE(headless::ScriptEmpty());

  // The title file: live titles in name order, the extremes recomputed,
  // every other field as it was.
  std::vector<TitleRecord> titles = Titles_();
  // Gamma is gone, leaving Alpha then Beta.
  ASSERT_EQ(titles.size(), 2u);
  EXPECT_EQ(titles[0].Aktienname.Str(), "Alpha");
  EXPECT_EQ(titles[0].WPK.Str(), "123456");
  EXPECT_EQ(titles[0].KursMin, F(5));
  EXPECT_EQ(titles[0].KursMax, F(6));
  EXPECT_EQ(titles[1].Aktienname.Str(), "Beta");
  // Beta's kept prices 12, 8, 9 and 20 give 8 and 20.
  EXPECT_EQ(titles[1].KursMin, F(8));
  EXPECT_EQ(titles[1].KursMax, F(20));

  // Prices: only those from 1980 to 1999, unchanged and in file order.
  ExpectSame(Prices("BETA0"), {betaPrices_[1], betaPrices_[2], betaPrices_[3], betaPrices_[4]});
  ExpectSame(Prices("ALPHA0"), {P("19850101", 5), P("19850102", 6)});
  // The deleted title's price file is left alone.
  ExpectSame(Prices("GAMMA0"), {P("19700101", 1)});
  // No intermediate file stays behind.
  EXPECT_FALSE(fs::exists(dir_.path() + "/Titel.neu"));
  EXPECT_FALSE(fs::exists(Kurse() + "/BETA0.Neu"));
  EXPECT_FALSE(fs::exists(Kurse() + "/ALPHA0.Neu"));

  // The list is rebuilt from the new file.
  ASSERT_NE(Data().Titles.Head, nullptr);
  // The rebuilt list uses record numbers of the new compacted file.
  EXPECT_EQ(Data().Titles.Head->RecordNumber, 0);
  EXPECT_EQ(Data().Titles.Head->KursMax, F(6));
  EXPECT_EQ(Data().Titles.Head->Next->RecordNumber, 1);
  EXPECT_EQ(Data().Titles.Head->Next->KursMin, F(8));

  EXPECT_TRUE(headless::ScreenContains("Titeldatei erfolgreich reorganisiert"));
  EXPECT_TRUE(headless::ScreenContains("Datei   ALPHA0 -> gelesen:     2 übernommen:     2"));
  EXPECT_TRUE(headless::ScreenContains("Datei    BETA0 -> gelesen:     6 übernommen:     4"));
}

// A 2010 window keeps none of Alpha's prices; its file stays, empty.
TEST_F(ReorganisationTest, OneTitleWithAWindowThatKeepsNothing) {
  headless::Keys("alpha");
  headless::Enter();
  headless::Keys("01012010");
  headless::Enter();
  headless::Keys("31122010");
  headless::Enter();
  headless::Keys("j");
  headless::Key(' ');
  Reorganise();
  EXPECT_TRUE(Prices("ALPHA0").empty());
  EXPECT_TRUE(fs::exists(Kurse() + "/ALPHA0.KRS"));
  std::vector<TitleRecord> titles = Titles_();
  ASSERT_EQ(titles.size(), 2u);
  // With no prices, the minimum is set to 90000000000 and the maximum to 0.
  EXPECT_EQ(titles[0].KursMin, F(90000000000.0));
  EXPECT_EQ(titles[0].KursMax, F(0));
  // The other title's prices stay; the title file is compacted all the same.
  ExpectSame(Prices("BETA0"), betaPrices_);
  EXPECT_EQ(titles[1].Aktienname.Str(), "Beta");
  EXPECT_TRUE(headless::ScreenContains("Datei   ALPHA0 -> gelesen:     2 übernommen:     0"));
}

// From after to, 31.02 and 32.12 are each rejected with the same message, and nothing is written.
TEST_F(ReorganisationTest, AWrongDateWindowIsReportedAndEditedAgain) {
  struct Case {
    const char* from;
    const char* to;
  } cases[] = {{"31121999", "01011980"}, {"31021990", "31121999"}, {"01011980", "32121999"}};
  for (const Case& c : cases) {
    headless::Keys("#");
    headless::Enter();
    headless::Keys(c.from);
    headless::Enter();
    headless::Keys(c.to);
    headless::Enter();
    // ScreenWhenWaiting runs Reorganise until it waits for a key that is not queued and returns
    // the screen then.
    std::string screen = ScreenWhenWaiting(Reorganise);
    EXPECT_NE(screen.find("Ungültige Datumseingabe !"), std::string::npos) << c.from << " " << c.to;
    EXPECT_NE(screen.find("oder Von-Datum ist größer Bis-Datum"), std::string::npos);
  }
  // All three records, Gamma included, so the title file was not rewritten by any rejected window.
  EXPECT_EQ(Titles_().size(), 3u);

  headless::Keys("#");
  headless::Enter();
  headless::Keys("31121999");
  headless::Enter();
  headless::Keys("01011980");
  headless::Enter();
  // Return closes the message, and the dates can be typed again in the same run.
  headless::Enter();  // the message
  headless::Keys("01011995");
  headless::Enter();
  headless::Keys("31121995");
  headless::Enter();
  headless::Keys("j");
  headless::Key(' ');
  Reorganise();
  // The 1995 window keeps Beta's 05.05 daily price and its 06.05 W record.
  ExpectSame(Prices("BETA0"), {betaPrices_[2], betaPrices_[3]});
}

// An unknown title name ends without work; Esc followed by j to abandon ends too; neither touches
// any file.
TEST_F(ReorganisationTest, NoTitleOrEscChangesNothing) {
  const std::string before = ReadAll(dir_.path() + "/TITEL.DAT");
  headless::Keys("Nobody");
  headless::Enter();
  Reorganise();
  headless::Keys("#");
  headless::Enter();
  headless::Esc();
  headless::Keys("j");  // "Eingabe abbrechen ?"
  Reorganise();
  EXPECT_EQ(ReadAll(dir_.path() + "/TITEL.DAT"), before);
  ExpectSame(Prices("BETA0"), betaPrices_);
  EXPECT_FALSE(fs::exists(dir_.path() + "/Titel.neu"));
}

// A directory named BETA0.KRS cannot be read as a price file; the error names it and the directory
// stays.
TEST_F(ReorganisationTest, APriceFileThatCannotBeReadStaysAndTheOthersGoOn) {
  // A price file that cannot be opened as a file; Alpha comes first.
  fs::remove(Kurse() + "/BETA0.KRS");
  fs::create_directory(Kurse() + "/BETA0.KRS");
  headless::Keys("#");
  headless::Enter();
  headless::Enter();
  headless::Enter();
  std::string screen = ScreenWhenWaiting(Reorganise);
  EXPECT_NE(screen.find("Fehler beim Reorganisieren der Kursdatei"), std::string::npos);
  EXPECT_NE(screen.find("BETA0.KRS"), std::string::npos);
  EXPECT_TRUE(fs::is_directory(Kurse() + "/BETA0.KRS"));
  // Alpha sorts before Beta, so it is done first and its extremes of 5 are written before Beta
  // fails.
  EXPECT_EQ(Titles_()[0].KursMin, F(5));
}

// A missing price file is taken as empty: it is created, and the maximum falls to 0.
TEST_F(ReorganisationTest, AMissingPriceFileCountsAsEmpty) {
  fs::remove(Kurse() + "/ALPHA0.KRS");
  headless::Keys("Alpha");
  headless::Enter();
  headless::Enter();
  headless::Enter();
  headless::Key(' ');
  Reorganise();
  // The file now exists with no records.
  EXPECT_TRUE(fs::exists(Kurse() + "/ALPHA0.KRS"));
  EXPECT_TRUE(Prices("ALPHA0").empty());
  EXPECT_EQ(Titles_()[0].KursMax, F(0));
}

// When every price lies in the window and the title file is already compact, sorted and correct,
// the files come out byte for byte unchanged.
TEST_F(ReorganisationTest, ThePresetWindowKeepsEveryPriceAndChangesNoByte) {
  // A compact title file in name order with true extremes, prices from
  // 2000 to this year.
  headless::SetTodayForTests(2026, 12, 16);
  FreeTitleList();
  CloseTitleFile();
  TitleRecord alpha = MakeNewTitleRecord("Alpha", "ALPHA0");
  alpha.KursMin = F(5);
  alpha.KursMax = F(7);
  TitleRecord beta = MakeNewTitleRecord("Beta", "BETA0");
  beta.KursMin = F(30);
  beta.KursMax = F(30);
  WriteAll(dir_.path() + "/TITEL.DAT", Bytes<TitleRecord>({alpha, beta}));
  // Prices reach 15.12.2026, inside a window ending 31.12.2026, the end of today's year.
  WriteAll(Kurse() + "/ALPHA0.KRS", Bytes<PriceRecord>({P("20000103", 5), P("20150102", 6), P("20261215", 7)}));
  WriteAll(Kurse() + "/BETA0.KRS", Bytes<PriceRecord>({P("20000103", 30)}));
  ASSERT_EQ(LoadTitleList(), 0);
  const std::string titles = ReadAll(dir_.path() + "/TITEL.DAT");
  const std::string alphaBytes = ReadAll(Kurse() + "/ALPHA0.KRS");
  const std::string betaBytes = ReadAll(Kurse() + "/BETA0.KRS");

  headless::Keys("#");
  headless::Enter();
  headless::Enter();
  headless::Enter();
  // No question; the report stays on the screen and waits for a key.
  std::string screen = ScreenWhenWaiting(Reorganise);
  // The preset to-date follows today's year.
  EXPECT_NE(screen.find("31.12.2026"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Titeldatei erfolgreich reorganisiert"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Datei   ALPHA0 -> gelesen:     3 übernommen:     3"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Weiter mit einer beliebigen Taste"), std::string::npos) << screen;
  // Nothing is dropped, so no "gelöscht" question appears; the report waits for a key instead.
  EXPECT_EQ(screen.find("gelöscht"), std::string::npos) << screen;
  EXPECT_EQ(ReadAll(dir_.path() + "/TITEL.DAT"), titles);
  EXPECT_EQ(ReadAll(Kurse() + "/ALPHA0.KRS"), alphaBytes);
  EXPECT_EQ(ReadAll(Kurse() + "/BETA0.KRS"), betaBytes);
}

// The count in the question covers only daily prices outside the window, and the prices go only if
// the answer is Ja.
TEST_F(ReorganisationTest, PricesOutsideTheWindowAreCountedAndDroppedOnlyOnJa) {
  // Beta holds 6 prices, 2 of them outside 1980..1999; Alpha 2 inside.
  const std::string titles = ReadAll(dir_.path() + "/TITEL.DAT");
  headless::Keys("#");
  headless::Enter();
  headless::Enter();
  headless::Keys("31121999");
  headless::Enter();
  std::string screen = ScreenWhenWaiting(Reorganise);
  // Only the to-date is typed, 31.12.1999, and the from-date stays at its preset, so Beta's 1979
  // and 2000 prices are the 2 counted.
  EXPECT_NE(screen.find("2 Tageskurse werden gelöscht. Fortfahren ?"), std::string::npos) << screen;

  // Enter takes the preselected "Nein": nothing changes.
  headless::Keys("#");
  headless::Enter();
  headless::Enter();
  headless::Keys("31121999");
  headless::Enter();
  // Return takes the preselected Nein, and the run ends with no change.
  headless::Enter();
  Reorganise();
  EXPECT_TRUE(headless::ScriptEmpty());
  EXPECT_EQ(ReadAll(dir_.path() + "/TITEL.DAT"), titles);
  ExpectSame(Prices("BETA0"), betaPrices_);

  // One title: only its own prices count.
  headless::Keys("Beta");
  headless::Enter();
  headless::Keys("01011995");
  headless::Enter();
  headless::Keys("31121995");
  headless::Enter();
  screen = ScreenWhenWaiting(Reorganise);
  // For Beta alone, 1995 leaves 1979, 1980, 1999 and 2000 outside: 4 daily prices; the W record is
  // not counted.
  EXPECT_NE(screen.find("4 Tageskurse werden gelöscht"), std::string::npos) << screen;
  ExpectSame(Prices("BETA0"), betaPrices_);
}

}  // namespace
}  // namespace zov
