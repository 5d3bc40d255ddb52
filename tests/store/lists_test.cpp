/*
 * Tests the in-memory linked lists built from the data files. These are the title list sorted by
 * upper-cased name, price series loaded newest first, moving-average and relative series built
 * from them, text lines, and file names. Names and Series flatten lists into strings, and Names
 * also checks that the Prev links mirror the Next links. The ListsTest fixture writes title and
 * price files through the store's own append calls and builds price sources in memory. Loads and
 * lookups work on the shared Data(). SetNodeAllocationLimit makes node allocation fail after a
 * given count; 0 fails at once and -1 removes the limit.
 */
#include <cstring>
#include <filesystem>

#include "store/data_set.h"
#include "store/dates.h"
#include "store/test_hooks.h"
#include "store_test_util.h"

namespace zov {
namespace {

using namespace testing_store;

std::vector<std::string> Names(const TitleList& list) {
  std::vector<std::string> out;
  // Forward walk from Head; the backward walk below must give the same order.
  for (TitleNode* n = list.Head; n; n = n->Next) out.push_back(n->Aktienname.Str());
  // The backward links give the same order.
  std::vector<std::string> back;
  for (TitleNode* n = list.Tail; n; n = n->Prev) back.insert(back.begin(), n->Aktienname.Str());
  EXPECT_EQ(out, back);
  return out;
}

std::vector<std::string> Series(const PriceSeries& s) {
  std::vector<std::string> out;
  for (PriceNode* n = s.Head; n; n = n->Next) {
    char buf[64];
    // Four decimals make prices comparable as text, such as "19910131 20.0000".
    std::snprintf(buf, sizeof buf, "%s %.4f", n->Datum.Str().c_str(), n->Kurs.ToDouble());
    out.push_back(buf);
  }
  return out;
}

using Lines = std::vector<std::string>;

class ListsTest : public TempDirTest {
 protected:
  void WriteTitleFile(const std::vector<TitleRecord>& recs) {
    ASSERT_EQ(OpenTitleFile(), 0);
    // Records are appended in vector order, so each record's index becomes its record number.
    for (auto& r : recs) ASSERT_EQ(AppendTitle(r), 0);
  }
  TitleRecord Rec(const char* name, const char* kz = "N", const char* wpk = "") {
    TitleRecord r = MakeNewTitleRecord(name, "X0");
    r.IndexKz.Set(kz);
    r.WPK.Set(wpk);
    return r;
  }
  // A price file of `n` business days from 02.01.1990 with price = 100 + day index.
  void WritePrices(const char* dosName, int n) {
    PriceFile f;
    ASSERT_EQ(OpenPriceFile(dosName, f, FileOpenMode::CreateEmpty), 0);
    TitleNode node;  // extremes that no price passes: no title update
    node.KursMin = F(0);
    node.KursMax = F(1e30);
    std::string d = "19900102";
    for (int i = 0; i < n; ++i, d = NextBusinessDay(d))
      ASSERT_EQ(AppendDailyPrice(f, node, MakePriceRecord(d, F(100 + i), 'T'),
                                 AppendVariant::Import), 0);
  }
  // The first value gets 31.01.1991 and each following value is one day older, so Head holds the
  // newest price.
  PriceSeries Source(std::initializer_list<double> newestFirst) {
    PriceSeries s;
    int day = 31;
    for (double v : newestFirst) {
      char d[32];
      std::snprintf(d, sizeof d, "199101%02d", day--);
      EXPECT_EQ(AddPriceNode(d, F(v), s), 0);
    }
    return s;
  }
};

TEST_F(ListsTest, InsertSortsByUpperCaseAndPutsEqualNamesFirst) {
  TitleList list;
  // Inserted as Alpha, ALPHA, alpha, the equal names come out in reverse, because a new node goes
  // before the equal names already linked.
  for (const char* name : {"beta", "Alpha", "ALPHA", "\x84pfel", "Zeta", "alpha"}) {
    TitleNode* n = MakeTitleNode(Rec(name));
    ASSERT_NE(n, nullptr);
    InsertTitleSorted(n, list);
  }
  // ä (CP437 0x84) upper-cases to Ä (0x8E) and sorts after Z.
  EXPECT_EQ(Names(list), (Lines{"alpha", "ALPHA", "Alpha", "beta", "Zeta", "\x84pfel"}));
}

TEST_F(ListsTest, LoadSkipsDeletedTitlesAndKeepsRecordNumbers) {
  std::vector<TitleRecord> recs = {Rec("beta"), Rec("Alpha"), Rec("gone"), Rec("ALPHA")};
  recs[2].DeletionMark = '*';
  WriteTitleFile(recs);
  // A partial tail record is ignored.
  CloseTitleFile();
  // The file holds four 111-byte records followed by a 40-byte partial record.
  std::filesystem::resize_file(Path("TITEL.DAT"), 4 * 111 + 40);
  ASSERT_EQ(LoadTitleList(Data().Titles), 0);
  EXPECT_EQ(Names(Data().Titles), (Lines{"ALPHA", "Alpha", "beta"}));
  // Record numbers are 0-based file positions, so ALPHA, written fourth, is 3.
  EXPECT_EQ(Data().Titles.Head->RecordNumber, 3);
  EXPECT_EQ(Data().Titles.Head->Next->RecordNumber, 1);
  EXPECT_EQ(Data().Titles.Tail->RecordNumber, 0);
  // Loading leaves the title file open.
  EXPECT_TRUE(TitleFileIsOpen());
  // The order equals that of inserting the records one by one.
  TitleList byInsert;
  for (auto& r : recs)
    if (r.DeletionMark != '*') InsertTitleSorted(MakeTitleNode(r), byInsert);
  // The loaded order equals inserting in file order, so equal names tie-break the same way.
  EXPECT_EQ(Names(byInsert), Names(Data().Titles));
}

TEST_F(ListsTest, LoadCreatesAMissingTitleFile) {
  // A missing TITEL.DAT is created empty.
  ASSERT_EQ(LoadTitleList(Data().Titles), 0);
  EXPECT_TRUE(Data().Titles.empty());
  EXPECT_TRUE(std::filesystem::exists(Path("TITEL.DAT")));
  Data().Config.TitlePath.Set(dir_ + "/fehlt/");
  // A title path to a missing folder fails, and the list stays empty.
  EXPECT_NE(LoadTitleList(Data().Titles), 0);
  EXPECT_TRUE(Data().Titles.empty());
}

TEST_F(ListsTest, ReloadKeepsCurrentTitleByName) {
  WriteTitleFile({Rec("Alpha"), Rec("Beta")});
  ASSERT_EQ(LoadTitleList(Data().Titles), 0);
  Data().CurrentTitle.Set(Data().Titles.Tail);
  ASSERT_EQ(LoadTitleList(Data().Titles), 0);
  ASSERT_NE(Data().CurrentTitle.Node, nullptr);
  // After the reload the nodes are new, and the current title is found again by its name.
  EXPECT_EQ(Data().CurrentTitle.Node, Data().Titles.Tail);
  EXPECT_EQ(Data().CurrentTitle.Aktienname.View(), "Beta");
  // Unlinking and freeing the current title clears the reference.
  TitleNode* n = Data().Titles.Tail;
  UnlinkTitle(n, Data().Titles);
  FreeTitleNode(n);
  EXPECT_EQ(Data().CurrentTitle.Node, nullptr);
  EXPECT_EQ(Names(Data().Titles), (Lines{"Alpha"}));
}

TEST_F(ListsTest, RenameByUnlinkAndReinsert) {
  WriteTitleFile({Rec("Alpha"), Rec("Beta"), Rec("Gamma")});
  ASSERT_EQ(LoadTitleList(Data().Titles), 0);
  // The list order depends on the name, so a rename must unlink the node and insert it again.
  TitleNode* beta = FindTitleByName("beta");
  ASSERT_NE(beta, nullptr);
  UnlinkTitle(beta, Data().Titles);
  beta->Aktienname.Set("Zulu");
  InsertTitleSorted(beta, Data().Titles);
  EXPECT_EQ(Names(Data().Titles), (Lines{"Alpha", "Gamma", "Zulu"}));
  TitleNode* alpha = Data().Titles.Head;
  UnlinkTitle(alpha, Data().Titles);
  alpha->Aktienname.Set("Omega");
  InsertTitleSorted(alpha, Data().Titles);
  EXPECT_EQ(Names(Data().Titles), (Lines{"Gamma", "Omega", "Zulu"}));
}

TEST_F(ListsTest, FindByNameAndWpkTrimAndFold) {
  WriteTitleFile({Rec("MUSTER ", "N", " 1234 "), Rec("Other", "J", "654321")});
  ASSERT_EQ(LoadTitleList(Data().Titles), 0);
  TitleNode* m = FindTitleByName("Muster");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->Aktienname.View(), "MUSTER ");
  // Both the stored name and the query are trimmed and case-folded, but a prefix does not match.
  EXPECT_EQ(FindTitleByName("  muster  "), m);
  EXPECT_EQ(FindTitleByName("Must"), nullptr);
  EXPECT_EQ(FindTitleByWPK("1234"), m);
  EXPECT_EQ(FindTitleByWPK("123"), nullptr);
  TitleList empty;
  EXPECT_EQ(FindTitleByName("Muster", empty), nullptr);
}

TEST_F(ListsTest, StepTitleHonoursTheFilterAndTheEnds) {
  WriteTitleFile({Rec("A", "J"), Rec("B", "N"), Rec("C", "N"), Rec("D", "J"), Rec("E", "N")});
  ASSERT_EQ(LoadTitleList(Data().Titles), 0);
  TitleNode* n = Data().Titles.Head;
  bool atEnd = false;
  // Only titles whose IndexKz matches "J" are stopped on, so from A the step lands on D and skips
  // B and C.
  StepTitle(StepDirection::Forward, "J", n, atEnd);
  EXPECT_EQ(n->Aktienname.View(), "D");
  EXPECT_FALSE(atEnd);
  StepTitle(StepDirection::Forward, "J", n, atEnd);
  EXPECT_EQ(n->Aktienname.View(), "E");  // ran onto the last node
  EXPECT_TRUE(atEnd);
  // A blank filter stops on every title.
  StepTitle(StepDirection::Backward, " ", n, atEnd);
  EXPECT_EQ(n->Aktienname.View(), "D");
  EXPECT_FALSE(atEnd);
  n = Data().Titles.Head;
  StepTitle(StepDirection::Backward, " ", n, atEnd);
  EXPECT_EQ(n, Data().Titles.Head);
  EXPECT_TRUE(atEnd);
  TitleNode* none = nullptr;
  // A null start only sets atEnd.
  StepTitle(StepDirection::Forward, " ", none, atEnd);
  EXPECT_TRUE(atEnd);
}

TEST_F(ListsTest, PageForwardAtTheEndShowsTheLastFullPage) {
  std::vector<TitleRecord> recs;
  for (char c = 'A'; c <= 'J'; ++c) recs.push_back(Rec(std::string(1, c).c_str()));
  WriteTitleFile(recs);
  ASSERT_EQ(LoadTitleList(Data().Titles), 0);
  TitleNode* top = Data().Titles.Head;
  bool atEnd = false;
  StepTitlePage(StepDirection::Forward, " ", 4, top, atEnd);  // A -> E
  EXPECT_EQ(top->Aktienname.View(), "E");
  EXPECT_FALSE(atEnd);
  StepTitlePage(StepDirection::Forward, " ", 4, top, atEnd);  // E -> I
  EXPECT_EQ(top->Aktienname.View(), "I");
  EXPECT_FALSE(atEnd);
  StepTitlePage(StepDirection::Forward, " ", 4, top, atEnd);  // end: last page G..J
  EXPECT_EQ(top->Aktienname.View(), "G");
  EXPECT_TRUE(atEnd);
  StepTitlePage(StepDirection::Backward, " ", 4, top, atEnd);
  EXPECT_EQ(top->Aktienname.View(), "C");
  StepTitlePage(StepDirection::Backward, " ", 4, top, atEnd);
  // Backward from C by 4 clamps at the head and sets atEnd.
  EXPECT_EQ(top->Aktienname.View(), "A");
  EXPECT_TRUE(atEnd);
}

TEST_F(ListsTest, AllocationFailureGivesMinus203AndKeepsThePartBuilt) {
  WriteTitleFile({Rec("C"), Rec("A"), Rec("B"), Rec("D")});
  SetNodeAllocationLimit(2);
  EXPECT_EQ(LoadTitleList(Data().Titles), -203);
  // C and A were built and sorted before the third allocation failed, and they stay linked.
  EXPECT_EQ(Names(Data().Titles), (Lines{"A", "C"}));

  SetNodeAllocationLimit(0);
  // Make… calls return null on failure, while Add… calls return -203.
  EXPECT_EQ(MakeTitleNode(Rec("X")), nullptr);
  EXPECT_EQ(MakeNameNode("X"), nullptr);
  TextList text;
  EXPECT_EQ(AddTextLine("x", text), -203);
  PriceSeries s;
  EXPECT_EQ(AddPriceNode("19910101", F(1), s), -203);

  SetNodeAllocationLimit(-1);
  WritePrices("KURS0", 20);
  PriceSeries src = Source({10, 20, 30, 40, 50});
  PriceSeries out;
  Float48 lo, hi;
  std::string from, to;
  SetNodeAllocationLimit(3);
  // Three nodes are taken before the failure and kept in out.
  EXPECT_EQ(LoadPriceSeries("KURS0", 10, 'T', from, to, out, lo, hi), -203);
  EXPECT_EQ(Series(out).size(), 3u);
  SetNodeAllocationLimit(1);
  EXPECT_EQ(MovingAverageSeries(2, 10, src, out, lo, hi), -203);
  // Window 2 over 10 and 20 gives (10 + 20) / 2 = 15, and then the second node fails.
  EXPECT_EQ(Series(out), (Lines{"19910131 15.0000"}));
  SetNodeAllocationLimit(1);
  EXPECT_EQ(RelativeSeries(1, src, out), -203);
  EXPECT_EQ(Series(out).size(), 1u);
}

TEST_F(ListsTest, LoadPriceSeriesTakesTheNewestFirst) {
  WritePrices("KURS0", 100);
  PriceSeries s;
  Float48 lo, hi;
  std::string from, to;
  // The file name is matched without regard to case; the result is the node count, the 5 newest
  // prices.
  ASSERT_EQ(LoadPriceSeries("kurs0", 5, 'T', from, to, s, lo, hi), 5);
  std::vector<std::string> dates;
  std::string d = "19900102";
  for (int i = 0; i < 100; ++i, d = NextBusinessDay(d)) dates.push_back(d);
  EXPECT_EQ((Series(s)), (Lines{dates[99] + " 199.0000", dates[98] + " 198.0000",
                                dates[97] + " 197.0000", dates[96] + " 196.0000",
                                dates[95] + " 195.0000"}));
  EXPECT_EQ(from, dates[95]);
  EXPECT_EQ(to, dates[99]);
  // lo and hi are the extremes of the prices taken: 195 and 199.
  EXPECT_EQ(lo.ToDouble(), 195);
  EXPECT_EQ(hi.ToDouble(), 199);
  ASSERT_EQ(s.Head->Next->Prev, s.Head);

  // A date window, searched from the newest record backwards.
  from = dates[10];
  to = dates[12];
  // Lower-case 't' acts like 'T'; the window dates[10]..dates[12] yields three nodes with the
  // newest first.
  ASSERT_EQ(LoadPriceSeries("KURS0", 1000, 't', from, to, s, lo, hi), 3);
  EXPECT_EQ(Series(s).front(), dates[12] + " 112.0000");
  EXPECT_EQ(from, dates[10]);

  // Weekly averages are kept in the file too.
  from.clear();
  to.clear();
  int weeks = LoadPriceSeries("KURS0", 1000, 'W', from, to, s, lo, hi);
  EXPECT_EQ(weeks, 20);  // the 21st week has just begun
  // The oldest week runs Tuesday 02.01.1990 to Friday 05.01.1990, and (100 + 101 + 102 + 103) / 4
  // = 101.5 is dated on the Friday.
  EXPECT_EQ(Series(s).back(), "19900105 101.5000");
}

TEST_F(ListsTest, LoadPriceSeriesReportsMissingEmptyAndNothingTaken) {
  PriceSeries s;
  Float48 lo, hi;
  std::string from, to;
  // A missing file and a name leading out of the folder both give -2.
  EXPECT_EQ(LoadPriceSeries("FEHLT0", 5, 'T', from, to, s, lo, hi), -2);
  EXPECT_EQ(LoadPriceSeries("../x", 5, 'T', from, to, s, lo, hi), -2);
  {
    PriceFile f;
    ASSERT_EQ(OpenPriceFile("LEER0", f, FileOpenMode::CreateEmpty), 0);
  }
  // An empty price file gives -99.
  EXPECT_EQ(LoadPriceSeries("LEER0", 5, 'T', from, to, s, lo, hi), -99);
  WritePrices("TAG0", 4);  // one week: no weekly record yet
  from = "19900101";
  to = "19901231";
  EXPECT_EQ(LoadPriceSeries("TAG0", 5, 'W', from, to, s, lo, hi), 0);
  EXPECT_EQ(from, "");
  EXPECT_EQ(to, "");
  // With nothing taken, from and to are cleared and the extremes keep their start values: lo at
  // 9e10 rounded, hi at 0.
  EXPECT_EQ(lo.ToDouble(), RoundToFloat48(9e10));
  EXPECT_EQ(hi.ToDouble(), 0);
  EXPECT_TRUE(s.empty());
}

TEST_F(ListsTest, MovingAverageCarriesTheSum) {
  PriceSeries src = Source({10, 20, 30, 40});
  PriceSeries out;
  Float48 lo, hi;
  // Window 3 over 10, 20, 30, 40 gives (10 + 20 + 30) / 3 = 20 at 31.01 and (20 + 30 + 40) / 3 =
  // 30 at 30.01.
  EXPECT_EQ(MovingAverageSeries(3, 100, src, out, lo, hi), 2);
  EXPECT_EQ((Series(out)), (Lines{"19910131 20.0000", "19910130 30.0000"}));
  EXPECT_EQ(lo.ToDouble(), 20);
  EXPECT_EQ(hi.ToDouble(), 30);
  // The second argument caps the node count at 1; a window of 5, longer than the source, gives 0
  // and an empty out.
  EXPECT_EQ(MovingAverageSeries(3, 1, src, out, lo, hi), 1);
  EXPECT_EQ(MovingAverageSeries(5, 100, src, out, lo, hi), 0);
  EXPECT_TRUE(out.empty());

  // The carried sum is rounded to six-byte reals at every step, so it can
  // differ from a fresh sum of the window.
  PriceSeries tenths = Source({0.1, 0.2, 0.3, 0.7, 0.1, 0.9});
  ASSERT_EQ(MovingAverageSeries(2, 100, tenths, out, lo, hi), 5);
  // The expected values follow the same path: start from the rounded sum of the first window, then
  // each step subtracts the price leaving and adds the price entering.
  double sum = Float48Add(RoundToFloat48(0.1), RoundToFloat48(0.2));
  const double p[] = {0.1, 0.2, 0.3, 0.7, 0.1, 0.9};
  PriceNode* n = out.Head;
  for (int i = 0; i < 5; ++i, n = n->Next) {
    EXPECT_EQ(n->Kurs, F(Float48Div(sum, 2))) << i;
    if (i + 2 < 6) sum = Float48Add(Float48Sub(sum, RoundToFloat48(p[i])), RoundToFloat48(p[i + 2]));
  }
}

TEST_F(ListsTest, RelativeSeriesDividesByTheOlderPrice) {
  PriceSeries src = Source({110, 100});
  PriceSeries out;
  // The newer price is divided by the older one times 100, so 110 / 100 gives 110.
  EXPECT_EQ(RelativeSeries(1, src, out), 1);
  EXPECT_EQ((Series(out)), (Lines{"19910131 110.0000"}));
  // At most AnalysisDays nodes; a zero older price gives 0.
  Data().Config.AnalysisDays.Set(2);
  PriceSeries src2 = Source({50, 0, 40, 20});
  // With lag 1, 50 / 0 and 0 / 40 both give 0, and AnalysisDays stops the series at 2 nodes.
  EXPECT_EQ(RelativeSeries(1, src2, out), 2);
  EXPECT_EQ((Series(out)), (Lines{"19910131 0.0000", "19910130 0.0000"}));
  EXPECT_EQ(RelativeSeries(2, src2, out), 2);
  // With lag 2, 50 / 40 × 100 = 125 and 0 / 20 = 0.
  EXPECT_EQ((Series(out)), (Lines{"19910131 125.0000", "19910130 0.0000"}));
}

TEST_F(ListsTest, TextLinesAndNames) {
  TextList text;
  std::string longLine(100, 'x');
  ASSERT_EQ(AddTextLine("erste", text), 0);
  ASSERT_EQ(AddTextLine(longLine, text), 0);
  EXPECT_EQ(text.Head->Text.View(), "erste");
  // A text line is cut to 80 characters.
  EXPECT_EQ(text.Tail->Text.size(), 80u);
  EXPECT_EQ(text.Tail->Prev, text.Head);
  FreeTextList(text);
  EXPECT_TRUE(text.empty());

  NameList names;
  // File names sort like titles, so a.krs, inserted last, goes before the equal A.KRS.
  for (const char* s : {"b.krs", "A.KRS", "a.krs"}) InsertNameSorted(MakeNameNode(s), names);
  std::vector<std::string> got;
  for (NameNode* n = names.Head; n; n = n->Next) got.push_back(n->Name.Str());
  EXPECT_EQ(got, (Lines{"a.krs", "A.KRS", "b.krs"}));
}

}  // namespace
}  // namespace zov
