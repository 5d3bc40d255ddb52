/*
 * Tests TITEL.DAT, the title file made of fixed 111-byte records. The checks are the record layout
 * against a fixture, reads outside the file, and rewrites that land on the record last read or
 * appended. Also covered are the deletion mark at byte 98, torn tails, a file name found without
 * regard to case, and calls on a closed file. ReadTitle reports 100 for any position outside the
 * file and leaves the buffer unchanged.
 */
#include <cstring>
#include <filesystem>

#include "base/cp437.h"
#include "store/data_set.h"
#include "store_test_util.h"

namespace zov {
namespace {

using namespace testing_store;

class TitleFileTest : public TempDirTest {
 protected:
  // The DosName is the first seven characters of the name plus "0", so "keep" becomes "keep0".
  TitleRecord Rec(const std::string& name) { return MakeNewTitleRecord(name, name.substr(0, 7) + "0"); }
  // OpenTitleFile creates the empty file, and the titles T0 to Tn-1 land at positions 0 to n-1.
  void WriteTitles(int n) {
    ASSERT_EQ(OpenTitleFile(), 0);
    for (int i = 0; i < n; ++i) ASSERT_EQ(AppendTitle(Rec("T" + std::to_string(i))), 0);
  }
  std::uintmax_t FileSize() { return std::filesystem::file_size(Path("TITEL.DAT")); }
};

TEST_F(TitleFileTest, FixtureBytesMapToTheFields) {
  auto bytes = ReadBytes(Fixture("title_record.bin"));
  ASSERT_EQ(bytes.size(), sizeof(TitleRecord));
  TitleRecord r;
  std::memcpy(&r, bytes.data(), sizeof r);
  EXPECT_EQ(r.Aktienname.View(), "Muster AG");
  EXPECT_EQ(r.DosName.View(), "Muster_0");
  EXPECT_EQ(r.Branche.View(), "Chemie");
  EXPECT_EQ(r.IndexKz.View(), "N");
  EXPECT_EQ(r.Boersenplatz.View(), "Düsseldorf"_cp);
  EXPECT_EQ(r.Nennwert.View(), "50,-");
  EXPECT_EQ(r.WPK.View(), "123456");
  EXPECT_EQ(r.ReutersKz.View(), "MUS");
  EXPECT_EQ(r.DeletionMark, ' ');
  // The fixture's KursMin is 9999999.99 rounded to a six-byte real.
  EXPECT_EQ(r.KursMin.ToDouble(), RoundToFloat48(9999999.99));
  EXPECT_EQ(r.KursMax.ToDouble(), RoundToFloat48(123.45));

  // A new record, written through the file, gives the same layout.
  TitleRecord n = MakeNewTitleRecord("Muster AG", "Muster_0");
  n.Branche.Set("Chemie");
  n.IndexKz.Set("N");
  n.Boersenplatz.Set("Düsseldorf"_cp);
  n.Nennwert.Set("50,-");
  n.WPK.Set("123456");
  n.ReutersKz.Set("MUS");
  n.KursMax = F(123.45);
  ASSERT_EQ(OpenTitleFile(), 0);
  ASSERT_EQ(AppendTitle(n), 0);
  // The new record sets only KursMax, so matching bytes show that MakeNewTitleRecord supplies that
  // KursMin and a blank deletion mark.
  EXPECT_EQ(ReadBytes(Path("TITEL.DAT")), bytes);
}

TEST_F(TitleFileTest, OpenCreatesAnEmptyFile) {
  ASSERT_EQ(OpenTitleFile(), 0);
  EXPECT_EQ(FileSize(), 0u);
  TitleRecord r = Rec("keep");
  // In an empty file, position 0 is already past the end.
  EXPECT_EQ(ReadTitle(0, r), 100);
  EXPECT_EQ(r.Aktienname.View(), "keep");
}

TEST_F(TitleFileTest, OpenFailsForAMissingDirectory) {
  // When the folder is missing, the open fails and the title file is not left open.
  Data().Config.TitlePath.Set(dir_ + "/nicht/da/");
  EXPECT_NE(OpenTitleFile(), 0);
  EXPECT_FALSE(TitleFileIsOpen());
}

TEST_F(TitleFileTest, ReadAtTheEndFailsAndKeepsTheBuffer) {
  WriteTitles(3);
  TitleRecord r = Rec("keep");
  EXPECT_EQ(ReadTitle(3, r), 100);
  EXPECT_EQ(ReadTitle(-1, r), 100);
  EXPECT_EQ(r.Aktienname.View(), "keep");
  ASSERT_EQ(ReadTitle(2, r), 0);
  EXPECT_EQ(r.Aktienname.View(), "T2");
}

// RewriteTitle writes at the position of the last read, and it does not advance that position. The
// file size stays at 7 records.
TEST_F(TitleFileTest, RewriteAfterReadReplacesThatRecord) {
  WriteTitles(7);
  TitleRecord r;
  ASSERT_EQ(ReadTitle(5, r), 0);
  r.Branche.Set("Banken");
  ASSERT_EQ(RewriteTitle(r), 0);
  EXPECT_EQ(FileSize(), 7u * 111);
  // Stands at 5 again: a second rewrite hits the same record.
  r.Nennwert.Set("5");
  ASSERT_EQ(RewriteTitle(r), 0);
  TitleRecord back;
  ASSERT_EQ(ReadTitle(5, back), 0);
  EXPECT_EQ(back.Branche.View(), "Banken");
  EXPECT_EQ(back.Nennwert.View(), "5");
  ASSERT_EQ(ReadTitle(4, back), 0);
  // The neighbouring record 4 keeps its empty Branche.
  EXPECT_EQ(back.Branche.View(), "");
}

TEST_F(TitleFileTest, AppendThenRewriteHitsTheNewRecord) {
  WriteTitles(3);
  ASSERT_EQ(AppendTitle(Rec("new")), 0);
  EXPECT_EQ(FileSize(), 4u * 111);
  // After an append, the position is that of the new record, here 3, so a rewrite replaces it
  // instead of adding a fifth record.
  EXPECT_EQ(TitleFilePosition(), 3);
  TitleRecord r = Rec("new");
  r.WPK.Set("999999");
  ASSERT_EQ(RewriteTitle(r), 0);
  TitleRecord back;
  ASSERT_EQ(ReadTitle(3, back), 0);
  EXPECT_EQ(back.WPK.View(), "999999");
  EXPECT_EQ(FileSize(), 4u * 111);
}

// The '*' goes to byte 98 of record 1 in the file, at offset 111+98. The caller's r keeps its
// blank mark, and record 2 is untouched.
TEST_F(TitleFileTest, MarkDeletedWritesACopy) {
  WriteTitles(3);
  TitleRecord r;
  ASSERT_EQ(ReadTitle(1, r), 0);
  ASSERT_EQ(MarkTitleDeleted(r), 0);
  EXPECT_EQ(r.DeletionMark, ' ');
  EXPECT_EQ(ReadBytes(Path("TITEL.DAT"))[111 + 98], '*');
  EXPECT_EQ(ReadBytes(Path("TITEL.DAT"))[2 * 111 + 98], ' ');
}

TEST_F(TitleFileTest, PartialTailIsIgnoredAndOverwrittenByAppend) {
  WriteTitles(2);
  CloseTitleFile();
  auto bytes = ReadBytes(Path("TITEL.DAT"));
  // Two records plus 50 bytes give 272 bytes. ReadTitle(2) fails because the tail is no whole
  // record, and the append starts at 222, giving 333 bytes.
  bytes.resize(bytes.size() + 50, 'x');  // an interrupted write
  WriteBytes(Path("TITEL.DAT"), bytes.data(), bytes.size());
  ASSERT_EQ(OpenTitleFile(), 0);
  TitleRecord r;
  EXPECT_EQ(ReadTitle(2, r), 100);
  ASSERT_EQ(AppendTitle(Rec("third")), 0);
  EXPECT_EQ(FileSize(), 3u * 111);
  ASSERT_EQ(ReadTitle(2, r), 0);
  EXPECT_EQ(r.Aktienname.View(), "third");
}

TEST_F(TitleFileTest, FileNameIsFoundWithoutRegardToCase) {
  WriteTitles(1);
  CloseTitleFile();
  // The file found as titel.dat is used as it is, and no second, uppercase file is created.
  std::filesystem::rename(Path("TITEL.DAT"), Path("titel.dat"));
  ASSERT_EQ(OpenTitleFile(), 0);
  TitleRecord r;
  EXPECT_EQ(ReadTitle(0, r), 0);
  EXPECT_FALSE(std::filesystem::exists(Path("TITEL.DAT")));
}

// No OpenTitleFile in this test, so every call meets a closed file and returns nonzero.
TEST_F(TitleFileTest, OperationsOnAClosedFileFail) {
  TitleRecord r;
  EXPECT_NE(ReadTitle(0, r), 0);
  EXPECT_NE(AppendTitle(r), 0);
  EXPECT_NE(RewriteTitle(r), 0);
}

}  // namespace
}  // namespace zov
