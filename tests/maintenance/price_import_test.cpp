/*
 * Tests how price listings are read from text files into the per-title price files, and covers the
 * line reader underneath. The fixture fixes today at 14.06.1991 and opens a title file with three
 * titles, each with an empty price file. Each test writes a listing to kurse.txt and queues
 * keystrokes on the headless console. It then runs the many-titles way, the one-title way or the
 * whole dialog. It checks the stored 16-byte price records, the per-line marks in TempZov.~~~ and
 * the screen rows. The expectations also show how weekly (W) and monthly (M) means are written
 * once a new week or month begins.
 */
#include "maintenance/price_import.h"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

#include "maintenance/text_lines.h"
#include "platform/machine/console.h"
#include "base/cp437.h"
#include "platform/backends/scripted/headless.h"
#include "support/dialogs.h"
#include "store/store_test_util.h"
#include "store/title_file.h"
#include "support/data_dir.h"
#include "support/profiles.h"
#include "ui/boxes.h"

namespace zov {
namespace {

using testing_store::F;
using testing_store::ReadBytes;
using testing_store::WriteBytes;

// Fixture listings live under the import folder of the test data directory set at build time.
std::string ImportFixture(const char* name) { return std::string(ZOV_TEST_DATA_DIR) + "/import/" + name; }

// Date, price and kind of one stored record.
using Rec = std::tuple<std::string, double, char>;

using testing_support::MakeTestProfile;

// Each test gets its own temporary data directory from TempDirTest, with a fresh title file and
// title list built in SetUp.
class ImportTest : public testing_store::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    // A fixed today keeps weekday checks and two-digit-year expansion repeatable; 14.06.1991 lies
    // after every date in the listings below.
    headless::Start({.mouse = false});
    headless::SetTodayForTests(1991, 6, 14);
    // The titles must be appended before LoadTitleList, so the list that FindTitleByWPK searches
    // holds all three.
    ASSERT_EQ(OpenTitleFile(), 0);
    AddTitle("Allianz", "ALLIANZ", "840400");
    AddTitle("Bayer", "BAYER", "723610");
    AddTitle("Conti", "CONTI", "543900");
    ASSERT_EQ(LoadTitleList(), 0);
  }
  void TearDown() override {
    headless::Stop();
    TempDirTest::TearDown();
  }
  // Each new title also gets an existing but empty .KRS file, so the imports always find a price
  // file to merge into.
  void AddTitle(const char* name, const char* dos, const char* wpk) {
    TitleRecord r = MakeNewTitleRecord(name, dos);
    r.WPK.Set(wpk);
    ASSERT_EQ(AppendTitle(r), 0);
    SetPrices(dos, {});
  }
  // Writes the records as raw bytes, replacing the whole price file; an empty vector leaves an
  // empty file.
  void SetPrices(const std::string& dos, const std::vector<Rec>& recs) {
    std::vector<PriceRecord> v;
    // F turns the double into the stored price type.
    for (auto& [d, k, t] : recs) v.push_back(MakePriceRecord(d, F(k), t));
    WriteBytes(Path(dos + ".KRS"), v.data(), v.size() * sizeof(PriceRecord));
  }
  // Reads the price file back as tuples so whole files can be compared with one EXPECT_EQ.
  std::vector<Rec> Prices(const std::string& dos) {
    auto bytes = ReadBytes(Path(dos + ".KRS"));
    std::vector<Rec> out;
    // Records are 16 bytes each; a trailing piece shorter than 16 bytes is ignored.
    for (std::size_t i = 0; i + 16 <= bytes.size(); i += 16) {
      PriceRecord r;
      std::memcpy(&r, bytes.data() + i, 16);
      // Rounding to four decimals makes values such as 123.45 compare equal after the round trip
      // through the stored price type.
      out.emplace_back(r.Datum.Str(), std::round(r.Kurs.ToDouble() * 10000) / 10000, r.Kurstyp);
    }
    return out;
  }
  // Reads the run's log file, which holds two bytes per line read, and returns just the mark
  // bytes: W where the line's price was stored, S where it was not.
  std::string Log() {
    auto bytes = ReadBytes(Path("TempZov.~~~"));
    std::string marks;
    for (std::size_t i = 0; i + 2 <= bytes.size(); i += 2) {
      // The first byte of every pair is expected to be 1.
      EXPECT_EQ(bytes[i], 1);
      marks += static_cast<char>(bytes[i + 1]);
    }
    return marks;
  }
  // KursMin/KursMax of a title in the list and in the title file.
  void Extremes(const char* wpk, double lo, double hi) {
    // Checks both copies because the import has to update the in-memory node and the record in the
    // title file together.
    TitleNode* t = FindTitleByWPK(wpk);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->KursMin, F(lo)) << wpk;
    EXPECT_EQ(t->KursMax, F(hi)) << wpk;
    TitleRecord rec;
    ASSERT_EQ(ReadTitle(t->RecordNumber, rec), 0);
    EXPECT_EQ(rec.KursMin, F(lo)) << wpk;
    EXPECT_EQ(rec.KursMax, F(hi)) << wpk;
  }
  // The listing always goes to kurse.txt in the data directory, the name RunMany and the dialogs
  // open.
  void Listing(const std::string& text) { WriteBytes(Path("kurse.txt"), text.data(), text.size()); }
  // Opens the listing and runs the many-titles way over it.
  void RunMany(ImportRun& run, const ImportProfile& profile) {
    // BeginImportRun comes first, and the profile and file name are set after it; the text must be
    // open before ImportManyTitles reads it.
    BeginImportRun(run);
    run.Input.Profile = profile;
    run.Input.FileName = "kurse.txt";
    ASSERT_EQ(OpenTextLines(run.Input.FileName, run.Text), 0);
    ImportManyTitles(run);
  }
};

