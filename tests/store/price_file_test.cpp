/*
 * Tests the price file (16-byte records holding a date, a price and a kind letter) and
 * AppendDailyPrice, which is built on it. Positional reads and writes, a backward search for a
 * kind and CutAppendedPrice work on raw records. AppendDailyPrice stores 'T' day records and, when
 * a week or month has ended, first writes 'W' and 'M' average records. It also keeps the title's
 * KursMin and KursMax current both in the node and in TITEL.DAT. Each test starts from one title
 * and its freshly created, empty price file.
 */
#include <cstring>
#include <filesystem>

#include "base/cp437.h"
#include "store/data_set.h"
#include "store/dates.h"
#include "store_test_util.h"

namespace zov {
namespace {

using namespace testing_store;

// The title node belongs to Data().Titles, which TempDirTest::TearDown frees, so node_ stays valid
// only for the length of one test.
class PriceFileTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    ASSERT_EQ(OpenTitleFile(), 0);
    ASSERT_EQ(AppendTitle(MakeNewTitleRecord("Muster AG", "Muster_0")), 0);
    TitleRecord r;
    ASSERT_EQ(ReadTitle(0, r), 0);
    node_ = MakeTitleNode(r);
    ASSERT_NE(node_, nullptr);
    InsertTitleSorted(node_, Data().Titles);
    // CreateEmpty makes sure every test starts with zero price records in Muster_0.KRS.
    ASSERT_EQ(OpenPriceFile("Muster_0", file_, FileOpenMode::CreateEmpty), 0);
  }
  // Returns the numeric code of the Status so that tests can compare it with plain ints. Entry is
  // the default variant, and stored is filled only when a pointer is passed.
  int Add(const char* date, double price, AppendVariant v = AppendVariant::Entry,
          bool* stored = nullptr) {
    return AppendDailyPrice(file_, *node_, MakePriceRecord(date, F(price), 'T'), v, stored).code();
  }
  // The file as "date kind price" lines.
  std::vector<std::string> Dump() {
    std::vector<std::string> out;
    std::int32_t n = 0;
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value;
    // a failed read still shows up as a test failure.
    EXPECT_EQ(PriceRecordCount(file_, n), 0);
    for (std::int32_t i = 0; i < n; ++i) {
      PriceRecord r;
      EXPECT_EQ(ReadPrice(file_, i, r), 0);
      char buf[64];
      // For example, a day record of 100 on 10 June 1991 prints as "19910610 T 100.0000".
      std::snprintf(buf, sizeof buf, "%s %c %.4f", r.Datum.Str().c_str(), r.Kurstyp,
                    r.Kurs.ToDouble());
      out.push_back(buf);
    }
    return out;
  }
  TitleRecord StoredTitle() {
    TitleRecord r;
    EXPECT_EQ(ReadTitle(0, r), 0);
    return r;
  }
  TitleNode* node_ = nullptr;
  PriceFile file_;
};

using Lines = std::vector<std::string>;

// The fixture holds two raw 16-byte records. Copying them straight into PriceRecord shows that the
// struct has the file layout, and writing them back with AppendPrice must give the same 32 bytes.
TEST_F(PriceFileTest, FixtureBytesMapToTheFields) {
  auto bytes = ReadBytes(Fixture("price_records.bin"));
  ASSERT_EQ(bytes.size(), 32u);
  PriceRecord r[2];
  std::memcpy(r, bytes.data(), 32);
  EXPECT_EQ(r[0].Datum.View(), "19910614");
  EXPECT_EQ(r[0].Kurs, F(123.45));
  EXPECT_EQ(r[0].Kurstyp, 'T');
  EXPECT_EQ(r[1].Kurs.ToDouble(), 120.5);
  EXPECT_EQ(r[1].Kurstyp, 'W');
  ASSERT_EQ(AppendPrice(file_, r[0]), 0);
  ASSERT_EQ(AppendPrice(file_, r[1]), 0);
  EXPECT_EQ(ReadBytes(file_.OsPathName), bytes);
}

