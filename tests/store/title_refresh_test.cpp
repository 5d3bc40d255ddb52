// The title list in memory catching up with what another process did to
// TITEL.DAT, without freeing a node a dialog may hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files/files.h"
#include "store/data_lock.h"
#include "store/data_set.h"
#include "store/lists.h"
#include "store/store_test_util.h"
#include "store/title_file.h"

namespace zov {
namespace {

using testing_support::F;

class TitleRefreshTest : public testing_store::TempDirTest {
 protected:
  static TitleRecord Title(const char* name, const char* dos, double lo, double hi) {
    TitleRecord r = MakeNewTitleRecord(name, dos);
    r.KursMin = F(lo);
    r.KursMax = F(hi);
    return r;
  }
  // TITEL.DAT as another process writes it: whole records in place, or a
  // new file renamed over the old one.
  void WriteInPlace(int n, const TitleRecord& rec) {
    int fd = -1;
    ASSERT_EQ(OpenFileForWriting(Path("TITEL.DAT"), WriteOpen::Existing, fd), 0);
    ASSERT_EQ(WriteAt(fd, &rec, sizeof rec, static_cast<std::int64_t>(n) * kTitleRecordSize), 0);
    ASSERT_EQ(CloseFile(fd), 0);
  }
  void Replace(const std::vector<TitleRecord>& recs) {
    ASSERT_EQ(WriteFileAtomic(Path("TITEL.DAT"), recs.data(), recs.size() * sizeof(TitleRecord)), 0);
  }
  static std::vector<std::string> Names() {
    std::vector<std::string> out;
    for (TitleNode* n = Data().Titles.Head; n; n = n->Next) out.push_back(TrimName(*n));
    return out;
  }
  static std::string TrimName(const TitleNode& n) {
    std::string s = n.Aktienname.Str();
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
};

TEST_F(TitleRefreshTest, NodesTakeTheFileAsAnotherProcessLeftIt) {
  ASSERT_EQ(OpenTitleFile(), 0);
  for (const TitleRecord& r : {Title("Alpha", "ALPHA", 10, 20), Title("Beta", "BETA", 30, 40),
                               Title("Gamma", "GAMMA", 50, 60)})
    ASSERT_EQ(AppendTitle(r), 0);
  ASSERT_EQ(LoadTitleList(), 0);
  TitleNode* alpha = FindTitleByName("Alpha");
  TitleNode* beta = FindTitleByName("Beta");
  TitleNode* gamma = FindTitleByName("Gamma");
  Data().CurrentTitle.Set(beta);

  // In place: new extremes, a rename, a deletion and a new title.
  WriteInPlace(0, Title("Alpha", "ALPHA", 5, 25));
  WriteInPlace(2, Title("Aachen", "GAMMA", 50, 60));
  TitleRecord gone = Title("Beta", "BETA", 30, 40);
  gone.DeletionMark = '*';
  WriteInPlace(1, gone);
  WriteInPlace(3, Title("Delta", "DELTA", 1, 2));
  ASSERT_EQ(RefreshTitleList(), 0);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Aachen", "Alpha", "Delta"}));
  EXPECT_EQ(FindTitleByName("Alpha"), alpha);
  EXPECT_EQ(alpha->KursMin, F(5));
  EXPECT_EQ(alpha->KursMax, F(25));
  EXPECT_EQ(FindTitleByName("Aachen"), gamma);
  // The deleted title's node is still there for whoever held it, out of
  // the list and without a record to write to.
  EXPECT_EQ(beta->RecordNumber, -1);
  EXPECT_EQ(Data().CurrentTitle.Node, nullptr);
  EXPECT_EQ(FindTitleByName("Delta")->RecordNumber, 3);

  // A reorganised file, renamed over the old one: the titles are found by
  // their price files, the open title file is the new one.
  Replace({Title("Delta", "DELTA", 1, 3), Title("Alpha", "ALPHA", 5, 26), Title("Aachen", "GAMMA", 50, 61)});
  EXPECT_TRUE(TitleFileReplaced());
  ASSERT_EQ(RefreshTitleList(), 0);
  EXPECT_FALSE(TitleFileReplaced());
  EXPECT_EQ(Names(), (std::vector<std::string>{"Aachen", "Alpha", "Delta"}));
  EXPECT_EQ(alpha->RecordNumber, 1);
  EXPECT_EQ(alpha->KursMax, F(26));
  EXPECT_EQ(gamma->RecordNumber, 2);
  EXPECT_EQ(gamma->KursMax, F(61));
  TitleRecord rec;
  ASSERT_EQ(ReadTitle(alpha->RecordNumber, rec), 0);
  EXPECT_EQ(rec.KursMax, F(26));
}

// The change counter in the lock file tells a process that another one
// wrote: only then is the list read again.
TEST_F(TitleRefreshTest, TheListIsReadAgainOnlyWhenAnotherProcessWrote) {
  ASSERT_EQ(OpenTitleFile(), 0);
  ASSERT_EQ(AppendTitle(Title("Alpha", "ALPHA", 10, 20)), 0);
  ASSERT_EQ(LoadTitleList(), 0);
  {
    DataFolderLock own;
    ASSERT_EQ(own.TryAcquire(), 0);
    EXPECT_TRUE(DataFolderLocked());
    // A second holder of this process nests; another open file of the
    // lock file (another process) finds it held.
    DataFolderLock nested;
    EXPECT_EQ(nested.TryAcquire(), 0);
    int fd = -1;
    ASSERT_EQ(OpenLockFile(Path(std::string(kLockFileName)), fd), 0);
    EXPECT_EQ(TryLockFile(fd), kLockBusy);
    (void)CloseFile(fd);
  }
  EXPECT_FALSE(DataFolderLocked());
  EXPECT_FALSE(RefreshIfChangedElsewhere());

  // Another process: the record and the counter change.
  WriteInPlace(0, Title("Alpha", "ALPHA", 7, 20));
  int fd = -1;
  ASSERT_EQ(OpenLockFile(Path(std::string(kLockFileName)), fd), 0);
  ASSERT_EQ(TryLockFile(fd), 0);
  WriteLockCounter(fd, ReadLockCounter(fd) + 1);
  (void)CloseFile(fd);
  EXPECT_TRUE(RefreshIfChangedElsewhere());
  EXPECT_EQ(Data().Titles.Head->KursMin, F(7));
  EXPECT_FALSE(RefreshIfChangedElsewhere());
}

}  // namespace
}  // namespace zov