const ImportProfile kByDateAndWpk = MakeTestProfile(1, "TT/MM/JJJJ", 12, 20, 29, 3);

// Old record 31.05 at 100: the first new date, 03.06, opens a new week and month, so W and M
// records of 100 are added at 31.05 before 03.06 is stored.
TEST_F(ImportTest, ManyTitlesStoresEachLineInItsTitlesPriceFile) {
  SetPrices("ALLIANZ", {{"19910531", 100, 'T'}});
  Listing(
      "BTX-Seite 12345\n"
      "Datum      WPK     Kurs\n"
      "03.06.1991 840400   123.45\n"
      "03.06.1991 723610    45.10\n"
      "03.06.1991 840400   123.45\n"
      "04.06.1991 999999    10.00\n"
      "\n"
      "04.06.1991 840400   124.50\n");
  ImportRun run;
  RunMany(run, kByDateAndWpk);
  EXPECT_FALSE(run.Stop);
  // LineNumber counts every line of the file, headers and the blank line included: 8.
  EXPECT_EQ(run.Counts.LineNumber, 8);
  // The repeated 03.06 line and the 999999 line leave no trace; the blank line is passed over as
  // well.
  EXPECT_EQ(Prices("ALLIANZ"), (std::vector<Rec>{{"19910531", 100, 'T'},
                                                 {"19910531", 100, 'W'},
                                                 {"19910531", 100, 'M'},
                                                 {"19910603", 123.45, 'T'},
                                                 {"19910604", 124.5, 'T'}}));
  EXPECT_EQ(Prices("BAYER"), (std::vector<Rec>{{"19910603", 45.1, 'T'}}));
  EXPECT_TRUE(Prices("CONTI").empty());
  // Lines 1 and 2 are skipped, the repeated line, the unknown WPK and the
  // empty line are not taken.
  EXPECT_EQ(Log(), "SSWWSSSW");
  // Every line of data is shown with its fate, in order; the blank line is
  // no line of data. The run ends with the counts.
  EXPECT_EQ(headless::RowUtf8(11), "         WPK : 840400 Allianz                   03.06.1991   123.45 DM");
  // Rows 11 onwards list one line each for the six data lines; row 16 stays empty because the
  // blank line gets no row.
  EXPECT_EQ(headless::RowUtf8(12), "         WPK : 723610 Bayer                     03.06.1991    45.10 DM");
  EXPECT_EQ(headless::RowUtf8(13), " Überlesen   : 840400 Allianz                   03.06.1991   123.45 DM");
  EXPECT_EQ(headless::RowUtf8(14), " Fehler: WPK : 999999 (unbekannt)               04.06.1991    10.00 DM");
  EXPECT_EQ(headless::RowUtf8(15), "         WPK : 840400 Allianz                   04.06.1991   124.50 DM");
  EXPECT_EQ(headless::RowUtf8(16), "");
  // Row 22 carries the final counts, which match run.Counts below.
  EXPECT_EQ(headless::RowUtf8(22), "  Eingelesen: 3   Überlesen: 1   WPK unbekannt: 1");
  EXPECT_EQ(std::make_tuple(run.Counts.Taken, run.Counts.PassedOver, run.Counts.Unknown), std::make_tuple(3, 1, 1));
  // KursMin/KursMax follow in the list and in the title file.
  TitleNode* a = FindTitleByWPK("840400");
  // The 04.06 price of 124.50 is above the old 100, so it becomes the new maximum.
  EXPECT_DOUBLE_EQ(a->KursMax.ToDouble(), F(124.5).ToDouble());
  TitleRecord rec;
  ASSERT_EQ(ReadTitle(a->RecordNumber, rec), 0);
  EXPECT_EQ(rec.KursMax, F(124.5));
}

// ParseLineDate returns the weekday counted from Monday as 1 (05.03.1991, a Tuesday, gives 2), or
// 7 with an empty text when no valid date is cut.
TEST_F(ImportTest, ParseLineDateCutsByTheTemplate) {
  struct Case {
    const char* format;
    int column;
    const char* line;
    const char* date;
    int weekday;
  } cases[] = {
      {"TT/MM/JJJJ", 1, "05.03.1991 xyz", "05.03.1991", 2},
      {"TT/MM/JJ", 1, "05-03-91", "05.03.1991", 2},
      {"TT/MM/JJ", 1, "05/03/24", "05.03.2024", 2},
      {"TT/MM/JJ", 1, "15/06/90", "15.06.1990", 5},    // 69..99: the 1900s
      {"TT/MM/JJJJ", 1, "21.12.98 ", "", 7},           // two digits under four: no year
      {"T/M/JJJJ", 1, "5.3.1991", "05.03.1991", 2},
      {"T/M/JJJJ", 1, "15.3.1991", "", 7},           // positional: cut wrongly
      {"JJJJMMTT", 5, "KRS 19910608", "08.06.1991", 6},
      {"TT MM JJ", 3, "  08 03 91", "08.03.1991", 5},
      {"TT/MM/JJJJ", 1, "31.02.1991", "", 7},
      {"TT/MM/JJJJ", 20, "short", "", 7},
  };
  for (const auto& c : cases) {
    ImportProfile p = MakeTestProfile(c.column, c.format, 0, 0, 0, 1);
    std::string text;
    // Separators in the line may be '.', '-', '/' or spaces, whatever the template shows; the text
    // always comes out as TT.MM.JJJJ.
    EXPECT_EQ(ParseLineDate(p, c.line, text), c.weekday) << c.line;
    EXPECT_EQ(text, c.date) << c.line;
  }
}

