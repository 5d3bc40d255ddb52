#include "store/price_file_cache.h"

#include <algorithm>
#include <random>

#include "platform/files/file_faults.h"
#include "platform/files/files.h"
#include "store/data_set.h"
#include "store/dates.h"
#include "store_test_util.h"

namespace zov {
namespace {

using namespace testing_store;

// Two titles whose price files start alike: one is written by the plain
// AppendDailyPrice, the other through the cache; the files must come out
// byte for byte the same, and so must the results.
class PriceFileCacheTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    ASSERT_EQ(OpenTitleFile(), 0);
    for (const char* dos : {"PLAIN", "CACHED"}) {
      ASSERT_EQ(AppendTitle(MakeNewTitleRecord(dos, dos)), 0);
      TitleRecord r;
      ASSERT_EQ(ReadTitle(dos[0] == 'P' ? 0 : 1, r), 0);
      TitleNode* n = MakeTitleNode(r);
      ASSERT_NE(n, nullptr);
      InsertTitleSorted(n, Data().Titles);
      (dos[0] == 'P' ? plain_ : cached_) = n;
    }
    Prefill({});
  }
  void Prefill(const std::vector<PriceRecord>& recs) {
    for (const char* dos : {"PLAIN.KRS", "CACHED.KRS"}) WriteBytes(Path(dos), recs.data(), recs.size() * 16);
  }
  // Appends the same day to both; compares the outcome.
  void Both(const std::string& date, double price, AppendVariant v) {
    PriceFile f;
    ASSERT_EQ(OpenPriceFile("PLAIN", f), 0);
    bool s1 = false, s2 = false;
    int rc1 = AppendDailyPrice(f, *plain_, MakePriceRecord(date, F(price), 'T'), v, &s1).code();
    ASSERT_EQ(cache_.Use(cached_, Path("CACHED.KRS")), 0);
    int rc2 = cache_.AppendDaily(*cached_, MakePriceRecord(date, F(price), 'T'), v, &s2).code();
    ASSERT_EQ(rc1, rc2) << date;
    ASSERT_EQ(s1, s2) << date;
    std::int32_t n = 0;
    ASSERT_EQ(PriceRecordCount(f, n), 0);
    ASSERT_EQ(cache_.Count(), n) << date;
  }
  void ExpectSameFiles() {
    cache_.Flush();
    EXPECT_TRUE(cache_.TakeFailures().empty());
    EXPECT_EQ(ReadBytes(Path("PLAIN.KRS")), ReadBytes(Path("CACHED.KRS")));
    EXPECT_EQ(plain_->KursMax.ToDouble(), cached_->KursMax.ToDouble());
    EXPECT_EQ(plain_->KursMin.ToDouble(), cached_->KursMin.ToDouble());
  }
  TitleNode* plain_ = nullptr;
  TitleNode* cached_ = nullptr;
  // Small blocks, so that the runs below cross many block ends.
  PriceFileCache cache_{256, 16};
};

// Days in order with repeats, gaps over weeks and months, dates going
// back, both variants, and the cache closed now and then (a question to
// the user) so that files are read in again mid-way.
TEST_F(PriceFileCacheTest, WritesWhatThePlainAppendWrites) {
  std::mt19937 rng(7);
  std::string day = "19950102", earlier = day;
  for (int i = 0; i < 900; ++i) {
    int step = static_cast<int>(rng() % 10);
    std::string date = day;
    if (step == 0) date = earlier;  // not later than the last: stores nothing
    else if (step == 1) earlier = day;  // the same day again
    else if (step < 8) day = date = NextBusinessDay(day);
    else for (int k = 0; k < 12; ++k) day = date = NextBusinessDay(day);
    AppendVariant v = rng() % 4 == 0 ? AppendVariant::Entry : AppendVariant::Import;
    ASSERT_NO_FATAL_FAILURE(Both(date, 50.0 + static_cast<double>(rng() % 1000) / 10.0, v));
    if (rng() % 50 == 0) cache_.CloseAll();
  }
  ExpectSameFiles();
}

// A file with a long history and no average in its last block: the cache
// reads back far enough to average from the right record.
TEST_F(PriceFileCacheTest, AveragesReachBehindTheLastBlock) {
  std::vector<PriceRecord> recs;
  std::string day = "19900102";
  recs.push_back(MakePriceRecord(day, F(10), 'T'));
  recs.push_back(MakePriceRecord(day, F(10), 'M'));
  recs.push_back(MakePriceRecord(day, F(10), 'W'));
  for (int i = 0; i < 600; ++i) {
    day = NextBusinessDay(day);
    recs.push_back(MakePriceRecord(day, F(10.0 + i % 7), 'T'));
  }
  Prefill(recs);
  for (int i = 0; i < 30; ++i) {
    day = NextBusinessDay(day);
    ASSERT_NO_FATAL_FAILURE(Both(day, 20.0 + i, AppendVariant::Import));
  }
  ExpectSameFiles();
}