// With two records, only positions 0 and 1 are valid. WritePriceAt refuses position 2, the current
// count, so it can only overwrite and never grow the file.
TEST_F(PriceFileTest, PositionsOutsideTheFileGiveMinusTwo) {
  ASSERT_EQ(AppendPrice(file_, MakePriceRecord("19910610", F(1), 'T')), 0);
  ASSERT_EQ(AppendPrice(file_, MakePriceRecord("19910611", F(2), 'T')), 0);
  PriceRecord keep = MakePriceRecord("keep", F(9), 'X');
  PriceRecord r = keep;
  EXPECT_EQ(ReadPrice(file_, -1, r), -2);
  EXPECT_EQ(ReadPrice(file_, 2, r), -2);
  // A failed read leaves the caller's buffer byte for byte as it was.
  EXPECT_EQ(std::memcmp(&r, &keep, 16), 0);
  EXPECT_EQ(WritePriceAt(file_, 2, keep), -2);
  EXPECT_EQ(WritePriceAt(file_, -1, keep), -2);
  ASSERT_EQ(WritePriceAt(file_, 1, MakePriceRecord("19910611", F(3), 'T')), 0);
  EXPECT_EQ((Dump()), (Lines{"19910610 T 1.0000", "19910611 T 3.0000"}));
}

// Record i has price i, so the price that is read back shows which position was found. The last
// kinds are W at 5, M at 6 and T at 8. A start past the end, such as 100, still finds W at 5. When
// nothing matches going back from the start, the call returns -2 and sets pos to -1.
TEST_F(PriceFileTest, FindLastOfKindSearchesBackwards) {
  const char kinds[] = "TTWTTWMTT";
  for (int i = 0; kinds[i]; ++i)
    ASSERT_EQ(AppendPrice(file_, MakePriceRecord("19910610", F(i), kinds[i])), 0);
  struct { char kind; std::int32_t from; int rc; std::int32_t pos; } cases[] = {
      {'W', 8, 0, 5}, {'W', 100, 0, 5}, {'W', 4, 0, 2}, {'M', 8, 0, 6},
      {'M', 5, -2, -1}, {'W', 1, -2, -1},
  };
  // pos is both input and output: it is the start of the backward search and then the position of
  // the match.
  for (auto& c : cases) {
    std::int32_t pos = c.from;
    PriceRecord r;
    EXPECT_EQ(FindLastOfKind(file_, c.kind, pos, r), c.rc) << c.kind << c.from;
    EXPECT_EQ(pos, c.pos) << c.kind << c.from;
    if (c.rc == 0) {
      EXPECT_EQ(r.Kurs.ToDouble(), c.pos);
    }
  }
}

TEST_F(PriceFileTest, CutAppendedPriceTakesOutOnlyTheAppendsOwnRecords) {
  // Before the append: two days; the append wrote the averages of the
  // week and month that ended, then its daily record, then another day.
  const Lines whole = {"19910529 T 100.0000", "19910531 T 101.0000", "19910531 W 100.5000",
                       "19910531 M 100.5000", "19910603 T 110.0000", "19910604 T 111.0000"};
  // floor is the lowest position that may be removed, and left is how many of the six records must
  // remain. A cut truncates the file at the matching daily record, or at the averages written just
  // before it, and removes everything after it.
  struct Case {
    const char* what;
    std::int32_t floor;
    const char* date;
    double price;
    bool cut;
    std::size_t left;
  } cases[] = {
      {"with both averages before it", 2, "19910603", 110, true, 2},
      {"not below the floor", 3, "19910603", 110, true, 3},
      {"the last record alone", 2, "19910604", 111, true, 5},
      {"same date, other price", 2, "19910603", 110.01, false, 6},
      {"a record from before the append", 2, "19910531", 101, false, 6},
      {"nothing above the floor", 6, "19910604", 111, false, 6},
  };
  for (const Case& c : cases) {
    // Every case rebuilds the same six records, because a successful cut shortens the file.
    ASSERT_EQ(TruncatePriceFile(file_, 0), 0);
    for (const std::string& line : whole) {
      // Each line is laid out as "YYYYMMDD K price", so the kind is at index 9 and the price
      // starts at index 11.
      const char kind = line[9];
      const double price = std::stod(line.substr(11));
      ASSERT_EQ(AppendPrice(file_, MakePriceRecord(line.substr(0, 8), F(price), kind)), 0);
    }
    // Starting from the opposite of the expected value shows that the call really sets cut.
    bool cut = !c.cut;
    EXPECT_EQ(CutAppendedPrice(file_, c.floor, c.date, F(c.price), cut), 0) << c.what;
    EXPECT_EQ(cut, c.cut) << c.what;
    EXPECT_EQ(Dump(), Lines(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(c.left))) << c.what;
  }
}