// Two-digit years 69 to 99 go to the 1900s and the rest to the 2000s, so with today in 2003, 90
// gives 1990 and 03 gives 2003.
TEST_F(ImportTest, TwoDigitYearsFollowThePosixRule) {
  headless::SetTodayForTests(2003, 2, 1);
  Listing("15.06.90 840400 12.5\n03.02.03 840400 13.5\n");
  ImportRun run;
  RunMany(run, MakeTestProfile(1, "TT/MM/JJ", 10, 17, 20, 1));
  std::vector<Rec> daily;
  for (const Rec& r : Prices("ALLIANZ"))
    if (std::get<2>(r) == 'T') daily.push_back(r);
  // Only the daily records are compared, since the 1990 and 2003 dates also produce W and M
  // records.
  EXPECT_EQ(daily, (std::vector<Rec>{{"19900615", 12.5, 'T'}, {"20030203", 13.5, 'T'}}));
}

// 08.06.1991 is a Saturday; the import asks about it, and Return keeps the date as it stands.
TEST_F(ImportTest, WeekendDateIsTakenWithReturn) {
  Listing("08.06.1991 840400   123.45\n");
  // Keys are queued before the run; the headless console hands them out as the prompts wait.
  headless::Enter();
  ImportRun run;
  RunMany(run, MakeTestProfile(1, "TT/MM/JJJJ", 12, 20, 29, 1));
  EXPECT_EQ(Prices("ALLIANZ"), (std::vector<Rec>{{"19910608", 123.45, 'T'}}));
  // A single W mark: the weekend line was stored like any other.
  EXPECT_EQ(Log(), "W");
  // The prompt rows are cleared again; the counts follow.
  EXPECT_EQ(headless::RowUtf8(22), "  Eingelesen: 1   Überlesen: 0   WPK unbekannt: 0");
  EXPECT_NE(headless::RowUtf8(23).find("Abbruch mit <ESC> !"), std::string::npos);
}

TEST_F(ImportTest, EmptiedWeekendDateIsPassedOverWithItsLineNumber) {
  Listing("Kopfzeile\n09.06.1991 840400   123.45\n");
  headless::Keys(" ");
  headless::Enter();
  ImportRun run;
  // The date message waits for another key, but none is queued, so the script runs out;
  // ScriptExhausted carries the screen at that moment.
  try {
    RunMany(run, MakeTestProfile(1, "TT/MM/JJJJ", 12, 20, 29, 2));
    FAIL() << "the date message should wait for a key";
  } catch (const headless::ScriptExhausted& e) {
    std::string screen = e.what();
    EXPECT_NE(screen.find("Datumfehler"), std::string::npos) << screen;
    EXPECT_NE(screen.find("ungültiges Datum in Zeile      2 entdeckt."), std::string::npos) << screen;
  }
  EXPECT_TRUE(Prices("ALLIANZ").empty());
}

TEST_F(ImportTest, WrongDateIsAskedForAndReturnPassesOver) {
  Listing("32.06.1991 840400   123.45\n31.05.1991 840400   99.00\n");
  headless::Enter();  // pass over line 1
  headless::Enter();  // the "Datumfehler" message
  ImportRun run;
  RunMany(run, MakeTestProfile(1, "TT/MM/JJJJ", 12, 20, 29, 1));
  EXPECT_EQ(Prices("ALLIANZ"), (std::vector<Rec>{{"19910531", 99, 'T'}}));
  EXPECT_EQ(Log(), "SW");
}

// "12x.45" cannot be read as a price, so the price is asked for; typing 0 passes the line over,
// and any other valid price is stored as typed.
TEST_F(ImportTest, BadPriceIsAskedForAndZeroPassesOver) {
  struct Case {
    const char* typed;
    std::vector<Rec> stored;
    const char* log;
  } cases[] = {
      {"0", {}, "S"},
      {"99,5", {{"19910603", 99.5, 'T'}}, "W"},
  };
  for (const auto& c : cases) {
    SetPrices("ALLIANZ", {});
    // The same listing is written again for each case, and the Allianz prices are reset, so the
    // cases do not affect each other.
    Listing("03.06.1991 840400   12x.45\n");
    headless::Keys(c.typed);
    headless::Enter();
    ImportRun run;
    RunMany(run, MakeTestProfile(1, "TT/MM/JJJJ", 12, 20, 29, 1));
    EXPECT_EQ(Prices("ALLIANZ"), c.stored) << c.typed;
    EXPECT_EQ(Log(), c.log) << c.typed;
    // A passed-over price is shown on the line's row as 0.00.
    if (c.stored.empty()) {
      EXPECT_EQ(headless::RowUtf8(11), " Fehler: WPK : 840400 Allianz                   03.06.1991        0.00 DM");
    }
  }
}