TEST_F(PriceFileCacheTest, EmptyAndTornFilesAndTheLimitOfOpenFiles) {
  // A partial record at the end is overwritten, as the plain append does.
  PriceRecord r = MakePriceRecord("19990104", F(5), 'T');
  WriteBytes(Path("PLAIN.KRS"), &r, 10);
  WriteBytes(Path("CACHED.KRS"), &r, 10);
  ASSERT_NO_FATAL_FAILURE(Both("19990105", 6, AppendVariant::Import));
  ASSERT_NO_FATAL_FAILURE(Both("19990112", 7, AppendVariant::Import));
  ExpectSameFiles();

  PriceFileCache small(2);
  int keys[3];
  for (int i = 0; i < 3; ++i) {
    std::string name = Path("F" + std::to_string(i) + ".KRS");
    WriteBytes(name, "", 0);
    ASSERT_EQ(small.Use(&keys[i], name), 0);
    ASSERT_EQ(small.AppendDaily(*cached_, MakePriceRecord("20000103", F(1 + i), 'T'), AppendVariant::Import), 0);
    EXPECT_LE(small.OpenFiles(), 2u);
  }
  // The first file was closed to make room; using it again reads it in.
  ASSERT_EQ(small.Use(&keys[0], Path("F0.KRS")), 0);
  EXPECT_EQ(small.Count(), 1);
  small.CloseAll();
  EXPECT_EQ(small.OpenFiles(), 0u);
  EXPECT_NE(small.Use(&keys[0], Path("MISSING.KRS")), 0);
}

// Interleaved titles, more than there may be open files: each file comes
// out as the plain appends make it, held records reach the file only in
// whole blocks, and no more files are open than allowed.
TEST_F(PriceFileCacheTest, TitlesTakingTurnsAreWrittenInBlocks) {
  constexpr int kFiles = 5;
  PriceFileCache cache(2, 8);
  int keys[kFiles];
  std::vector<std::string> plain, cached;
  for (int i = 0; i < kFiles; ++i) {
    plain.push_back(Path("P" + std::to_string(i) + ".KRS"));
    cached.push_back(Path("C" + std::to_string(i) + ".KRS"));
    WriteBytes(plain.back(), "", 0);
    WriteBytes(cached.back(), "", 0);
  }
  std::string day = "19960102";
  for (int d = 0; d < 60; ++d, day = NextBusinessDay(day)) {
    for (int i = 0; i < kFiles; ++i) {
      PriceRecord rec = MakePriceRecord(day, F(10.0 + i + d % 9), 'T');
      PriceFile f;
      ASSERT_EQ(OpenRecordFile(plain[static_cast<std::size_t>(i)], f, FileOpenMode::Existing), 0);
      ASSERT_EQ(AppendDailyPrice(f, *plain_, rec, AppendVariant::Import), 0);
      ASSERT_EQ(cache.Use(&keys[i], cached[static_cast<std::size_t>(i)]), 0);
      bool stored = false;
      ASSERT_EQ(cache.AppendDaily(*cached_, rec, AppendVariant::Import, &stored), 0);
      EXPECT_TRUE(stored);
      EXPECT_LE(cache.OpenFiles(), 2u);
      // What is in the file is a first part of the plain file, in blocks.
      auto now = ReadBytes(cached[static_cast<std::size_t>(i)]);
      auto want = ReadBytes(plain[static_cast<std::size_t>(i)]);
      ASSERT_LE(now.size(), want.size()) << day;
      ASSERT_TRUE(std::equal(now.begin(), now.end(), want.begin())) << day;
      EXPECT_LE(want.size() - now.size(), 8u * 16u) << day;
    }
  }
  EXPECT_GT(cache.HeldRecords(), 0u);
  cache.CloseAll();
  EXPECT_TRUE(cache.TakeFailures().empty());
  for (int i = 0; i < kFiles; ++i)
    EXPECT_EQ(ReadBytes(cached[static_cast<std::size_t>(i)]), ReadBytes(plain[static_cast<std::size_t>(i)])) << i;
  EXPECT_EQ(plain_->KursMax.ToDouble(), cached_->KursMax.ToDouble());
}

// A block that cannot be written (a full disk) leaves the file as it was,
// is reported with the daily prices it held, puts the title's extremes
// back to what TITEL.DAT holds, and the file is read anew when used again.
TEST_F(PriceFileCacheTest, AFailedBlockIsReportedAndLeavesTheFileAsItWas) {
  std::vector<PriceRecord> recs = {MakePriceRecord("19970102", F(20), 'T')};
  Prefill(recs);
  PriceFileCache cache(4, 8);
  ASSERT_EQ(cache.Use(cached_, Path("CACHED.KRS")), 0);
  const double maxBefore = cached_->KursMax.ToDouble();
  std::string day = "19970103";
  for (int k = 0; k < 3; ++k, day = NextBusinessDay(day))
    ASSERT_EQ(cache.AppendDaily(*cached_, MakePriceRecord(day, F(1000 + k), 'T'), AppendVariant::Import), 0);
  EXPECT_EQ(cached_->KursMax.ToDouble(), 1002.0);
  const auto before = ReadBytes(Path("CACHED.KRS"));
  SetFileFault(FileFault::DiskFull, 1);
  cache.Flush();
  ResetFileSteps();
  std::vector<HeldWriteFailure> failures = cache.TakeFailures();
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].LostDaily, 3);
  EXPECT_EQ(failures[0].Code, 101);
  EXPECT_EQ(failures[0].Title, cached_);
  EXPECT_EQ(ReadBytes(Path("CACHED.KRS")), before);
  EXPECT_EQ(cached_->KursMax.ToDouble(), maxBefore);
  EXPECT_EQ(cache.OpenFiles(), 0u);
  // Used again: read anew, the days can be appended again.
  ASSERT_EQ(cache.Use(cached_, Path("CACHED.KRS")), 0);
  EXPECT_EQ(cache.Count(), 1);
  bool stored = false;
  ASSERT_EQ(cache.AppendDaily(*cached_, MakePriceRecord("19970103", F(30), 'T'), AppendVariant::Import, &stored), 0);
  EXPECT_TRUE(stored);
  cache.CloseAll();
  EXPECT_EQ(ReadBytes(Path("CACHED.KRS")).size(), 2 * kPriceRecordSize);
}

}  // namespace
}  // namespace zov
