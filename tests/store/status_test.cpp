/*
 * Checks that every failing store call returns a Status naming the action (open, read or write),
 * the kind of file and its full path under the data folder. A table of calls covers price files,
 * scratch files and the title file. Some calls change shared state, such as the title file being
 * open or the title path, so the cases run in order. A second test checks that gtest prints a
 * failed Status as its code followed by the path, and a success as "0".
 */
#include <filesystem>
#include <functional>

#include "store/price_file_cache.h"
#include "store_test_util.h"

namespace zov {
namespace {

using namespace testing_store;

// A failing call of the store says what it did to which file, so that the
// one place that reports it can name both.
class StatusTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    ASSERT_EQ(OpenTitleFile(), 0);
    ASSERT_EQ(AppendTitle(MakeNewTitleRecord("Alpha", "ALPHA")), 0);
    ASSERT_EQ(LoadTitleList(), 0);
    PriceFile f;
    // ALPHA.KRS exists but is empty, so reading position 3 later fails with kNoSuchRecord.
    ASSERT_EQ(OpenPriceFile("ALPHA", f, FileOpenMode::CreateEmpty), 0);
  }
};

TEST_F(StatusTest, AFailureNamesTheActionAndTheFileAsTheUserKnowsIt) {
  // For cases using kAnyError, only the action, the kind and the file are compared.
  constexpr int kAnyError = 1000;  // the platform's code, whichever it is
  struct Case {
    const char* what;
    std::function<Status()> call;
    int code;
    FileAction action;
    FileKind kind;
    std::string file;  // after the data folder
  };
  PriceFile f;
  PriceRecord rec = MakePriceRecord("19910610", F(10), 'T');
  TitleRecord title;
  // The lambdas share f, rec and title by reference. The last two cases close the title file and
  // move the title path, so they must come after the cases that still use TITEL.DAT.
  const Case cases[] = {
      {"a missing price file", [&] { return OpenPriceFile("FEHLT", f); }, kFileNotFound, FileAction::Open,
       FileKind::PriceFile, "FEHLT"},
      {"a DosName that leaves the folder", [&] { return OpenPriceFile("../X", f); }, kFileNotFound,
       FileAction::Open, FileKind::PriceFile, "../X"},
      {"a scratch file in a missing folder",
       [&] { return OpenRecordFile(dir_ + "/fehlt/KURS.TMP", f, FileOpenMode::CreateEmpty); }, kAnyError,
       FileAction::Open, FileKind::ScratchFile, "fehlt/KURS.TMP"},
      {"a missing price file a run takes up",
       [&] {
         PriceFileCache cache;
         return cache.Use(&f, dir_ + "/FEHLT.KRS");
       },
       kAnyError, FileAction::Open, FileKind::PriceFile, "FEHLT.KRS"},
      {"a price past the end",
       [&] {
         (void)OpenPriceFile("ALPHA", f);
         return ReadPrice(f, 3, rec);
       },
       kNoSuchRecord, FileAction::Read, FileKind::PriceFile, "ALPHA"},
      {"a price written into a file opened for reading",
       [&] {
         (void)OpenPriceFile("ALPHA", f, FileOpenMode::ReadOnly);
         return AppendPrice(f, rec);
       },
       kAnyError, FileAction::Write, FileKind::PriceFile, "ALPHA"},
      {"a price whose title record is gone",
       [&] {
         (void)OpenPriceFile("ALPHA", f);
         // The title file holds one record, so record 4 is past its end. The price is written
         // first, and the failure then names TITEL.DAT with a read action.
         Data().Titles.Head->RecordNumber = 4;
         return AppendDailyPrice(f, *Data().Titles.Head, rec, AppendVariant::Entry);
       },
       kReadPastEnd, FileAction::Read, FileKind::TitleFile, "TITEL.DAT"},
      {"a title past the end", [&] { return ReadTitle(7, title); }, kReadPastEnd, FileAction::Read,
       FileKind::TitleFile, "TITEL.DAT"},
      {"a title written into the closed title file",
       [&] {
         CloseTitleFile();
         // title was never filled, because reading record 7 failed; the call fails as kNotOpen
         // before anything is written.
         return RewriteTitle(title);
       },
       kNotOpen, FileAction::Write, FileKind::TitleFile, "TITEL.DAT"},
      {"a title file in a missing folder",
       [&] {
         Data().Config.TitlePath.Set(dir_ + "/fehlt/");
         return OpenTitleFile();
       },
       kAnyError, FileAction::Open, FileKind::TitleFile, "fehlt/TITEL.DAT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Status st = c.call();
    EXPECT_FALSE(st.ok());
    if (c.code != kAnyError) {
      EXPECT_EQ(st, c.code);
    }
    EXPECT_EQ(st.action(), c.action);
    EXPECT_EQ(st.kind(), c.kind);
    // Even a name that leaves the folder, such as ../X, is reported as the data folder plus the
    // name as given.
    EXPECT_EQ(st.file(), dir_ + "/" + c.file);
  }
}

TEST_F(StatusTest, ATestFailurePrintsTheCodeAndTheFile) {
  PriceFile f;
  const std::string printed = ::testing::PrintToString(OpenPriceFile("FEHLT", f));
  // rfind with position 0 tests for a prefix. Case one shows this call fails with kFileNotFound,
  // so that code prints as 2.
  EXPECT_EQ(printed.rfind("2 (", 0), 0u) << printed;
  EXPECT_NE(printed.find(dir_ + "/FEHLT"), std::string::npos) << printed;
  EXPECT_EQ(::testing::PrintToString(OpenPriceFile("ALPHA", f)), "0");
}

}  // namespace
}  // namespace zov