// Esc at a line's question ("Eingabe abbrechen ? Ja") ends the whole run
// in three keys: the line is not stored, the prices read so far are kept
// or taken out again.
TEST_F(ImportTest, AnAbandonedQuestionStoresNothingAndEndsTheRun) {
  // Each case is a line that raises a question: a weekend date, an invalid date or an unreadable
  // price.
  struct Case {
    const char* question;  // the line that asks
    char deleteAnswer;
  } cases[] = {
      {"08.06.1991 840400   123.45\n", 'N'},  // a Saturday
      {"32.06.1991 840400   123.45\n", 'N'},  // no date
      {"04.06.1991 840400   12x.45\n", 'N'},  // no price
      {"08.06.1991 840400   123.45\n", 'J'},  // and the run's prices taken out
  };
  // The Allianz file starts with one old price each time, so the check below shows whether
  // anything was added or left.
  for (const auto& c : cases) {
    SetPrices("ALLIANZ", {{"19910531", 100, 'T'}});
    Listing(std::string(c.question) + "10.06.1991 840400   101.00\n");
    // Esc at the question, then J to confirm abandoning; the last key answers whether the prices
    // read so far are taken out.
    headless::Esc();
    headless::Key('J');             // Eingabe abbrechen ?
    headless::Key(c.deleteAnswer);  // Eingelesene Kurse löschen ?
    if (c.deleteAnswer == 'J') headless::Enter();  // the advice to reorganise
    ImportRun run;
    RunMany(run, MakeTestProfile(1, "TT/MM/JJJJ", 12, 20, 29, 1));
    // An empty script shows that exactly the queued keys were asked for; the second listing line,
    // 10.06, is never read.
    EXPECT_TRUE(headless::ScriptEmpty()) << c.question;
    EXPECT_EQ(Prices("ALLIANZ"), (std::vector<Rec>{{"19910531", 100, 'T'}})) << c.question;
    EXPECT_EQ(run.Counts.LineNumber, 1) << c.question;
    EXPECT_EQ(run.Counts.Taken, 0) << c.question;
  }
}

TEST_F(ImportTest, AbortTakesOutExactlyThisRunsPrices) {
  struct Case {
    std::string answers;
    bool deleted;
  } cases[] = {{"JJJ", true}, {"JN", false}};
  const std::vector<Rec> oldAllianz = {{"19910529", 100, 'T'}, {"19910531", 101, 'T'}};
  const std::vector<Rec> oldConti = {{"19910603", 7, 'T'}};
  for (const auto& c : cases) {
    SetPrices("ALLIANZ", oldAllianz);
    SetPrices("BAYER", {});
    SetPrices("CONTI", oldConti);
    Listing(
        "03.06.1991 840400   110.00\n"
        "03.06.1991 723610    50.00\n"
        "03.06.1991 543900     7.00\n"
        "04.06.1991 840400   111.00\n"
        "05.06.1991 840400   112.00\n");
    // Keys typed ahead make the run ask whether to stop after each line; N carries on.
    headless::Keys("NN");     // a key after lines 1 and 2: go on
    headless::Keys(c.answers);  // after line 3: abort
    if (c.deleted) headless::Enter();  // the "Reorganisation" advice
    ImportRun run;
    RunMany(run, MakeTestProfile(1, "TT/MM/JJJJ", 12, 20, 29, 1));
    // Either way the run ends with Stop set and every queued key used.
    EXPECT_TRUE(run.Stop);
    EXPECT_TRUE(headless::ScriptEmpty());
    if (c.deleted) {
      EXPECT_EQ(Prices("ALLIANZ"), oldAllianz);
      EXPECT_TRUE(Prices("BAYER").empty());
      // Taking the prices out also removes the run's log file, and each removed price is listed on
      // its own row.
      EXPECT_FALSE(std::filesystem::exists(Path("TempZov.~~~")));
      EXPECT_EQ(headless::RowUtf8(11), " Kurs löschen von WPK : 840400 Allianz                       110.00 DM");
      EXPECT_EQ(headless::RowUtf8(12), " Kurs löschen von WPK : 723610 Bayer                          50.00 DM");
    } else {
      // Without deleting, the run's 03.06 price stays, with the W and M means of 29.05 and 31.05
      // ((100+101)/2 = 100.5) written at 31.05.
      EXPECT_EQ(Prices("ALLIANZ"), (std::vector<Rec>{{"19910529", 100, 'T'},
                                                     {"19910531", 101, 'T'},
                                                     {"19910531", 100.5, 'W'},
                                                     {"19910531", 100.5, 'M'},
                                                     {"19910603", 110, 'T'}}));
      EXPECT_EQ(Prices("BAYER"), (std::vector<Rec>{{"19910603", 50, 'T'}}));
      EXPECT_EQ(Log(), "WWS");  // lines 4 and 5 are not read
    }
    // A file the run did not write keeps its record of the same date and price.
    EXPECT_EQ(Prices("CONTI"), oldConti);
    // KursMin/KursMax follow the prices that are left, in the list and in
    // the title file.
    Extremes("840400", 100, c.deleted ? 101 : 110);
  }
}