// Each successful cut truncates at the record whose price equals target, so the count afterwards
// equals target. Each later target is searched for in the file already shortened by the cut before
// it.
TEST_F(PriceFileTest, CutAppendedPriceSearchesPastOneReadBlockFromTheEnd) {
  // 600 records of one date: the search reads backwards in blocks and
  // finds the one of the price, also in the first block.
  ASSERT_EQ(TruncatePriceFile(file_, 0), 0);
  for (int i = 0; i < 600; ++i) ASSERT_EQ(AppendPrice(file_, MakePriceRecord("19910603", F(i), 'T')), 0);
  for (int target : {599, 344, 343, 10}) {
    bool cut = false;
    EXPECT_EQ(CutAppendedPrice(file_, 0, "19910603", F(target), cut), 0) << target;
    EXPECT_TRUE(cut) << target;
    std::int32_t n = 0;
    ASSERT_EQ(PriceRecordCount(file_, n), 0);
    EXPECT_EQ(n, target) << target;
  }
}

// The first price sets both KursMin and KursMax to itself. After that, 90 lowers only the minimum
// and 95 changes neither.
TEST_F(PriceFileTest, FirstPriceSetsBothExtremes) {
  ASSERT_EQ(Add("19910610", 100), 0);
  EXPECT_EQ((Dump()), (Lines{"19910610 T 100.0000"}));
  EXPECT_EQ(node_->KursMin.ToDouble(), 100);
  EXPECT_EQ(node_->KursMax.ToDouble(), 100);
  EXPECT_EQ(StoredTitle().KursMin.ToDouble(), 100);
  EXPECT_EQ(StoredTitle().KursMax.ToDouble(), 100);
  ASSERT_EQ(Add("19910611", 90), 0);
  ASSERT_EQ(Add("19910612", 95), 0);
  EXPECT_EQ(StoredTitle().KursMin.ToDouble(), 90);
  EXPECT_EQ(StoredTitle().KursMax.ToDouble(), 100);
  EXPECT_EQ(node_->KursMin.ToDouble(), 90);
}

// The first week averages (10+11+12+13+15)/5 = 12.2, and its 'W' record carries that week's last
// date. The next 'W' averages only 19910617 and 19910618, giving (20+22)/2 = 21.
TEST_F(PriceFileTest, WeekEndAppendsTheWeeklyAverage) {
  const char* week[] = {"19910610", "19910611", "19910612", "19910613", "19910614"};
  double prices[] = {10, 11, 12, 13, 15};
  for (int i = 0; i < 5; ++i) ASSERT_EQ(Add(week[i], prices[i]), 0);
  ASSERT_EQ(Add("19910617", 20), 0);
  EXPECT_EQ((Dump()), (Lines{"19910610 T 10.0000", "19910611 T 11.0000", "19910612 T 12.0000",
                             "19910613 T 13.0000", "19910614 T 15.0000", "19910614 W 12.2000",
                             "19910617 T 20.0000"}));
  // The next week's average covers only the days after the 'W' record.
  ASSERT_EQ(Add("19910618", 22), 0);
  ASSERT_EQ(Add("19910624", 30), 0);
  EXPECT_EQ(Dump()[8], "19910618 W 21.0000");
}

