/*
 * Tests price entry against a headless console and a temporary data folder. EntryTest puts titles
 * into the title file, writes their .KRS price files and loads the title list. The tests then
 * queue keystrokes, run EnterPrices in modes 'E', 'A' or 'B', and check the stored records,
 * KursMin/KursMax in both the list node and TITEL.DAT, screen rows and tones. Failures are
 * injected with SetFileFault on a numbered file step and cleared with ResetFileSteps. A test
 * expecting ScriptExhausted stops once its keys run out, so the screen can be inspected at that
 * point.
 */
#include "maintenance/price_entry.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "platform/machine/console.h"
#include "base/cp437.h"
#include "platform/files/file_faults.h"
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

// Average as the price files compute it: Float48 sum in file order, then
// divided by the count.
double Avg(std::initializer_list<double> prices) {
  // Each price is rounded to Float48 before it is added, so the sum matches what the file holds.
  // For example, Avg({100, 101}) is 201 / 2 = 100.5.
  double sum = 0.0;
  for (double p : prices) sum = Float48Add(sum, RoundToFloat48(p));
  return Float48Div(sum, static_cast<double>(prices.size()));
}

// Fixture shared by all tests: it owns the temporary data folder and starts and stops the headless
// console around each test.
class EntryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The console is started before the paths are set and the title file is opened. An ASSERT
    // failure here ends the test before its body runs.
    headless::Start({.mouse = false});
    testing_support::UseDataPaths(dir_.path() + "/", dir_.path() + "/");
    ASSERT_EQ(OpenTitleFile(), 0);
  }
  void TearDown() override {
    // The list is freed and CurrentTitle is cleared before the title file closes, so no node
    // pointer outlives the list it came from.
    FreeTitleList(Data().Titles);
    Data().CurrentTitle.Clear();
    CloseTitleFile();
    headless::Stop();
  }

  // A title with its price file; KursMin/KursMax follow the daily prices.
  void AddTitle(std::string_view name, std::string_view dos, const std::vector<PriceRecord>& recs,
                std::string_view exchange = "Frankfurt") {
    // Only daily records (Kurstyp 'T') move the extremes; week ('W') and month ('M') averages are
    // skipped. With no daily record, the extremes stay as MakeNewTitleRecord left them.
    TitleRecord t = MakeNewTitleRecord(Utf8ToCp437(name), dos);
    t.Boersenplatz.Set(Utf8ToCp437(exchange));
    for (const auto& r : recs) {
      if (r.Kurstyp != 'T') continue;
      if (r.Kurs.ToDouble() < t.KursMin.ToDouble()) t.KursMin = r.Kurs;
      if (r.Kurs.ToDouble() > t.KursMax.ToDouble()) t.KursMax = r.Kurs;
    }
    // The title is appended to TITEL.DAT first, then its price file is written. LoadTitles must
    // run after every AddTitle for the list to hold the new titles.
    ASSERT_EQ(AppendTitle(t), 0);
    WritePrices(dos, recs);
  }
  void LoadTitles() { ASSERT_EQ(LoadTitleList(Data().Titles), 0); }

  static void WritePrices(std::string_view dos, const std::vector<PriceRecord>& recs) {
    PriceFile f;
    // CreateEmpty drops any earlier content. This lets the discard test rewrite "D" for each case,
    // and an empty vector still leaves an empty file.
    ASSERT_EQ(OpenPriceFile(dos, f, FileOpenMode::CreateEmpty), 0);
    for (const auto& r : recs) ASSERT_EQ(AppendPrice(f, r), 0);
  }
  static std::vector<PriceRecord> Prices(std::string_view dos) {
    std::vector<PriceRecord> out;
    PriceFile f;
    // A price file that cannot be opened gives an empty vector, the same as an empty file. The
    // ZETA test therefore checks that the file exists separately.
    if (OpenPriceFile(dos, f) != 0) return out;
    PriceRecord r;
    // Records are read by index until ReadPrice reports a nonzero result.
    for (std::int32_t i = 0; ReadPrice(f, i, r) == 0; ++i) out.push_back(r);
    return out;
  }
  std::string Bytes(std::string_view dos) const {
    // Raw bytes of the .KRS file, used to prove that a refused or discarded entry left the file
    // unchanged.
    return testing_support::ReadAll(dir_.path() + "/" + std::string(dos) + ".KRS");
  }
  static void ExpectPrices(std::string_view dos, const std::vector<PriceRecord>& expected) {
    // Both sides are compared as Describe text, so a failure prints readable records.
    EXPECT_EQ(Describe(Prices(dos)), Describe(expected)) << dos;
  }
  // The extremes in the list node and in TITEL.DAT.
  static void ExpectExtremes(std::string_view name, double lo, double hi) {
    // Both copies are checked because a store can update the node while the TITEL.DAT write fails,
    // or the reverse.
    TitleNode* t = FindTitleByName(Utf8ToCp437(name));
    ASSERT_NE(t, nullptr) << name;
    EXPECT_EQ(t->KursMin, F(lo)) << name << " KursMin " << t->KursMin.ToDouble();
    EXPECT_EQ(t->KursMax, F(hi)) << name << " KursMax " << t->KursMax.ToDouble();
    TitleRecord rec;
    ASSERT_EQ(ReadTitle(t->RecordNumber, rec), 0);
    EXPECT_EQ(rec.KursMin, F(lo)) << name << " TITEL.DAT KursMin";
    EXPECT_EQ(rec.KursMax, F(hi)) << name << " TITEL.DAT KursMax";
  }

  static int TonesOf(int hz) {
    int n = 0;
    // Counts the tones the headless backend recorded at this frequency. In these tests, 220 Hz
    // comes with ten-percent warnings in mode 'A' and 250 Hz with the list-end questions.
    for (const auto& t : headless::Tones()) n += t.hz == hz;
    return n;
  }

  testing_support::TempDataDir dir_;
};