// The listing is merged into the existing prices in date order; a listed date that falls inside
// the span of the old file is dropped.
TEST_F(ImportTest, OneTitleMergesWithTheOldPrices) {
  SetPrices("ALLIANZ", {{"19910603", 100, 'T'}, {"19910604", 102, 'T'}, {"19910604", 101, 'W'},
                        {"19910610", 104, 'T'}});
  Listing(
      "Kurshistorie Allianz\n"
      "28.05.1991   90.00\n"
      "29.05.1991   92.00\n"
      "\n"
      "04.06.1991  500.00\n"
      "11.06.1991  106.00\n"
      "01.07.1991  110.00\n");
  ImportRun run;
  BeginImportRun(run);
  run.Input.Profile = MakeTestProfile(1, "TT/MM/JJJJ", 0, 11, 19, 2);
  run.Input.Title = FindTitleByWPK("840400");
  run.Current.WpkText = "840400";
  ASSERT_EQ(OpenTextLines("kurse.txt", run.Text), 0);
  // ImportOneTitle returns true when the run ends without being abandoned.
  EXPECT_TRUE(ImportOneTitle(run));
  // W means the week's daily prices: 29.05 gives (90+92)/2 = 91 and 11.06 gives (104+106)/2 = 105;
  // June's M is (100+102+104+106)/4 = 103, written once 01.07 opens July; the listed 04.06 at 500
  // is gone.
  EXPECT_EQ(Prices("ALLIANZ"), (std::vector<Rec>{{"19910528", 90, 'T'},
                                                 {"19910529", 92, 'T'},
                                                 {"19910529", 91, 'W'},
                                                 {"19910529", 91, 'M'},
                                                 {"19910603", 100, 'T'},
                                                 {"19910604", 102, 'T'},
                                                 {"19910604", 101, 'W'},
                                                 {"19910610", 104, 'T'},
                                                 {"19910611", 106, 'T'},
                                                 {"19910611", 105, 'W'},
                                                 {"19910611", 103, 'M'},
                                                 {"19910701", 110, 'T'}}));
  // A completed one-title run leaves no log file behind.
  EXPECT_FALSE(std::filesystem::exists(Path("TempZov.~~~")));
  EXPECT_EQ(headless::RowUtf8(13), " Übernommen  : 840400 Allianz                   03.06.1991  100.00 DM");
}

// Abort plus delete in the one-title way restores the old file, and the extremes stay at its
// single price.
TEST_F(ImportTest, OneTitleAbortedAndDeletedLeavesTheOldFile) {
  const std::vector<Rec> old = {{"19910603", 100, 'T'}};
  SetPrices("ALLIANZ", old);
  Listing("04.06.1991  101.00\n05.06.1991  102.00\n");
  // The same J keys as the abort-and-delete case above; here no Return follows.
  headless::Keys("JJJ");
  ImportRun run;
  BeginImportRun(run);
  run.Input.Profile = MakeTestProfile(1, "TT/MM/JJJJ", 0, 11, 19, 1);
  run.Input.Title = FindTitleByWPK("840400");
  run.Current.WpkText = "840400";
  ASSERT_EQ(OpenTextLines("kurse.txt", run.Text), 0);
  // An abandoned run reports false.
  EXPECT_FALSE(ImportOneTitle(run));
  EXPECT_EQ(Prices("ALLIANZ"), old);
  EXPECT_FALSE(std::filesystem::exists(Path("TempZov.~~~")));
  Extremes("840400", 100, 100);
}

// Each line's fate is shown in order, old records carried over included, and the counts cover only
// listed lines.
TEST_F(ImportTest, OneTitleShowsTheFateOfEveryLineAndTheCounts) {
  SetPrices("ALLIANZ", {{"19910603", 100, 'T'}, {"19910610", 104, 'T'}});
  Listing(
      "32.05.1991   93.00\n"  // no date: passed over with Return
      "29.05.1991   92.00\n"
      "04.06.1991  500.00\n"  // inside the old prices: dropped
      "11.06.1991   61,20\n");
  headless::Enter();  // pass over line 1
  headless::Enter();  // the "Datumfehler" message
  ImportRun run;
  BeginImportRun(run);
  run.Input.Profile = MakeTestProfile(1, "TT/MM/JJJJ", 0, 11, 19, 1);
  run.Input.Title = FindTitleByWPK("840400");
  run.Current.WpkText = "840400";
  ASSERT_EQ(OpenTextLines("kurse.txt", run.Text), 0);
  EXPECT_TRUE(ImportOneTitle(run));
  EXPECT_TRUE(headless::ScriptEmpty());
  // The old 03.06 gets a W of 100 because the listed 04.06 is dropped; without a July date no M is
  // written for June.
  EXPECT_EQ(Prices("ALLIANZ"), (std::vector<Rec>{{"19910529", 92, 'T'},
                                                 {"19910529", 92, 'W'},
                                                 {"19910529", 92, 'M'},
                                                 {"19910603", 100, 'T'},
                                                 {"19910603", 100, 'W'},
                                                 {"19910610", 104, 'T'},
                                                 {"19910611", 61.2, 'T'}}));
  EXPECT_EQ(headless::RowUtf8(11), " Fehler: WPK : 840400 Allianz                                  93.00 DM");
  EXPECT_EQ(headless::RowUtf8(12), "         WPK : 840400 Allianz                   29.05.1991     92.00 DM");
  EXPECT_EQ(headless::RowUtf8(13), " Übernommen  : 840400 Allianz                   03.06.1991  100.00 DM");
  EXPECT_EQ(headless::RowUtf8(14), " Übernommen  : 840400 Allianz                   10.06.1991  104.00 DM");
  // The dropped 04.06 line counts as passed over, together with the line with no date: 2.
  EXPECT_EQ(headless::RowUtf8(15), " Überlesen   : 840400 Allianz                   04.06.1991    500.00 DM");
  EXPECT_EQ(headless::RowUtf8(16), "         WPK : 840400 Allianz                   11.06.1991     61,20 DM");
  EXPECT_EQ(headless::RowUtf8(22), "  Eingelesen: 2   Überlesen: 2   WPK unbekannt: 0");
}