TEST_F(PriceFileTest, MonthEndOnAWeekEndAppendsWeekThenMonth) {
  ASSERT_EQ(Add("19910430", 1), 0);   // Tuesday
  ASSERT_EQ(Add("19910502", 10), 0);  // Thursday: same week, new month
  ASSERT_EQ(Add("19910528", 20), 0);  // new week
  ASSERT_EQ(Add("19910531", 30), 0);  // Friday, last of May
  ASSERT_EQ(Add("19910603", 40), 0);  // Monday: new week and new month
  // Worked numbers: April's M is 1, from its single day. The week from 30 April to 2 May gives
  // (1+10)/2 = 5.5. May's M is (10+20+30)/3 = 20, made from 'T' records only. When both a week and
  // a month end, W comes before M.
  EXPECT_EQ((Dump()), (Lines{
      "19910430 T 1.0000", "19910430 M 1.0000",
      "19910502 T 10.0000", "19910502 W 5.5000",  // the week spans the month change
      "19910528 T 20.0000", "19910531 T 30.0000",
      "19910531 W 25.0000", "19910531 M 20.0000",  // May: after the April 'M' only
      "19910603 T 40.0000"}));
}

// 28 June 1990 to 3 June 1991 is a new week, so W is (10+20)/2 = 15. Both dates have month digits
// 06, so no 'M' record is written even though the year changed.
TEST_F(PriceFileTest, MonthTestComparesOnlyTheMonthDigits) {
  ASSERT_EQ(Add("19900627", 10), 0);
  ASSERT_EQ(Add("19900628", 20), 0);
  ASSERT_EQ(Add("19910603", 30), 0);
  EXPECT_EQ((Dump()), (Lines{"19900627 T 10.0000", "19900628 T 20.0000", "19900628 W 15.0000",
                             "19910603 T 30.0000"}));
}

// In Entry a repeated last date overwrites that record, and the maximum becomes 12. In Import the
// same date is skipped with stored false. A date before the last one is never stored, in either
// variant.
TEST_F(PriceFileTest, SameDateReplacesInEntryAndIsSkippedInImport) {
  ASSERT_EQ(Add("19910610", 10), 0);
  bool stored = false;
  ASSERT_EQ(Add("19910611", 11, AppendVariant::Entry, &stored), 0);
  EXPECT_TRUE(stored);
  ASSERT_EQ(Add("19910611", 12, AppendVariant::Entry, &stored), 0);
  EXPECT_TRUE(stored);
  EXPECT_EQ((Dump()), (Lines{"19910610 T 10.0000", "19910611 T 12.0000"}));
  EXPECT_EQ(StoredTitle().KursMax.ToDouble(), 12);

  ASSERT_EQ(Add("19910611", 13, AppendVariant::Import, &stored), 0);
  EXPECT_FALSE(stored);
  ASSERT_EQ(Add("19910607", 5, AppendVariant::Entry, &stored), 0);  // earlier: nothing
  EXPECT_FALSE(stored);
  EXPECT_EQ((Dump()), (Lines{"19910610 T 10.0000", "19910611 T 12.0000"}));
  EXPECT_EQ(StoredTitle().KursMax.ToDouble(), 12);
  EXPECT_EQ(StoredTitle().KursMin.ToDouble(), 10);
}

// The expected average repeats the six-byte real arithmetic: each price is rounded first, then
// summed with Float48Add and divided with Float48Div. Exact equality would fail if the code
// averaged in double. The 'W' record sits at position 3, after the three day records.
TEST_F(PriceFileTest, AverageIsComputedInFloat48) {
  // Sum in six-byte reals, divided by the count as a six-byte real.
  double p[] = {0.1, 0.2, 0.7};
  const char* d[] = {"19910610", "19910611", "19910612"};
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Add(d[i], p[i]), 0);
  ASSERT_EQ(Add("19910617", 1), 0);
  double sum = 0;
  for (double v : p) sum = Float48Add(sum, RoundToFloat48(v));
  PriceRecord w;
  ASSERT_EQ(ReadPrice(file_, 3, w), 0);
  EXPECT_EQ(w.Kurstyp, 'W');
  EXPECT_EQ(w.Kurs, F(Float48Div(sum, 3)));
}