// ---- Logic without dialog.

TEST_F(EntryTest, TenPercentBoundsAreInclusiveAndTheLowerOneIsADivision) {
  // The typed value goes through PriceText and PriceFromText, so it is rounded as the entry field
  // would round it. The upper bound is 100 × 1.1 = 110.00, inclusive. The lower bound is 100 / 1.1
  // = 90.909…, so 90.91 passes and 90.90 fails. With a previous price of 0, only 0 passes, and 50
  // to 0 fails.
  struct Case {
    double previous, typed;
    bool passes;
  } cases[] = {
      {100.0, 110.00, true}, {100.0, 110.01, false}, {100.0, 90.91, true},
      {100.0, 90.90, false}, {100.0, 100.0, true},   {0.0, 0.0, true},
      {0.0, 0.01, false},    {50.0, 0.0, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CheckTenPercent(F(c.previous), PriceFromText(PriceText(F(c.typed)))), c.passes)
        << c.previous << " -> " << c.typed;
}

TEST_F(EntryTest, PriceTextsReadAsTheFieldGivesThem) {
  // The field is ten characters wide. Surrounding spaces are ignored, an all-blank field reads as
  // 0, and a space inside the number (" 1 2.00") also reads as 0. PriceText right-aligns the price
  // with two decimals.
  EXPECT_EQ(PriceFromText("    110.01"), F(110.01));
  EXPECT_EQ(PriceFromText("  7.00    "), F(7.0));
  EXPECT_EQ(PriceFromText("          "), F(0.0));
  EXPECT_EQ(PriceFromText(" 1 2.00"), F(0.0));
  EXPECT_EQ(PriceText(F(12.5)), "     12.50");
}

TEST_F(EntryTest, DiscardCutsTheDateBackToTheDailyPriceBeforeIt) {
  // Daily prices of Thursday 27.06 and Friday 28.06.1991; the entry date in each case is
  // 01.07.1991.
  const std::vector<PriceRecord> history = {Rec("19910627", 100), Rec("19910628", 101)};
  std::vector<PriceRecord> withEntry = history;
  withEntry.insert(withEntry.end(), {Rec("19910628", 100.5, 'W'), Rec("19910628", 100.5, 'M'),
                                     Rec("19910701", 102)});
  std::vector<PriceRecord> blankLast = history;
  blankLast.push_back(Rec("        ", 5));
  // Discarding 01.07 cuts the file back to just after the last daily price before it, so the 28.06
  // W and M averages go as well. The only record gives an empty file, and a file without the date
  // is untouched. A record with a blank date goes only when blankToo is set.
  struct Case {
    const char* what;
    std::vector<PriceRecord> before;
    bool blankToo;
    std::vector<PriceRecord> after;
  } cases[] = {
      {"entry date after averages", withEntry, false, history},
      {"only record", {Rec("19910701", 50)}, false, {}},
      {"other date", history, false, history},
      {"blank date in mode A", blankLast, true, history},
      {"blank date otherwise", blankLast, false, blankLast},
  };
  for (const auto& c : cases) {
    WritePrices("D", c.before);
    PriceFile f;
    ASSERT_EQ(OpenPriceFile("D", f), 0);
    bool removed = false;
    EXPECT_EQ(DiscardDateFromFile(f, "19910701", c.blankToo, removed), 0) << c.what;
    // The removed flag must be set exactly when the file shrank.
    EXPECT_EQ(removed, c.before.size() != c.after.size()) << c.what;
    // The file is closed before it is read back through a separate open.
    ClosePriceFile(f);
    EXPECT_EQ(Describe(Prices("D")), Describe(c.after)) << c.what;
  }
}

TEST_F(EntryTest, StoringARowNeverReachedWritesNothingAndClosesTheFile) {
  AddTitle("Alpha", "ALPHA", {Rec("19910627", 100)});
  LoadTitles();
  EntrySlots slots;
  // The row is loaded inside the table window, then the full screen is restored for the later
  // checks.
  Window(3, 8, 77, 19);
  LoadEntryRow(slots[1], 2, Data().Titles.Head);
  Window(1, 1, 80, 25);
  // Previous holds the last stored price. The file is left open for the later store.
  EXPECT_EQ(Describe(slots[1].Previous), Describe(Rec("19910627", 100)));
  EXPECT_TRUE(slots[1].File.IsOpen());
  // Slot 1 has no New price, so the store writes nothing and still closes the file.
  EXPECT_EQ(StoreEntryRow(slots, 13), 0);  // row 13 uses slot 1
  EXPECT_FALSE(slots[1].File.IsOpen());
  ExpectPrices("ALPHA", {Rec("19910627", 100)});
  // Window columns 2, 29 and 41 of table line 2.
  EXPECT_EQ(headless::RowUtf8(9), "   Alpha                      27.06.1991      100.00");
}

TEST_F(EntryTest, DiscardingRestoresTheExtremesTheDiscardedPriceHadSet) {
  AddTitle("Alpha", "ALPHA", {Rec("19910627", 100), Rec("19910628", 101)});
  AddTitle("Beta", "BETA", {Rec("19910627", 90)});
  LoadTitles();
  {
    PriceFile f;
    ASSERT_EQ(OpenPriceFile("ALPHA", f), 0);
    // The Entry variant raises KursMax to 150 before the discard.
    ASSERT_EQ(AppendDailyPrice(f, *Data().Titles.Head, Rec("19910701", 150), AppendVariant::Entry), 0);
  }
  ExpectExtremes("Alpha", 100, 150);
  // Once 150 is removed, KursMax is recomputed from the remaining daily prices: max(100, 101) =
  // 101. Beta, without the date, keeps 90 to 90.
  DiscardEntryDate("01.07.1991", EntrySet{'A', ""});
  ExpectPrices("ALPHA", {Rec("19910627", 100), Rec("19910628", 101)});
  ExpectExtremes("Alpha", 100, 101);
  ExpectPrices("BETA", {Rec("19910627", 90)});
  ExpectExtremes("Beta", 90, 90);
}

TEST_F(EntryTest, DiscardingThatCannotBeWrittenIsReported) {
  AddTitle("Alpha", "ALPHA", {Rec("19910627", 100), Rec("19910628", 101)});
  LoadTitles();
  {
    PriceFile f;
    ASSERT_EQ(OpenPriceFile("ALPHA", f), 0);
    ASSERT_EQ(AppendDailyPrice(f, *Data().Titles.Head, Rec("19910701", 150), AppendVariant::Entry), 0);
  }
  // Captured once. Case 1 leaves the file unchanged, so case 2 starts from the same bytes.
  const std::string prices = Bytes("ALPHA");
  struct Case {
    // A fault at step 1 stops the cut, so ALPHA.KRS is named and the file is intact. A fault at
    // step 2 comes after the cut, so TITEL.DAT is named and the file has changed.
    long failingStep;  // 1 cuts the price file, 2 writes the title's extremes
    const char* shown;
    bool cut;
  } cases[] = {{1, "             ALPHA.KRS", false}, {2, "             TITEL.DAT", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failingStep);
    // A fresh start for each case clears the screen and the key script. The error message then
    // waits for a key that is never scripted, which raises ScriptExhausted.
    headless::Start({.mouse = false});
    SetFileFault(FileFault::IoError, c.failingStep);
    EXPECT_THROW(DiscardEntryDate("01.07.1991", EntrySet{'A', ""}), headless::ScriptExhausted);
    // Cleared at once, so later file access in the checks and in TearDown does not fail.
    ResetFileSteps();
    EXPECT_TRUE(headless::ScreenContains("Schreibfehler beim Zugriff auf die Datei")) << headless::ScreenUtf8();
    EXPECT_TRUE(headless::ScreenContains(c.shown)) << headless::ScreenUtf8();
    EXPECT_EQ(Bytes("ALPHA") != prices, c.cut);
  }
}

// A row that cannot be stored names the file that failed: the price file,
// or TITEL.DAT when the price went in but the title's new extremes did not.
TEST_F(EntryTest, StoringThatCannotBeWrittenNamesTheFileThatFailed) {
  struct Case {
    const char* what;
    long failingStep;     // 0: none
    bool titleGone;       // the title's record is no longer in TITEL.DAT
    const char* shown;
    std::vector<PriceRecord> after;
  } cases[] = {
      {"the price file is full", 1, false, "             ALPHA.KRS", {Rec("19910627", 100)}},
      {"the extremes cannot be written", 2, false, "             TITEL.DAT",
       {Rec("19910627", 100), Rec("19910628", 150)}},
      {"the title is gone", 0, true, "             ALPHA.KRS", {Rec("19910627", 100)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both files are deleted and rebuilt, so each case starts with Alpha holding only its 27.06
    // price.
    std::filesystem::remove(dir_.path() + "/TITEL.DAT");
    std::filesystem::remove(dir_.path() + "/ALPHA.KRS");
    ASSERT_EQ(OpenTitleFile(), 0);
    AddTitle("Alpha", "ALPHA", {Rec("19910627", 100)});
    LoadTitles();
    headless::Start({.mouse = false});
    EntrySlots slots;
    Window(3, 8, 77, 19);
    LoadEntryRow(slots[1], 2, Data().Titles.Head);
    Window(1, 1, 80, 25);
    // 150 is the New price for 28.06. It is written only when the price file step succeeds.
    slots[1].New = Rec("19910628", 150);
    // With RecordNumber -1, the store fails before any price is appended, and the message names
    // ALPHA.KRS.
    if (c.titleGone) Data().Titles.Head->RecordNumber = -1;
    if (c.failingStep > 0) SetFileFault(FileFault::IoError, c.failingStep);
    EXPECT_THROW((void)StoreEntryRow(slots, 13), headless::ScriptExhausted);
    ResetFileSteps();
    EXPECT_TRUE(headless::ScreenContains("Schreibfehler beim Zugriff auf die Datei")) << headless::ScreenUtf8();
    EXPECT_TRUE(headless::ScreenContains(c.shown)) << headless::ScreenUtf8();
    ExpectPrices("ALPHA", c.after);
    // Freed so that the next case's LoadTitles builds a fresh list.
    FreeTitleList(Data().Titles);
  }
}

// ---- Mode 'E'.

class SingleEntryTest : public EntryTest {
 protected:
  void SetUp() override {
    EntryTest::SetUp();
    // Mode 'E' enters one title and one date per pass. The title is chosen by name, and the loop
    // ends when "j" answers the closing question.
    Data().Config.EntryMode = 'E';
    AddTitle("Alpha", "ALPHA", history_);
    AddTitle("Beta", "BETA", {Rec("19910627", 10)});
    LoadTitles();
  }
  // 31.05 closes May with W and M averages, and Friday 21.06 closes its week with a W average. The
  // last daily price is Thursday 27.06.1991.
  const std::vector<PriceRecord> history_ = {
      Rec("19910531", 95),  Rec("19910531", 95, 'W'), Rec("19910531", 95, 'M'),
      Rec("19910621", 99),  Rec("19910621", 99, 'W'), Rec("19910624", 100),
      Rec("19910625", 101), Rec("19910626", 102),     Rec("19910627", 103),
  };
};

TEST_F(SingleEntryTest, PricesAcrossWeekAndMonthEndBringTheirAverages) {
  using namespace headless;
  // Friday 28.06.: a Saturday, an impossible date and a date before the
  // last one are refused first; the date offered is then taken as typed.
  Keys("Alpha");
  // "Alpha" is typed and Return picks the title. Each bad date is followed by Return to dismiss
  // its message.
  Enter();
  for (const char* bad : {"29061991", "31021991", "26061991"}) {
    Keys(bad);
    Enter();
    Enter();  // the message
  }
  Keys("28061991");
  Enter();
  Keys("104");
  Enter();
  Enter();      // "Kurseingabe korrekt ?" Ja
  // "n" keeps the loop going. On the next pass, the two Returns accept the offered title (Alpha)
  // and the next workday, Monday 01.07.
  Keys("n");    // go on
  // Monday 01.07.: the offered title and date.
  Enter();
  Enter();
  Keys("105");
  Enter();
  Keys("j");
  Keys("n");
  // The same date again replaces the price; a jump of more than ten
  // percent passes without a warning.
  Enter();
  Keys("01071991");
  Enter();
  Keys("150");
  Enter();
  Keys("j");
  // The first "j" confirms the price and the second ends entry. EnterPrices then consumes the
  // whole queued script.
  Keys("j");
  EnterPrices();
  EXPECT_TRUE(ScriptEmpty());

  std::vector<PriceRecord> expected = history_;
  // Friday 28.06 closes a week and the month. The W average covers daily prices 24.06–28.06
  // (100–104). The M average covers June's 21.06 and 24.06–28.06 (99–104). 01.07 has only 150,
  // because it replaced 105 and no averages are due for it.
  expected.insert(expected.end(), {Rec("19910628", 104), Rec("19910628", Avg({100, 101, 102, 103, 104}), 'W'),
                                   Rec("19910628", Avg({99, 100, 101, 102, 103, 104}), 'M'),
                                   Rec("19910701", 150)});
  ExpectPrices("ALPHA", expected);
  // 105 was replaced, so the extremes run from 95 (31.05) to 150.
  ExpectExtremes("Alpha", 95, 150);
  ExpectPrices("BETA", {Rec("19910627", 10)});
  EXPECT_EQ(Data().CurrentTitle.Node, FindTitleByName("Alpha"));
  // The jump from 104 to 150 brings no 220 Hz tone in mode 'E'.
  EXPECT_EQ(TonesOf(220), 0);
}

TEST_F(SingleEntryTest, RefusedDatesExplainThemselves) {
  struct Case {
    const char* typed;
    const char* shown;
  } cases[] = {
      {"29061991", "Angegebenes Datum war ein Samstag"},
      {"30061991", "oder ein Sonntag !"},
      {"31021991", "Ungültiges Datum eingegeben !"},
      {"26061991", " Erfassungsdatum ! Neuerfassung nicht möglich !"},
  };
  const std::string before = Bytes("ALPHA");
  for (const auto& c : cases) {
    // Each case restarts the console and clears CurrentTitle, so the title is asked by name again.
    // The refusal message stays on screen once the keys run out.
    headless::Start({.mouse = false});
    Data().CurrentTitle.Clear();
    headless::Keys("Alpha");
    headless::Enter();
    headless::Keys(c.typed);
    headless::Enter();
    EXPECT_THROW(EnterPrices(), headless::ScriptExhausted) << c.typed;
    EXPECT_TRUE(headless::ScreenContains(c.shown)) << c.typed << "\n" << headless::ScreenUtf8();
    // A refused date writes nothing to the price file.
    EXPECT_EQ(Bytes("ALPHA"), before);
  }
  // The last stored date itself is accepted: the price is asked next.
  headless::Start({.mouse = false});
  headless::Keys("Alpha");
  headless::Enter();
  headless::Keys("27061991");
  headless::Enter();
  EXPECT_THROW(EnterPrices(), headless::ScriptExhausted);
  // 27.06.1991 equals the last stored date and is accepted. The price prompt on row 10 shows it as
  // the new date.
  EXPECT_NE(headless::RowUtf8(10).find(" neues Kursdatum   : 27.06.1991 "), std::string::npos);
  EXPECT_FALSE(headless::ScreenContains("Datum ist kleiner"));
}

TEST_F(SingleEntryTest, APriceThatIsNotAboveZeroIsRefused) {
  using namespace headless;
  const std::string before = Bytes("BETA");
  Keys("Beta");
  Enter();
  // Return accepts the offered 28.06.1991, the next workday after Beta's 27.06.
  Enter();  // 28.06.1991
  Keys("0");
  Enter();
  EXPECT_THROW(EnterPrices(), ScriptExhausted);
  EXPECT_TRUE(ScreenContains("Ungültiger Kurswert eingegeben !")) << ScreenUtf8();
  EXPECT_EQ(Bytes("BETA"), before);

  Keys("Beta");
  Enter();
  Enter();
  // "abc" is refused like "0". After Return dismisses the message, the price is asked again in the
  // same pass, and 11 is stored.
  Keys("abc");
  Enter();
  Enter();  // the message: the price is asked again
  Keys("11");
  Enter();
  Enter();  // "Kurseingabe korrekt ?" Ja
  Keys("j");
  EnterPrices();
  EXPECT_TRUE(ScriptEmpty());
  ExpectPrices("BETA", {Rec("19910627", 10), Rec("19910628", 11)});
}

TEST_F(SingleEntryTest, APriceFileThatCannotBeCreatedIsReported) {
  // Gamma has a title record but no price file. Its file must be created on entry, and step 1 of
  // that is made to fail with a full disk.
  TitleRecord gamma = MakeNewTitleRecord("Gamma", "GAMMA");
  ASSERT_EQ(AppendTitle(gamma), 0);
  LoadTitles();
  SetFileFault(FileFault::DiskFull, 1);
  headless::Keys("Gamma");
  headless::Enter();
  EXPECT_THROW(EnterPrices(), headless::ScriptExhausted);
  ResetFileSteps();
  EXPECT_TRUE(headless::ScreenContains("Kursdatei nicht zu öffnen oder zu lesen:")) << headless::ScreenUtf8();
  EXPECT_TRUE(headless::ScreenContains("GAMMA.KRS")) << headless::ScreenUtf8();
  // The last-date line is never shown, and no partial GAMMA.KRS is left behind.
  EXPECT_FALSE(headless::ScreenContains("letztes Kursdatum")) << headless::ScreenUtf8();
  EXPECT_FALSE(std::filesystem::exists(dir_.path() + "/GAMMA.KRS"));
}

// ---- Mode 'A' with fifteen titles.

class TableEntryTest : public EntryTest {
 protected:
  static std::string Name(int i) {
    char b[16];
    // Two-digit numbers give names "Titel 01" … "Titel 15" and file names "T01" … "T15". Both fit
    // in the 16-byte buffers.
    std::snprintf(b, sizeof b, "Titel %02d", i);
    return b;
  }
  static std::string Dos(int i) {
    char b[16];
    std::snprintf(b, sizeof b, "T%02d", i);
    return b;
  }
  void Down(int n) {
    for (int i = 0; i < n; ++i) headless::Extended(scan::kDown);
  }
  void Up(int n) {
    for (int i = 0; i < n; ++i) headless::Extended(scan::kUp);
  }
};

class GlobalEntryTest : public TableEntryTest {
 protected:
  void SetUp() override {
    TableEntryTest::SetUp();
    Data().Config.EntryMode = 'A';
    // Fifteen titles, three more than the table shows, so moving past row 12 scrolls.
    for (int i = 1; i <= 15; ++i) AddTitle(Name(i), Dos(i), {Rec("19910627", Previous(i))});
    LoadTitles();
  }
  // Titles 1–4 start at 100 for the ten-percent cases. The rest start at 100 + i, so title 15 has
  // 115.
  static double Previous(int i) { return i <= 4 ? 100.0 : 100.0 + i; }
  void ExpectStored(int i, bool stored) {
    std::vector<PriceRecord> expected = {Rec("19910627", Previous(i))};
    // Titles 1–4 hold the typed prices. Every other title stores the previous price offered in its
    // field.
    if (stored) expected.push_back(Rec("19910628", i == 1 ? 110.01 : i == 2 ? 90.90 : i == 3 ? 110.0 : i == 4 ? 90.91 : Previous(i)));
    ExpectPrices(Dos(i), expected);
  }
  // The date offered (Friday after the first title's Thursday), then the
  // four rows around the ten-percent bounds and Return down to row 12.
  void TypeFirstPage() {
    using namespace headless;
    Enter();
    // 110.01 is above 110.00 and 90.90 is below 90.909…, so each brings a warning dismissed with
    // Return. 110 and 90.91 pass without one.
    Keys("110.01");
    Enter();
    Enter();  // warning
    Keys("90.90");
    Enter();
    Enter();  // warning
    Keys("110");
    Enter();
    Keys("90.91");
    Enter();
    // Return on rows 5–11 accepts each offered price, leaving the cursor on row 12.
    for (int row = 5; row <= 11; ++row) Enter();
  }
};

TEST_F(GlobalEntryTest, ScrollingDownStoresTheRowLeavingTheTopAtOnce) {
  TypeFirstPage();
  headless::Enter();  // on row 12: Titel 13 scrolls in, Titel 01 leaves
  EXPECT_THROW(EnterPrices(), headless::ScriptExhausted);
  ExpectStored(1, true);
  for (int i = 2; i <= 15; ++i) ExpectStored(i, false);
  // Titel 01 alone was written, with extremes 100 to 110.01. Titel 02's 90.90 is still only in its
  // row, so its extremes stay 100 to 100.
  ExpectExtremes(Name(1), 100, 110.01);
  ExpectExtremes(Name(2), 100, 100);
  EXPECT_EQ(TonesOf(220), 2);  // 110.01 and 90.90 only
  // The prices typed stay in their rows' fields (screen columns 62-71).
  EXPECT_EQ(headless::Row(8).substr(61, 10), "     90.90");
  EXPECT_EQ(headless::Row(9).substr(61, 10), "    110.00");
  EXPECT_EQ(headless::Row(10).substr(61, 10), "     90.91");
  EXPECT_EQ(headless::Row(11).substr(61, 10), "    105.00");
  EXPECT_EQ(headless::RowUtf8(8).rfind("\u2551  Titel 02 ", 0), 0u) << headless::RowUtf8(8);
  EXPECT_EQ(headless::RowUtf8(19).rfind("\u2551  Titel 13 ", 0), 0u) << headless::RowUtf8(19);
}

TEST_F(GlobalEntryTest, ScrollingBackUpStoresTheBottomRow) {
  TypeFirstPage();
  headless::Enter();  // Titel 13 in, 01 stored
  headless::Enter();  // Titel 14 in, 02 stored
  headless::Enter();  // Titel 15 in, 03 stored
  Up(11);             // to the top row (Titel 04)
  // Moving up from the top row scrolls Titel 15 out of the bottom, and it is stored as it leaves.
  Up(1);              // Titel 03 comes back, Titel 15 leaves and is stored
  EXPECT_THROW(EnterPrices(), headless::ScriptExhausted);
  for (int i = 1; i <= 3; ++i) ExpectStored(i, true);
  for (int i = 4; i <= 14; ++i) ExpectStored(i, false);
  ExpectStored(15, true);
  // The row that came back shows the price just stored as its last one.
  EXPECT_EQ(headless::RowUtf8(8),
            "\u2551  Titel 03                   28.06.1991      110.00             110.00       \u2551");
}

TEST_F(GlobalEntryTest, EveryRowPassedIsStoredAtTheEnd) {
  TypeFirstPage();
  headless::Enter();
  headless::Enter();
  headless::Enter();
  Up(12);
  // Esc in the field, "Eingabe abbrechen ?" Ja, " Kursdaten speichern ?" Ja.
  headless::Esc();
  headless::Keys("j");
  headless::Keys("j");
  headless::Keys("j");  // "Kurserfassung beenden ?"
  EnterPrices();
  EXPECT_TRUE(headless::ScriptEmpty());
  // Answering Ja to saving stores every row, including those never moved past.
  for (int i = 1; i <= 15; ++i) ExpectStored(i, true);
  // Titel 4's 90.91 lowers KursMin, and Titel 15 stores its offered 115.
  ExpectExtremes(Name(4), 90.91, 100);
  ExpectExtremes(Name(15), 115, 115);
  EXPECT_EQ(Data().CurrentTitle.Node, Data().Titles.Head);
}

TEST_F(GlobalEntryTest, TheEndsOfTheListAskBeforeStoring) {
  // Up on the first row: 250 Hz and "Dateianfang" (Nein preset keeps the
  // table); Down at the end of the list after scrolling: "Dateiende" (Ja).
  using namespace headless;
  Enter();
  // Up on the first row brings the 250 Hz tone and the "Dateianfang" question, and Return keeps
  // the preset Nein.
  Up(1);
  Enter();  // Nein
  // Down(11) reaches row 12, Down(3) scrolls through titles 13–15, and the last Down meets the end
  // of the list. The second 250 Hz tone comes with the "Dateiende" question, answered Ja.
  Down(11);
  Down(3);
  Down(1);
  Enter();  // Ja: store all
  Keys("j");
  EnterPrices();
  EXPECT_TRUE(ScriptEmpty());
  EXPECT_EQ(TonesOf(250), 2);
  for (int i = 1; i <= 15; ++i)
    ExpectPrices(Dos(i), {Rec("19910627", Previous(i)), Rec("19910628", Previous(i))});
}

TEST_F(TableEntryTest, OnlyPricesAboveZeroAreStored) {
  // Alpha and Gamma have a price, Beta none. Beta's row passed with Return
  // stores nothing; a typed text that is no price above 0 is refused and
  // the cell edited again.
  struct Case {
    const char* typed;  // into Alpha's cell first
  } cases[] = {{"abc"}, {"0"}, {" "}};
  for (const Case& c : cases) {
    // A fresh data folder for each case.
    FreeTitleList(Data().Titles);
    CloseTitleFile();
    testing_support::TempDataDir dir;
    Data().Config.TitlePath.Set(dir.path() + "/");
    Data().Config.PricePath.Set(dir.path() + "/");
    ASSERT_EQ(OpenTitleFile(), 0);
    Data().Config.EntryMode = 'A';
    AddTitle("Alpha", "ALPHA", {Rec("19910627", 100)});
    AddTitle("Beta", "BETA", {});
    AddTitle("Gamma", "GAMMA", {Rec("19910627", 50)});
    LoadTitles();
    TitleRecord betaBefore;
    // Beta's stored extremes are kept so that, at the end, nothing about Beta is shown to have
    // been written.
    ASSERT_EQ(ReadTitle(FindTitleByName("Beta")->RecordNumber, betaBefore), 0);

    using namespace headless;
    Enter();  // 28.06.1991
    Keys(c.typed);
    Enter();
    // The first run stops on the refusal, and the screen it shows must hold the message.
    std::string screen = ScreenWhenWaiting(EnterPrices);
    EXPECT_NE(screen.find("Ungültiger Kurswert eingegeben !"), std::string::npos) << c.typed << "\n" << screen;

    Enter();  // 28.06.1991
    Keys(c.typed);
    Enter();
    Enter();  // the message
    Keys("101");
    Enter();
    // Beta offers 0.00, and passing it with Return writes no record and leaves its extremes
    // unchanged.
    Enter();  // Beta: 0.00 as offered
    Enter();  // Gamma: its last price
    Enter();  // "Dateiende ! Alles speichern ?" Ja
    Keys("j");  // "Kurserfassung beenden ?"
    EnterPrices();
    EXPECT_TRUE(ScriptEmpty()) << c.typed;
    ExpectPrices("ALPHA", {Rec("19910627", 100), Rec("19910628", 101)});
    ExpectPrices("BETA", {});
    ExpectPrices("GAMMA", {Rec("19910627", 50), Rec("19910628", 50)});
    TitleRecord beta;
    ASSERT_EQ(ReadTitle(FindTitleByName("Beta")->RecordNumber, beta), 0);
    EXPECT_EQ(beta.KursMin, betaBefore.KursMin) << c.typed;
    EXPECT_EQ(beta.KursMax, betaBefore.KursMax) << c.typed;
    FreeTitleList(Data().Titles);
    CloseTitleFile();
  }
}

class DiscardTest : public TableEntryTest {
 protected:
  void SetUp() override {
    TableEntryTest::SetUp();
    Data().Config.EntryMode = 'A';
    // Every title has 27.06 at 100 and Friday 28.06 at 100 + i, so the Monday entry date 01.07
    // starts a new week and month.
    for (int i = 1; i <= 15; ++i)
      AddTitle(Name(i), Dos(i), {Rec("19910627", 100), Rec("19910628", 100 + i)});
    // Zeta holds only the entry date, so discarding empties its file.
    AddTitle("Zeta", "ZETA", {Rec("19910701", 50)});  // the entry date only
    LoadTitles();
  }
};

TEST_F(DiscardTest, DiscardingAfterScrollingLeavesNoRecordOfTheEntryDate) {
  std::vector<std::string> before;
  for (int i = 1; i <= 15; ++i) before.push_back(Bytes(Dos(i)));
  using namespace headless;
  Enter();  // Monday 01.07.1991 offered
  Keys("150");
  Enter();
  // 150 is above 101 × 1.1 = 111.1, which brings the warning.
  Enter();  // warning
  for (int row = 2; row <= 12; ++row) Enter();
  for (int i = 0; i < 3; ++i) Enter();  // Titel 01..04 stored with week and month averages
  Esc();
  Keys("j");   // Eingabe abbrechen
  Keys("n");   // Kursdaten speichern
  Enter();     // the warning about deleting
  Keys("j");   // wirklich verwerfen
  Keys("j");   // beenden
  EnterPrices();
  EXPECT_TRUE(ScriptEmpty());
  for (int i = 1; i <= 15; ++i) {
    // Discarding removes the 01.07 prices and the 28.06 averages that storing the scrolled rows
    // had written, so each file returns to its exact earlier bytes.
    EXPECT_EQ(Bytes(Dos(i)), before[static_cast<std::size_t>(i - 1)]) << Dos(i);
    ExpectExtremes(Name(i), 100, 100 + i);
  }
  EXPECT_TRUE(Prices("ZETA").empty());
  EXPECT_TRUE(std::filesystem::exists(dir_.path() + "/ZETA.KRS"));
  // Zeta's file stays but is empty, and its extremes go back to kNoKursMin and 0.
  ExpectExtremes("Zeta", kNoKursMin, 0);
}

TEST_F(DiscardTest, DiscardAfterScrollingReallyHadStoredTheScrolledRows) {
  using namespace headless;
  Enter();
  // Twelve Returns walk down the page, and the last one scrolls Titel 01 out, storing its offered
  // 101.
  for (int row = 1; row <= 12; ++row) Enter();
  EXPECT_THROW(EnterPrices(), ScriptExhausted);
  // The first price of the new week and month brings W and M averages dated 28.06, the last daily
  // price before it. Each is Avg({100, 101}) = 100.5, written ahead of the 01.07 record.
  ExpectPrices(Dos(1), {Rec("19910627", 100), Rec("19910628", 101), Rec("19910628", Avg({100, 101}), 'W'),
                        Rec("19910628", Avg({100, 101}), 'M'), Rec("19910701", 101)});
}

// ---- Mode 'B'.

TEST_F(TableEntryTest, ExchangeIsMatchedUpperCasedAndTakesInLongerNames) {
  // Mode 'B' enters every title on one exchange in a table. The typed exchange is matched without
  // regard to case.
  Data().Config.EntryMode = 'B';
  AddTitle("Adler", "ADLER", {Rec("19910627", 10)}, "Frankfurt");
  AddTitle("Bayer", "BAYER", {Rec("19910627", 20)}, "Frankfurt/M");
  AddTitle("Conti", "CONTI", {Rec("19910627", 30)}, "München");
  AddTitle("Degussa", "DEGUSSA", {Rec("19910627", 40)}, "frankfurt");
  AddTitle("Zeiss", "ZEISS", {Rec("19910627", 50)}, "Frankfurt/Oder");
  LoadTitles();
  using namespace headless;
  // No title has the exchange BERLIN, and FRANKFURT/ is only the start of
  // some: both are asked again.
  Keys("berlin");
  Enter();
  Enter();
  Keys("frankfurt/");
  Enter();
  Enter();
  // FRANKFURT takes Adler, Bayer ("Frankfurt/M"), Degussa ("frankfurt") and Zeiss
  // ("Frankfurt/Oder"). It leaves out Conti ("München").
  Keys("frankfurt");
  Enter();
  Enter();  // 28.06.1991
  // Adler and Bayer keep their offered prices, and Degussa gets 41.
  Enter();
  Enter();
  Keys("41");
  Enter();
  Enter();  // Zeiss, last row: "Dateiende ! Alles speichern ?" Ja
  Enter();
  Keys("j");
  EnterPrices();
  EXPECT_TRUE(ScriptEmpty());
  ExpectPrices("ADLER", {Rec("19910627", 10), Rec("19910628", 10)});
  ExpectPrices("BAYER", {Rec("19910627", 20), Rec("19910628", 20)});
  ExpectPrices("CONTI", {Rec("19910627", 30)});
  ExpectPrices("DEGUSSA", {Rec("19910627", 40), Rec("19910628", 41)});
  ExpectPrices("ZEISS", {Rec("19910627", 50), Rec("19910628", 50)});
  ExpectExtremes("Degussa", 40, 41);
  // Conti was not in the table, so its file and extremes are untouched.
  ExpectExtremes("Conti", 30, 30);
}

}  // namespace
}  // namespace zov