// (a price of 0 or less is asked for as well: no share costs nothing)
TEST_F(ImportTest, DecimalCommaIsTakenWhenThePriceHasNoPoint) {
  // A comma is the decimal mark when the price has no point, and also when a point comes first as
  // a thousands mark; malformed, negative, zero or tiny values are asked for.
  struct Case {
    const char* price;
    double stored;  // 0: asked for, and passed over with "0"
  } cases[] = {{"   61,20", 61.2}, {"    61.2", 61.2}, {"1.061,20", 1061.2}, {"1,061.20", 1061.2},
               {"  61,2,0", 0},    {"1.06,120", 0},    {"   -5,20", 0},    {"   0,00", 0}, {"   1e-50", 0}};
  for (const auto& c : cases) {
    SetPrices("ALLIANZ", {});
    Listing(std::string("03.06.1991 840400 ") + c.price + "\n");
    // The cases stored as 0 are answered with 0 to pass them over; the others must not ask at all.
    if (c.stored == 0) {
      headless::Keys("0");
      headless::Enter();
    }
    ImportRun run;
    // Price within columns 19 to 26, right after the WPK and its space.
    RunMany(run, MakeTestProfile(1, "TT/MM/JJJJ", 12, 19, 26, 1));
    EXPECT_TRUE(headless::ScriptEmpty()) << c.price;
    std::vector<Rec> expected;
    if (c.stored != 0) expected.emplace_back("19910603", c.stored, 'T');
    EXPECT_EQ(Prices("ALLIANZ"), expected) << c.price;
  }
}

// Columns are counted in characters after decoding, so CR line ends and UTF-8 umlauts must not
// shift where the WPK and price are cut.
TEST_F(ImportTest, DosAndUtf8ListingsAreReadByCharacters) {
  struct Case {
    const char* file;
    ImportProfile profile;
  } cases[] = {
      // A CR kept in the line would fall into the price columns.
      {"crlf.txt", MakeTestProfile(1, "TT/MM/JJJJ", 12, 18, 30, 3)},
      // With the umlauts counted as bytes the price columns would shift.
      {"utf8.txt", MakeTestProfile(1, "TT/MM/JJJJ", 12, 21, 27, 2)},
  };
  for (const auto& c : cases) {
    SetPrices("ALLIANZ", {});
    SetPrices("BAYER", {});
    // The fixture bytes are copied unchanged so their line ends and encoding reach the reader as
    // stored.
    auto bytes = ReadBytes(ImportFixture(c.file));
    WriteBytes(Path("kurse.txt"), bytes.data(), bytes.size());
    ImportRun run;
    RunMany(run, c.profile);
    EXPECT_EQ(Prices("ALLIANZ"), (std::vector<Rec>{{"19910603", 123.45, 'T'}})) << c.file;
    EXPECT_EQ(Prices("BAYER"), (std::vector<Rec>{{"19910603", 45.1, 'T'}})) << c.file;
  }
}

// 20000 pseudo-random bytes hold no digits, so no line names a title; the file must still be read
// line by line, with every line passed over.
TEST_F(ImportTest, BinaryFileIsPassedOverLineByLine) {
  std::string junk;
  unsigned seed = 12345;
  // A fixed seed keeps the junk the same on every run.
  for (int i = 0; i < 20000; ++i) {
    seed = seed * 1103515245u + 12345u;
    char c = static_cast<char>(seed >> 16);
    // Turning digits into letters also means no date or WPK can be cut from any line.
    if (c >= '0' && c <= '9') c = 'x';  // no digits: no line can name a title
    // A NUL would make the whole file count as no text, and Ctrl-Z would end it early.
    if (c == 0x1A || c == 0) c = 'y';    // no end mark, and no NUL: a text of junk
    junk += c;
  }
  Listing(junk);
  ImportRun run;
  RunMany(run, MakeTestProfile(1, "TT/MM/JJJJ", 12, 20, 29, 1));
  // More than 10 lines shows the line ends in the junk split it into many lines instead of one.
  EXPECT_GT(run.Counts.LineNumber, 10);
  // Exactly one S per line read, so not one line was stored.
  EXPECT_EQ(Log(), std::string(static_cast<std::size_t>(run.Counts.LineNumber), 'S'));
  EXPECT_TRUE(Prices("ALLIANZ").empty());
}