// Record 5 does not exist, so updating the title returns 100. The price record is already written
// and stays, and the node's extremes are updated in memory.
TEST_F(PriceFileTest, TitleUpdateFailureIsReportedButThePriceStays) {
  node_->RecordNumber = 5;  // no such record in TITEL.DAT
  EXPECT_EQ(Add("19910610", 10), 100);
  EXPECT_EQ((Dump()), (Lines{"19910610 T 10.0000"}));
  EXPECT_EQ(node_->KursMin.ToDouble(), 10);
}

TEST_F(PriceFileTest, PartialTailRecordIsNotCountedAndIsOverwritten) {
  ASSERT_EQ(Add("19910610", 10), 0);
  ASSERT_EQ(Add("19910611", 11), 0);
  // 2*16+7 = 39 bytes: the 7 trailing bytes make up no whole record.
  std::filesystem::resize_file(file_.OsPathName, 2 * 16 + 7);
  std::int32_t n = 0;
  ASSERT_EQ(PriceRecordCount(file_, n), 0);
  EXPECT_EQ(n, 2);
  ASSERT_EQ(Add("19910612", 12), 0);
  // The append goes to offset 32, after the last whole record, so the 7 stray bytes are
  // overwritten and the file size becomes 48.
  EXPECT_EQ(std::filesystem::file_size(file_.OsPathName), 3u * 16);
}

TEST_F(PriceFileTest, DosNamesThatLeaveTheDirectoryAreRefused) {
  // Covers empty names, separators of both kinds, "..", a drive colon and control characters. Each
  // is refused with 2, and no file is left open.
  const char* bad[] = {"", "../x", "a/b", "..", "a\\b", "C:x", "a\tb", "..\x01"};
  for (const char* name : bad) {
    PriceFile f;
    EXPECT_EQ(OpenPriceFile(name, f, FileOpenMode::OpenOrCreate), 2) << name;
    EXPECT_FALSE(f.IsOpen());
  }
  // A name that is three bytes long with an embedded NUL, which a C-string view would cut short.
  EXPECT_EQ(OpenPriceFile(std::string_view("a\0b", 3), file_, FileOpenMode::OpenOrCreate), 2);
  // Good names become UTF-8 names in the price directory, found in any case.
  PriceFile f;
  // The _cp literal gives CP437 bytes, and the file is created under the UTF-8 name.
  ASSERT_EQ(OpenPriceFile("Müller0"_cp, f, FileOpenMode::CreateEmpty), 0);
  EXPECT_TRUE(std::filesystem::exists(Path("Müller0.KRS")));
  ClosePriceFile(f);
  std::filesystem::rename(Path("Müller0.KRS"), Path("MÜLLER0.krs"));
  // A lowercase name finds a file whose name and extension are uppercase. A missing file in the
  // default mode gives 2 and is not created.
  EXPECT_EQ(OpenPriceFile("müller0"_cp, f), 0);
  EXPECT_EQ(OpenPriceFile("Fehlt0", f), 2);
}

// The path comes from the data set it is asked of, never from the program's.
TEST(DataSetPriceFile, PathFollowsTheDataSetsOwnPricePath) {
  struct Case {
    const char* priceDir;
    const char* dosName;
    int rc;
    const char* path;
  } const cases[] = {
      {"kurse/", "SIEMENS", 0, "kurse/SIEMENS.KRS"},
      {" /daten/kurse ", "BASF", 0, "/daten/kurse/BASF.KRS"},
      {"", "BAYER", 0, "BAYER.KRS"},
      {"kurse/", "../BAYER", 2, ""},
  };
  // Setting the global data set to another folder shows that PriceFilePath uses only the DataSet
  // it is called on.
  Data().Config.PricePath.Set("anderswo/");
  for (const Case& c : cases) {
    // Each case uses a fresh DataSet with only its own price path set. Spaces around the path are
    // trimmed and a slash is added, while an empty path gives the bare file name.
    DataSet data;
    data.Config.PricePath.Set(c.priceDir);
    std::string path;
    EXPECT_EQ(data.PriceFilePath(c.dosName, path), c.rc) << c.priceDir << c.dosName;
    if (c.rc == 0) {
      EXPECT_EQ(path, c.path) << c.priceDir << c.dosName;
    }
  }
}

}  // namespace
}  // namespace zov