// Line ends may be CRLF, LF or a lone CR; a final line without an end still counts; a Ctrl-Z is an
// end mark only when nothing but line ends follows it.
TEST(TextLines, LinesAsTheyCome) {
  testing_support::TempFolder folder("zov_lines");
  std::string path = folder.path() + "/t.txt";
  std::string longLine(300, 'a');
  // The letters at 254 and 255 show that the line is kept whole past 255 characters.
  longLine[254] = 'b';
  longLine[255] = 'c';
  std::string umlauts;
  // 300 two-byte UTF-8 umlauts, which the reader turns into 300 single CP437 bytes 0x84.
  for (int i = 0; i < 300; ++i) umlauts += "\xC3\xA4";
  // A case with no Ctrl-Z inside its text keeps ctrlZLine at 0.
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
    int ctrlZLine = 0;  // the line that holds a Ctrl-Z inside the file
  } cases[] = {
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb", {"a", "b"}},
      {"a\rb\n\n", {"a", "b", ""}},
      {"", {}},
      {"\n", {""}},
      {"x\ny\r\n\x1A", {"x", "y"}},                     // DOS end-of-file mark
      {"x\ny\x1A\r\n\x1A\n", {"x", "y"}},               // followed by line ends only
      {"x\x1Ay\nz\n", {"x\x1Ay", "z"}, 1},               // inside: its line is refused
      {"x\n\x1A\nz\n", {"x", "\x1A", "z"}, 2},
      {"\xEF\xBB\xBFK\xC3\xBCrs\n", {"K\x81rs"}},          // signature dropped, UTF-8 converted
      {"K\x81rs \x84\n", {"K\x81rs \x84"}},                // CP437 bytes stay
      {"\xE2\x82\xAC 5\n", {"? 5"}},                       // no CP437 form
      {longLine + "\nz\n", {longLine, "z"}},                // whole, however long
      {umlauts + "\n", {std::string(300, '\x84')}},
  };
  for (const auto& c : cases) {
    WriteBytes(path, c.bytes.data(), c.bytes.size());
    TextLineReader r;
    ASSERT_EQ(OpenTextLines(path, r), 0);
    std::vector<std::string> got;
    std::string line;
    int ctrlZ = 0;
    while (!TextLinesAtEnd(r)) {
      ASSERT_EQ(ReadTextLine(r, line), 0);
      got.push_back(line);
      // LineNumber is the number of the line just returned, counting from 1.
      EXPECT_EQ(r.LineNumber, static_cast<int>(got.size()));
      if (r.Fault == LineFault::CtrlZ) ctrlZ = r.LineNumber;
    }
    EXPECT_EQ(got, c.lines) << c.bytes.substr(0, 20);
    EXPECT_EQ(ctrlZ, c.ctrlZLine) << c.bytes.substr(0, 20);
    // Reading past the end returns 100.
    EXPECT_EQ(ReadTextLine(r, line), 100);
  }
  // No text file: a NUL byte in the first block, or a line beyond 64 KiB.
  std::string binary = "03.06.2024;10,00\n" + std::string(1, '\0') + "\n";
  // kMaxTextLine + 1 characters in one line is one too many, so this file counts as no text
  // either.
  std::string endless = "03.06.2024;10,00\n" + std::string(kMaxTextLine + 1, 'x') + "\n";
  for (const std::string& bytes : {binary, endless}) {
    WriteBytes(path, bytes.data(), bytes.size());
    TextLineReader r;
    ASSERT_EQ(OpenTextLines(path, r), 0);
    std::string line;
    int rc = 0;
    while (rc == 0) rc = ReadTextLine(r, line);
    // The first line still reads, then the bad part ends the reading with kNotTextFile.
    EXPECT_EQ(rc, kNotTextFile);
    EXPECT_EQ(r.Error, kNotTextFile);
    EXPECT_TRUE(TextLinesAtEnd(r));
  }
}

// After one forward pass records where each line starts, ReadLinesReversed makes the reader hand
// out the lines last first, with their file line numbers.
TEST(TextLines, LinesReadLastFirstKeepTheirNumbers) {
  testing_support::TempFolder folder("zov_lines");
  std::string path = folder.path() + "/t.txt";
  std::string text = "Kopf\r\n";
  // The dash count i % 97 makes line lengths vary, so a wrong start offset would show up as a
  // wrong line.
  for (int i = 1; i <= 3000; ++i) text += "Zeile " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 97), '-') + "\r\n";
  text += "\x1A";
  WriteBytes(path, text.data(), text.size());
  TextLineReader r;
  ASSERT_EQ(OpenTextLines(path, r), 0);
  std::string line;
  ASSERT_EQ(ReadTextLine(r, line), 0);
  std::vector<std::int64_t> starts;
  std::int64_t end = 0;
  while (!TextLinesAtEnd(r)) {
    // Starts and the end offset are taken after each read, for the lines after the header.
    ASSERT_EQ(ReadTextLine(r, line), 0);
    starts.push_back(r.LineStartAt);
    end = r.LineEndAt;
  }
  // Rewinding first makes the header come out again in file order before the reversed part begins.
  ASSERT_EQ(RewindTextLines(r), 0);
  ASSERT_EQ(ReadTextLine(r, line), 0);
  EXPECT_EQ(line, "Kopf");
  ReadLinesReversed(r, starts, end, 2);
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 3000; i >= 1; --i) {
      ASSERT_FALSE(TextLinesAtEnd(r));
      ASSERT_EQ(ReadTextLine(r, line), 0);
      ASSERT_EQ(line, "Zeile " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 97), '-'));
      // The number comes from the line's place in the file, not from the order in which it is
      // read.
      ASSERT_EQ(r.LineNumber, i + 1);
    }
    EXPECT_TRUE(TextLinesAtEnd(r));
    // Again from the start: the head in file order, then last first.
    ASSERT_EQ(RewindTextLines(r), 0);
    ASSERT_EQ(ReadTextLine(r, line), 0);
    EXPECT_EQ(line, "Kopf");
  }
}

TEST_F(ImportTest, DialogImportsADelimitedListingOfManyTitles) {
  // The trailing spaces fill the stored provider name, which the typed "bank" picks below.
  ImportProfile p = MakeTestProfile(1, "TT/MM/JJJJ", 2, 3, 3, 2);
  p.ProviderName.Set("Bank                     ");
  ASSERT_NO_FATAL_FAILURE(testing_support::StoreDelimitedProfile(p));
  SetPrices("ALLIANZ", {{"19910531", 100, 'T'}});
  Listing(
      "Datum;WPK;Schluss\n"
      "03.06.1991;840400;\"1.061,20\"\n"
      "3.6.1991;723610;45,1\n"
      "04.06.1991;111111;9,99\n");
  // The dialog asks for the provider, then the file; each answer ends with Return.
  headless::Keys("bank");
  headless::Enter();
  headless::Keys("kurse.txt");
  headless::Enter();
  // A key typed ahead asks "BTX/ASCII-Einlesen abbrechen ?" after a line: no.
  headless::Keys("NNN");
  headless::Enter();    // the counts
  headless::Keys("N");  // Noch eine Datei einlesen ?
  ImportPrices();
  EXPECT_TRUE(headless::ScriptEmpty());
  // The quoted "1.061,20" is read as 1061.2, the unpadded 3.6.1991 is accepted as a field, and
  // 111111 names no title, so nothing of it is stored.
  EXPECT_EQ(Prices("ALLIANZ"), (std::vector<Rec>{{"19910531", 100, 'T'},
                                                 {"19910531", 100, 'W'},
                                                 {"19910531", 100, 'M'},
                                                 {"19910603", 1061.2, 'T'}}));
  EXPECT_EQ(Prices("BAYER"), (std::vector<Rec>{{"19910603", 45.1, 'T'}}));
}

// The dialog looks at the whole file first, as the command does: a newest
// first file of one title goes in oldest first, a file that is no text
// stores nothing and says so in a box.
TEST_F(ImportTest, DialogReadsTheWholeFileBeforeItStores) {
  // Date in field 1 and price in field 2; no WPK field, so the title is typed in the dialog.
  ImportProfile p = MakeTestProfile(1, "TT/MM/JJJJ", 0, 2, 2, 2);
  p.ProviderName.Set("Historie                 ");
  ASSERT_NO_FATAL_FAILURE(testing_support::StoreDelimitedProfile(p));
  struct Case {
    std::string text;
    std::vector<Rec> stored;
    const char* box;  // a part of the last box
  } cases[] = {
      {"Datum;Schluss\n05.06.1991;1.061,20\n04.06.1991;1.050,00\n03.06.1991;1.040,50\n",
       {{"19910603", 1040.5, 'T'}, {"19910604", 1050, 'T'}, {"19910605", 1061.2, 'T'}}, "Eingelesen    :        3"},
      {"Datum;Schluss\n05.06.1991;1.061,20\n" + std::string(1, '\0'), {}, "Die Datei ist keine Textdatei:"},
  };
  for (const auto& c : cases) {
    SetPrices("ALLIANZ", {});
    Listing(c.text);
    headless::Keys("historie");
    headless::Enter();
    headless::Keys("kurse.txt");
    headless::Enter();
    headless::Keys("840400");
    headless::Enter();
    // A key typed ahead asks "BTX/ASCII-Einlesen abbrechen ?" after a line: no.
    headless::Keys(std::string(c.stored.size(), 'N'));
    headless::Enter();    // the box
    headless::Keys("N");  // Noch eine Datei einlesen ?
    // The last box shown, as the key that closed it found it.
    const std::string box = testing_support::ScreensOfRun([] { ImportPrices(); });
    EXPECT_TRUE(headless::ScriptEmpty());
    EXPECT_NE(box.find(c.box), std::string::npos) << box;
    std::vector<Rec> daily;
    for (const Rec& r : Prices("ALLIANZ"))
      if (std::get<2>(r) == 'T') daily.push_back(r);
    EXPECT_EQ(daily, c.stored);
  }
}

}  // namespace
}  // namespace zov
