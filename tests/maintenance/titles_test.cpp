/*
 * Tests the title maintenance screens: creating, editing, changing, deleting and listing titles.
 * Each test queues keystrokes on the headless console, runs a screen function, then checks
 * TITEL.DAT on disk, the .KRS price files in the kurse folder, the sorted in-memory title list and
 * CurrentTitle. ScreenWhenWaiting captures the screen once the queued script runs out and the
 * screen waits for input, so a test can stop at a question. Failures are forced through the file
 * fault, node allocation and printer write hooks, and each of these is reset afterwards so later
 * steps run normally.
 */
#include "maintenance/titles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/machine/console.h"
#include "base/cp437.h"
#include "platform/files/file_faults.h"
#include "platform/files/files.h"
#include "platform/backends/scripted/headless.h"
#include "platform/print/printer_port.h"
#include "platform/machine/test_hooks.h"
#include "store/config.h"
#include "store/data_set.h"
#include "store/lists.h"
#include "store/price_file.h"
#include "store/test_hooks.h"
#include "store/title_file.h"
#include "support/data_dir.h"
#include "support/dialogs.h"
#include "support/files.h"
#include "support/pdf_tools.h"
#include "support/price_records.h"
#include "ui/printer.h"

namespace zov {
namespace {

using testing_support::ReadAll;
using testing_support::ScreenWhenWaiting;

namespace fs = std::filesystem;

using testing_support::F;

class TitlesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The mouse is off, so the queued keys alone drive the screens.
    headless::Start({.mouse = false});
    SetConfigDefaults(Data().Config);
    // Titles live in the temporary folder itself and prices in its kurse subfolder, which has to
    // exist before any price file can be created there.
    Data().Config.TitlePath.Set(dir_.path() + "/");
    fs::create_directory(dir_.path() + "/kurse");
    Data().Config.PricePath.Set(dir_.path() + "/kurse/");
    // -1 is also the value that the failure tests and TearDown restore after forcing node
    // allocation to fail with 0.
    SetNodeAllocationLimit(-1);
    ASSERT_EQ(LoadTitleList(), 0);
    // No title starts out selected; the delete test sets one explicitly when it needs the preset
    // offer.
    Data().CurrentTitle.Clear();
    SetLastPrinterStatus(0);
  }
  void TearDown() override {
    // The hooks are undone before the port is finished, and the list is freed before the title
    // file is closed; the console stops last.
    SetNodeAllocationLimit(-1);
    SetPrinterWriteFailureForTests(-1, 0);
    (void)PrinterPortFinish(0);
    (void)SetPrinterTarget("");
    FreeTitleList();
    Data().CurrentTitle.Clear();
    CloseTitleFile();
    headless::Stop();
  }

  // Only the name's case as given is used; the DOS name test creates a lowercase file to show that
  // such a file still counts.
  std::string PricePath(const std::string& name) { return dir_.path() + "/kurse/" + name; }

  // Records of TITEL.DAT as they are on disk.
  std::vector<TitleRecord> Records() {
    // Reads the raw file bytes, so records marked deleted, which are no longer in the list, are
    // still visible.
    return testing_support::RecordsOf<TitleRecord>(ReadAll(dir_.path() + "/TITEL.DAT"));
  }

  std::vector<std::string> ListNames() {
    std::vector<std::string> names;
    // Walks from Head, so the names come in list order, which is sorted by name.
    for (TitleNode* n = Data().Titles.Head; n; n = n->Next) names.push_back(n->Aktienname.Str());
    return names;
  }

  // Stores a title straight into the file and the list.
  TitleNode* AddTitle(const std::string& name, const std::string& dosName, const std::string& wpk = "") {
    // Bypasses the screens: the record is appended to TITEL.DAT, a node is inserted in sorted
    // position, and an empty price file is created.
    TitleRecord rec = MakeNewTitleRecord(name, dosName);
    rec.WPK.Set(wpk);
    // A valid index mark is set so the record passes the same field checks as one typed in.
    rec.IndexKz.Set("N");
    EXPECT_EQ(AppendTitle(rec), 0);
    TitleNode* node = MakeTitleNode(rec);
    InsertTitleSorted(node);
    PriceFile f;
    EXPECT_EQ(OpenPriceFile(dosName, f, FileOpenMode::CreateEmpty), 0);
    return node;
  }

  // The keys of one pass of NewTitle that stores a title: name, the six
  // other fields, "save", and the closing question.
  static void ScriptNewTitle(const std::string& name, bool another, bool existsAlready = false) {
    // With existsAlready the duplicate-name question follows the name, and "n" answers it so entry
    // goes on.
    headless::Keys(name);
    headless::Enter();
    if (existsAlready) headless::Keys("n");  // do not break off
    // The second field is the index mark, which accepts "j"; the stored record shows it as "J".
    for (std::string_view field : {"Chemie", "j", "Frankfurt", "50", "123456", "MUS"}) {
      headless::Keys(field);
      headless::Enter();
    }
    headless::Keys("j");                  // Satz speichern ?
    headless::Keys(another ? "n" : "j");  // Titeleingabe beenden ?
  }

  testing_support::TempDataDir dir_;
};

// ---- names ----

TEST_F(TitlesTest, DosNameFromTheFirstSevenCharacters) {
  struct Case {
    std::string name;
    std::string base;
  } cases[] = {
      {"Muster AG", "Muster_"},
      {"ABC", "ABC"},
      {"A/B Holding", "A_B_Hol"},
      {"..\\x", "___x"},
      {"a\"*+,.:", "a______"},
      {";<=>?|z", "______z"},
      {"Tab\tX\x01\x7F", "Tab_X__"},
      {"M\x81nchener", "M\x81nchen"},
  };
  // The first seven characters are kept, with path separators, DOS-reserved punctuation, tab,
  // control bytes and DEL each turned into '_'. A byte above 0x7F is kept. For example, "A/B
  // Holding" gives "A_B_Hol", and the four characters of "..\x" give "___x".
  for (const Case& c : cases) EXPECT_EQ(DosNameBase(c.name), c.base) << c.name;
}

TEST_F(TitlesTest, DosNameTakesTheFirstFreeSuffix) {
  std::string dos;
  // The base "Muster_" gets the first suffix not yet taken, which here is "0".
  ASSERT_TRUE(DeriveDosName("Muster AG", dos));
  EXPECT_EQ(dos, "Muster_0");
  // Any case of an existing file counts, and so does a title of the list
  // whose price file is missing.
  std::ofstream(PricePath("muster_0.krs")).put('x');
  AddTitle("Muster Zwei", "Muster_1");
  // With its file gone, Muster_1 is still taken because a listed title uses it, so the next free
  // suffix is 2.
  fs::remove(PricePath("Muster_1.KRS"));
  ASSERT_TRUE(DeriveDosName("Muster AG", dos));
  EXPECT_EQ(dos, "Muster_2");

  // Once the digits 0 to 9 are all taken, letters follow, starting at A.
  for (char c : std::string("0123456789")) std::ofstream(PricePath(std::string("Voll") + c + ".KRS")).put('x');
  ASSERT_TRUE(DeriveDosName("Voll", dos));
  EXPECT_EQ(dos, "VollA");
  for (char c = 'A'; c <= 'Z'; ++c) std::ofstream(PricePath(std::string("Voll") + c + ".KRS")).put('x');
  // With all 36 suffixes taken, no name can be derived.
  EXPECT_FALSE(DeriveDosName("Voll", dos));
}

// ---- NewTitle ----

TEST_F(TitlesTest, NewTitlesGetTheirRecordPriceFileAndNode) {
  ScriptNewTitle("Muster AG", true);
  // The second "Muster AG" gets the duplicate question and then Muster_1.
  ScriptNewTitle("Muster AG", true, /*existsAlready=*/true);
  ScriptNewTitle("ABC", false);
  NewTitle();
  // An empty script shows that every question asked was one the script expected, and no question
  // was left unanswered.
  EXPECT_TRUE(headless::ScriptEmpty());

  std::vector<TitleRecord> recs = Records();
  // Records are appended in entry order, whatever their names.
  ASSERT_EQ(recs.size(), 3u);
  EXPECT_EQ(recs[0].DosName.Str(), "Muster_0");
  EXPECT_EQ(recs[1].DosName.Str(), "Muster_1");
  EXPECT_EQ(recs[2].DosName.Str(), "ABC0");
  const TitleRecord& r = recs[0];
  EXPECT_EQ(r.Aktienname.Str(), "Muster AG");
  EXPECT_EQ(r.Branche.Str(), "Chemie");
  EXPECT_EQ(r.IndexKz.Str(), "J");
  EXPECT_EQ(r.Boersenplatz.Str(), "Frankfurt");
  EXPECT_EQ(r.Nennwert.Str(), "50");
  EXPECT_EQ(r.WPK.Str(), "123456");
  EXPECT_EQ(r.ReutersKz.Str(), "MUS");
  EXPECT_EQ(r.DeletionMark, ' ');
  // A new record starts with its minimum at 9999999.99 and its maximum at 0.
  EXPECT_EQ(r.KursMin, F(9999999.99));
  EXPECT_EQ(r.KursMax, F(0));
  for (const char* f : {"Muster_0.KRS", "Muster_1.KRS", "ABC0.KRS"}) {
    ASSERT_TRUE(fs::exists(PricePath(f))) << f;
    EXPECT_EQ(fs::file_size(PricePath(f)), 0u);
  }
  // Sorted by name, the newer of two equal names first.
  ASSERT_EQ(ListNames(), (std::vector<std::string>{"ABC", "Muster AG", "Muster AG"}));
  // The newer Muster AG, record 1 counting from zero, is placed before the older one.
  EXPECT_EQ(Data().Titles.Head->Next->DosName.Str(), "Muster_1");
  EXPECT_EQ(Data().Titles.Head->Next->RecordNumber, 1);
  // The title stored last becomes the current one.
  ASSERT_NE(Data().CurrentTitle.Node, nullptr);
  EXPECT_EQ(Data().CurrentTitle.Node->DosName.Str(), "ABC0");
}

TEST_F(TitlesTest, NewTitleShowsItsFileNameAndHonoursTheQuestions) {
  // Stop at "Satz speichern ?" to see the derived name.
  headless::Keys("Muster AG");
  headless::Enter();
  // Field index 1 is the index mark, which gets the valid "n"; the other fields take an "x".
  for (int i = 0; i < 6; ++i) {
    headless::Keys(i == 1 ? "n" : "x");
    headless::Enter();
  }
  std::string screen = ScreenWhenWaiting(NewTitle);
  EXPECT_NE(screen.find("DOS-Filename : Muster_0.KRS"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Satz speichern ?"), std::string::npos);
  EXPECT_NE(screen.find("Aktientitel anlegen"), std::string::npos);

  // "Nein" to saving, and Esc on the name, store nothing.
  headless::Start({.mouse = false});
  headless::Keys("Muster AG");
  headless::Enter();
  for (int i = 0; i < 6; ++i) {
    headless::Keys(i == 1 ? "n" : "x");
    headless::Enter();
  }
  headless::Keys("n");  // Satz speichern ?
  headless::Keys("n");  // Titeleingabe beenden ?
  // Esc on the name field, confirmed, and then "j" to end entry leaves NewTitle with nothing
  // stored.
  headless::Esc();
  headless::Keys("j");  // Eingabe abbrechen ?
  headless::Keys("j");  // Titeleingabe beenden ?
  NewTitle();
  EXPECT_TRUE(headless::ScriptEmpty());
  EXPECT_TRUE(Records().empty());
  EXPECT_TRUE(Data().Titles.empty());
  EXPECT_TRUE(fs::is_empty(dir_.path() + "/kurse"));
}

TEST_F(TitlesTest, ANameWithASlashStaysInsideThePriceFolder) {
  ScriptNewTitle("../A/B", false);
  NewTitle();
  ASSERT_EQ(Records().size(), 1u);
  // The dots and slashes of "../A/B" become '_', and suffix 0 follows.
  EXPECT_EQ(Records()[0].DosName.Str(), "___A_B0");
  EXPECT_TRUE(fs::exists(PricePath("___A_B0.KRS")));
  // Nothing else appeared in or beside the price folder.
  std::vector<std::string> entries;
  // The only entries are the title file, the store's lock and the price folder.
  for (const auto& e : fs::directory_iterator(dir_.path())) entries.push_back(e.path().filename());
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<std::string>{"TITEL.DAT", "ZOV.LCK", "kurse"}));  // ZOV.LCK: the store's lock
}

TEST_F(TitlesTest, FailedSavesAreReportedAndLeaveNothingBehind) {
  struct Case {
    const char* what;
    std::function<void()> breakIt;
    std::string_view message;
  } cases[] = {
      {"price folder missing", [this] { Data().Config.PricePath.Set(dir_.path() + "/fehlt/"); },
       "anlegen der Kursdatei Muster_0.KRS"},
      {"title file closed", [] { CloseTitleFile(); }, "speichern des Titels in der Titeldatei"},
      {"no memory for the node", [] { SetNodeAllocationLimit(0); }, "Speicher nicht ausgereicht"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    headless::Start({.mouse = false});
    // The title file is reopened on every pass because one case closes it.
    ASSERT_EQ(OpenTitleFile(), 0);
    // The price folder is put back because one case points it at a missing directory.
    Data().Config.PricePath.Set(dir_.path() + "/kurse/");
    std::size_t before = Records().size();
    int liveBefore = 0;
    // Counts the live records, those whose mark is a blank.
    for (const TitleRecord& r : Records()) liveBefore += r.DeletionMark == ' ';
    c.breakIt();
    headless::Keys("Muster AG");
    headless::Enter();
    for (int i = 0; i < 6; ++i) {
      headless::Keys(i == 1 ? "n" : "x");
      headless::Enter();
    }
    headless::Keys("j");  // Satz speichern ?
    std::string screen = ScreenWhenWaiting(NewTitle);
    EXPECT_NE(screen.find("Kritischer"), std::string::npos) << screen;
    EXPECT_NE(screen.find(c.message), std::string::npos) << screen;
    // The limit is lifted before the checks and before the next pass.
    SetNodeAllocationLimit(-1);
    EXPECT_TRUE(Data().Titles.empty());
    EXPECT_EQ(Data().CurrentTitle.Node, nullptr);
    EXPECT_FALSE(fs::exists(PricePath("Muster_0.KRS")));
    int live = 0;
    for (const TitleRecord& r : Records()) live += r.DeletionMark == ' ';
    EXPECT_EQ(live, liveBefore);
    // A record that was appended and then taken back by marking it '*' stays in the file, so the
    // count may grow by one.
    EXPECT_LE(Records().size(), before + 1);
  }
}

TEST_F(TitlesTest, ARecordThatCannotBeTakenBackAfterAFailedNodeIsReported) {
  ASSERT_EQ(OpenTitleFile(), 0);
  // With no memory for the node, the save has to take back its record, and the injected fault
  // makes that write fail.
  SetNodeAllocationLimit(0);
  // Write steps: the price file is created (1), the record appended (2);
  // marking it deleted (3) fails.
  SetFileFault(FileFault::IoError, 3);
  headless::Keys("Muster AG");
  headless::Enter();
  for (int i = 0; i < 6; ++i) {
    headless::Keys(i == 1 ? "n" : "x");
    headless::Enter();
  }
  headless::Keys("j");  // Satz speichern ?
  // Enter dismisses the memory message; the screen then reports the record it could not take back.
  headless::Enter();    // the memory message
  std::string screen = ScreenWhenWaiting(NewTitle);
  // Clears the fault step count so that later writes in the test and in TearDown succeed.
  ResetFileSteps();
  SetNodeAllocationLimit(-1);
  EXPECT_NE(screen.find("speichern des Titels in der Titeldatei"), std::string::npos) << screen;
  EXPECT_TRUE(Data().Titles.empty());
  // The record stays live on disk, and so does its price file.
  ASSERT_EQ(Records().size(), 1u);
  EXPECT_EQ(Records()[0].DeletionMark, ' ');
  EXPECT_TRUE(fs::exists(PricePath("Muster_0.KRS")));
}

// ---- EditTitle ----

TEST_F(TitlesTest, EditorMovesBetweenFieldsAsItShould) {
  TitleRecord rec = MakeNewTitleRecord("Muster AG", "Muster_0");
  // Up on field 1 goes to field 7; Enter on field 7 ends.
  headless::Extended(scan::kUp);
  headless::Keys("REU");
  headless::Enter();
  // Enter on field 7 ends the editor and returns 13, the ASCII code of Enter; Esc ends it with 27.
  // Only ReutersKz changed.
  EXPECT_EQ(EditTitle(18, 6, 1, rec), 13);
  EXPECT_EQ(rec.ReutersKz.Str(), "REU");
  EXPECT_EQ(rec.Aktienname.Str(), "Muster AG");

  // In field 3 an x is refused and the field asked again; j becomes J; Esc
  // on field 3 goes on to field 4, where it ends the editor.
  headless::Keys("x");
  headless::Enter();
  // The refused "x" leaves field 3 waiting for input again when the script ends. Field n sits at
  // row 6 + n - 1, so field 3 is at row 8, which is still blank.
  EXPECT_TRUE(ScreenWhenWaiting([&] { EditTitle(18, 6, 3, rec); }).size() > 0);
  EXPECT_EQ(headless::CharAt(18, 8), ' ');

  headless::Start({.mouse = false});
  headless::Keys("x");
  headless::Enter();
  headless::Keys("j");
  headless::Enter();                // on to field 4
  headless::Extended(scan::kUp);    // back to field 3
  headless::Esc();
  // Confirming Esc in field 3 keeps the "J" already stored and moves on to field 4.
  headless::Keys("j");  // Eingabe abbrechen ? -- "J" stays, on to field 4
  headless::Esc();
  headless::Keys("j");  // Eingabe abbrechen ? -- ends the editor
  // Esc confirmed on field 4 ends the editor with 27.
  EXPECT_EQ(EditTitle(18, 6, 3, rec), 27);
  EXPECT_EQ(rec.IndexKz.Str(), "J");
  EXPECT_EQ(headless::CharAt(18, 8), 'J');

  // Up on field 3 with a valid letter goes back to field 2.
  headless::Keys("n");
  headless::Extended(scan::kUp);
  headless::Keys("Bank");
  headless::Esc();
  headless::Keys("j");
  EditTitle(18, 6, 3, rec);
  EXPECT_EQ(rec.IndexKz.Str(), "N");
  // Esc confirmed in the field editor keeps the text it had.
  EXPECT_EQ(rec.Branche.Str(), "");
}

// ---- ChangeTitle ----

TEST_F(TitlesTest, RenameMovesTheNodeAndRewritesTheRecord) {
  AddTitle("Alpha", "Alpha0", "111111");
  AddTitle("Beta", "Beta0", "222222");
  AddTitle("Gamma", "Gamma0", "333333");
  // The lowercase "alpha" still picks Alpha by name.
  headless::Keys("alpha");
  headless::Enter();  // chosen by name
  headless::Keys("Zeta");
  // Two Downs go from field 1 to field 3. Three Enters then reach field 6, where the WPK is typed,
  // and Enter on field 7 ends the editor.
  headless::Extended(scan::kDown);
  headless::Extended(scan::kDown);  // on to IndexKz, left as it is
  headless::Enter();
  headless::Enter();
  headless::Enter();
  headless::Keys("999999");
  headless::Enter();
  headless::Enter();  // field 7 ends
  headless::Keys("j");  // Änderungen speichern ?
  headless::Keys("j");  // Titeländerungen beenden ?
  ChangeTitle();
  EXPECT_TRUE(headless::ScriptEmpty());

  EXPECT_EQ(ListNames(), (std::vector<std::string>{"Beta", "Gamma", "Zeta"}));
  // The renamed node moves to the tail. It keeps record number 0 and its DOS name, so the price
  // file stays the same.
  TitleNode* zeta = Data().Titles.Tail;
  EXPECT_EQ(zeta->RecordNumber, 0);
  EXPECT_EQ(Data().CurrentTitle.Node, zeta);
  EXPECT_EQ(Records()[0].Aktienname.Str(), "Zeta");
  EXPECT_EQ(Records()[0].WPK.Str(), "999999");
  EXPECT_EQ(Records()[0].DosName.Str(), "Alpha0");
  // The import finds the title by its new number at once.
  EXPECT_EQ(FindTitleByWPK("999999"), zeta);
  EXPECT_EQ(FindTitleByWPK("111111"), nullptr);
}

// While the user edits a title, another process stores prices and with
// them new extremes: the change keeps them.
TEST_F(TitlesTest, AChangeKeepsTheExtremesAnotherProcessStoredMeanwhile) {
  AddTitle("Alpha", "Alpha0", "111111");
  headless::Keys("alpha");
  headless::Enter();
  headless::Keys("Zeta");
  // Seven Enters go through every field and end the editor, before the save question.
  for (int i = 0; i < 7; ++i) headless::Enter();
  // Runs once the queued keys reach this point, playing another process. It takes the store's
  // lock, writes new extremes into record 0 and raises the lock file's counter. ChangeTitle must
  // then keep these extremes instead of writing back the ones it read earlier.
  headless::Call([&] {
    TitleRecord other = Records()[0];
    other.KursMin = F(12.5);
    other.KursMax = F(99);
    int fd = -1, lock = -1;
    ASSERT_EQ(OpenLockFile(dir_.path() + "/ZOV.LCK", lock), 0);
    ASSERT_EQ(TryLockFile(lock), 0);
    ASSERT_EQ(OpenFileForWriting(dir_.path() + "/TITEL.DAT", WriteOpen::Existing, fd), 0);
    ASSERT_EQ(WriteAt(fd, &other, sizeof other, 0), 0);
    (void)CloseFile(fd);
    WriteLockCounter(lock, ReadLockCounter(lock) + 1);
    (void)CloseFile(lock);
  });
  headless::Keys("j");  // Änderungen speichern ?
  headless::Keys("j");  // Titeländerungen beenden ?
  ChangeTitle();
  EXPECT_TRUE(headless::ScriptEmpty());
  EXPECT_EQ(Records()[0].Aktienname.Str(), "Zeta");
  EXPECT_EQ(Records()[0].KursMin, F(12.5));
  EXPECT_EQ(Records()[0].KursMax, F(99));
  // The list node gets the new maximum as well.
  EXPECT_EQ(Data().Titles.Head->KursMax, F(99));
}

TEST_F(TitlesTest, CaseOnlyRenameKeepsTheNodeInPlace) {
  TitleNode* older = AddTitle("muster ag", "muster_0");
  TitleNode* newer = AddTitle("MUSTER ag", "MUSTER_1");
  // Of two names that are equal apart from case, the newer one heads the list.
  ASSERT_EQ(Data().Titles.Head, newer);
  // Pick the second line in the picker: the older title.
  headless::Extended(scan::kF1);
  headless::Extended(scan::kDown);
  headless::Enter();
  headless::Keys("MUSTER AG");
  for (int i = 0; i < 7; ++i) headless::Enter();
  headless::Keys("j");  // Änderungen speichern ?
  headless::Keys("j");  // Titeländerungen beenden ?
  ChangeTitle();
  EXPECT_TRUE(headless::ScriptEmpty());
  EXPECT_EQ(Records()[0].Aktienname.Str(), "MUSTER AG");
  EXPECT_EQ(older->Aktienname.Str(), "MUSTER AG");
  // Re-inserting would have put it before the equal name.
  EXPECT_EQ(Data().Titles.Head, newer);
  EXPECT_EQ(Data().Titles.Tail, older);
  EXPECT_EQ(Data().CurrentTitle.Node, older);
}

TEST_F(TitlesTest, ChangeLeftWithEscChangesNothing) {
  AddTitle("Alpha", "Alpha0", "111111");
  // A byte snapshot of the file, compared after the aborted change.
  std::string before = ReadAll(dir_.path() + "/TITEL.DAT");
  headless::Keys("Alpha");
  headless::Enter();
  headless::Keys("Omega");
  headless::Esc();
  headless::Keys("j");  // Eingabe abbrechen ?
  headless::Keys("j");  // Titeländerungen beenden ?
  ChangeTitle();
  EXPECT_TRUE(headless::ScriptEmpty());
  EXPECT_EQ(ReadAll(dir_.path() + "/TITEL.DAT"), before);
  EXPECT_EQ(ListNames(), std::vector<std::string>{"Alpha"});
}

// ---- DeleteTitle ----

TEST_F(TitlesTest, DeletingMarksTheRecordAndErasesThePrices) {
  AddTitle("Alpha", "Alpha0");
  AddTitle("Beta", "Beta0");
  {
    PriceFile f;
    ASSERT_EQ(OpenPriceFile("Beta0", f), 0);
    // Three price records give the count that the confirmation screen shows.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(AppendPrice(f, MakePriceRecord("19940103", F(10), 'T')), 0);
  }
  headless::Keys("Beta");
  headless::Enter();
  std::string screen = ScreenWhenWaiting(DeleteTitle);
  EXPECT_NE(screen.find("Kursdatensätze: 3"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Diesen Titel wirklich löschen ?"), std::string::npos);

  headless::Start({.mouse = false});
  headless::Keys("Beta");
  headless::Enter();
  headless::Keys("j");  // wirklich löschen ?
  screen = ScreenWhenWaiting(DeleteTitle);
  EXPECT_NE(screen.find("Titel wurde erfolgreich gelöscht !"), std::string::npos) << screen;
  // The deleted Beta record stays in the file, marked with '*'; Alpha's record is untouched.
  EXPECT_EQ(Records()[1].DeletionMark, '*');
  EXPECT_EQ(Records()[0].DeletionMark, ' ');
  EXPECT_FALSE(fs::exists(PricePath("Beta0.KRS")));
  EXPECT_EQ(ListNames(), std::vector<std::string>{"Alpha"});

  // The only title left: the list and CurrentTitle end up empty.
  headless::Start({.mouse = false});
  // With a current title set, the screen offers it and Enter accepts it.
  Data().CurrentTitle.Set(Data().Titles.Head);
  headless::Enter();  // the offered title
  headless::Keys("j");  // wirklich löschen ?
  headless::Enter();    // message
  headless::Keys("j");  // Titellöschungen beenden ?
  DeleteTitle();
  EXPECT_TRUE(headless::ScriptEmpty());
  EXPECT_TRUE(Data().Titles.empty());
  EXPECT_EQ(Data().CurrentTitle.Node, nullptr);
  EXPECT_EQ(Records()[0].DeletionMark, '*');
  EXPECT_FALSE(fs::exists(PricePath("Alpha0.KRS")));
}

TEST_F(TitlesTest, DeletionThatCannotBeWrittenKeepsTheTitle) {
  AddTitle("Alpha", "Alpha0");
  AddTitle("Beta", "Beta0");
  // With the title file closed, the deletion mark cannot be written.
  CloseTitleFile();
  headless::Keys("Beta");
  headless::Enter();
  headless::Keys("j");  // wirklich löschen ?
  std::string screen = ScreenWhenWaiting(DeleteTitle);
  EXPECT_NE(screen.find("Fehler beim Löschen"), std::string::npos) << screen;
  EXPECT_EQ(ListNames(), (std::vector<std::string>{"Alpha", "Beta"}));
  EXPECT_TRUE(fs::exists(PricePath("Beta0.KRS")));

  // "Nein" keeps it too; CurrentTitle becomes the first title.
  ASSERT_EQ(OpenTitleFile(), 0);
  headless::Start({.mouse = false});
  headless::Keys("Beta");
  headless::Enter();
  headless::Keys("n");  // wirklich löschen ?
  headless::Keys("j");  // Titellöschungen beenden ?
  DeleteTitle();
  EXPECT_EQ(ListNames(), (std::vector<std::string>{"Alpha", "Beta"}));
  // After the deletion is refused, CurrentTitle falls back to the first title in the list.
  EXPECT_EQ(Data().CurrentTitle.Node, Data().Titles.Head);
  EXPECT_EQ(Records()[1].DeletionMark, ' ');
}

// ---- PrintTitles ----

class PrintTitlesTest : public TitlesTest {
 protected:
  // Titles are named "Titel 01" upward, with DOS names "Titel_01" and so on. Title 2 has real
  // extremes, a Branche of the full 20 characters, and an empty Boersenplatz and index mark, to
  // test column widths and padding.
  void AddNumbered(int count) {
    for (int i = 1; i <= count; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "Titel %02d", i);
      char dos[16];
      std::snprintf(dos, sizeof dos, "Titel_%02d", i);
      TitleRecord rec = MakeNewTitleRecord(name, dos);
      rec.Branche.Set("Chemie");
      rec.IndexKz.Set("J");
      rec.Boersenplatz.Set("Frankfurt");
      rec.Nennwert.Set("50");
      rec.WPK.Set("123456");
      rec.ReutersKz.Set("TIT");
      if (i == 2) {
        rec.KursMin = F(12.5);
        rec.KursMax = F(1234.567);
        rec.Branche.Set("Maschinenbau Anlagen");  // all 20 characters
        rec.Boersenplatz.Set("");
        rec.IndexKz.Set("");
      }
      ASSERT_EQ(AppendTitle(rec), 0);
    }
    ASSERT_EQ(LoadTitleList(), 0);
  }
  // Splits text on CRLF. Text that ends in CRLF gives no empty last line, since the loop stops
  // when pos reaches the end. For example, "a\r\nb\r\n" gives {"a","b"}.
  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
      std::size_t end = text.find("\r\n", pos);
      if (end == std::string::npos) {
        lines.push_back(text.substr(pos));
        break;
      }
      lines.push_back(text.substr(pos, end - pos));
      pos = end + 2;
    }
    return lines;
  }
};

// The printout's three header lines; the third is 74 '=' characters.
const std::string kHeader1 = "Aktienname                Dos-Name     Branche              I Boersenplatz";
const std::string kHeader2 = "                          Nennwert   WPK    Reuter  KursMin   KursMax";
const std::string kHeader3(74, '=');

TEST_F(PrintTitlesTest, ThirtyThreeTitlesFillTwoPrinterPages) {
  // Each title takes two lines. Page one holds 4 header lines and 32 titles, which is 68 lines.
  // Page two holds 4 header lines and title 33, for 74 lines in all.
  AddNumbered(33);
  ASSERT_TRUE(SetPrinterTarget("file:liste.prn"));
  // "d" picks the printer in place of the preset screen output.
  headless::Keys("d");
  headless::Enter();
  // The count comes as soon as the printout is handed over.
  std::string screen = ScreenWhenWaiting(PrintTitles);
  EXPECT_NE(screen.find(" 33 Titelsätze gedruckt !"), std::string::npos) << screen;

  std::vector<std::string> lines = Lines(ReadAll("liste.prn"));
  ASSERT_EQ(lines.size(), 68u + 4 + 2);
  EXPECT_EQ(ReadAll("liste.prn").substr(ReadAll("liste.prn").size() - 2), "\r\n");
  EXPECT_EQ(lines[0], kHeader1);
  EXPECT_EQ(lines[1], kHeader2);
  EXPECT_EQ(lines[2], kHeader3);
  EXPECT_EQ(lines[3], "");
  EXPECT_EQ(lines[4], "Titel 01                  Titel_01.KRS Chemie               J Frankfurt");
  // The minimum and maximum print with two decimals; 1234.567 on the next title shows as 1234.57.
  EXPECT_EQ(lines[5], "                          50         123456 TIT     9999999.99  0.00       ");
  // With empty index mark and Boersenplatz, the line ends in padding right after the full Branche.
  EXPECT_EQ(lines[6], "Titel 02                  Titel_02.KRS Maschinenbau Anlagen  ");
  EXPECT_EQ(lines[7], "                          50         123456 TIT     12.50      1234.57     ");
  EXPECT_EQ(lines[66].substr(0, 8), "Titel 32");
  // The second page: a form feed, the header again, title 33.
  EXPECT_EQ(lines[68], "\f" + kHeader1);
  EXPECT_EQ(lines[69], kHeader2);
  EXPECT_EQ(lines[70], kHeader3);
  EXPECT_EQ(lines[71], "");
  EXPECT_EQ(lines[72].substr(0, 8), "Titel 33");
  // The second line of a title is padded to 75 characters.
  EXPECT_EQ(lines[73].size(), 75u);
}

TEST_F(PrintTitlesTest, ThirtyThreeTitlesAsPdfGiveTwoPagesWithTheirLines) {
  if (!testing_support::HavePoppler()) GTEST_SKIP() << "poppler-utils missing";
  AddNumbered(32);
  // The name is stored in CP437, and the PDF text must show the umlauts again.
  TitleRecord umlauts = MakeNewTitleRecord(Utf8ToCp437("Zürich Öl AG"), "ZUERICH");
  umlauts.Branche.Set(Utf8ToCp437("Mineralöl"));
  ASSERT_EQ(AppendTitle(umlauts), 0);
  ASSERT_EQ(LoadTitleList(), 0);
  ASSERT_TRUE(SetPrinterTarget("pdf:ausdrucke"));
  headless::Keys("d");
  headless::Enter();
  std::string screen = ScreenWhenWaiting(PrintTitles);
  EXPECT_NE(screen.find(" 33 Titelsätze gedruckt !"), std::string::npos) << screen;

  const std::string pdf = dir_.path() + "/ausdrucke/ZOV0001.PDF";
  // The first PDF printout gets number 0001 in the ausdrucke folder of the data directory.
  EXPECT_EQ(LastPdfPrintout(), "ausdrucke/ZOV0001.PDF");
  EXPECT_EQ(testing_support::PdfPages(pdf), 2);
  // At 10 characters per inch, each character is 72 / 10 = 7.2 points wide.
  std::string text = testing_support::PdfText(pdf, 7.2);  // 10 characters per inch
  // The extracted text separates pages with a form feed.
  std::size_t page2 = text.find('\f');
  ASSERT_NE(page2, std::string::npos) << text;
  EXPECT_NE(text.find(kHeader1), std::string::npos) << text;
  EXPECT_NE(text.find(kHeader1, page2), std::string::npos) << text;
  EXPECT_NE(text.find("Titel 01                  Titel_01.KRS Chemie               J Frankfurt"),
            std::string::npos) << text;
  EXPECT_NE(text.find(kHeader3), std::string::npos) << text;
  EXPECT_NE(text.find("\n                           50         123456 TIT     12.50      1234.57"),
            std::string::npos) << text;
  EXPECT_LT(text.find("Titel 32"), page2);
  std::size_t last = text.find("Zürich Öl AG              ZUERICH.KRS  Mineralöl");
  EXPECT_NE(last, std::string::npos) << text;
  EXPECT_GT(last, page2);
}

TEST_F(PrintTitlesTest, QueueRefusingTheListIsAPrinterError) {
  AddNumbered(3);
  std::string bin = dir_.path() + "/bin";
  fs::create_directory(bin);
  { std::ofstream(bin + "/lp") << "#!/bin/sh\nexit 1\n"; }
  fs::permissions(bin + "/lp", fs::perms::owner_all);
  const char* oldPath = std::getenv("PATH");
  std::string saved = oldPath ? oldPath : "";
  setenv("PATH", bin.c_str(), 1);
  ASSERT_TRUE(SetPrinterTarget("lp:Buero"));
  headless::Keys("d");
  headless::Enter();
  std::string screen = ScreenWhenWaiting(PrintTitles);
  setenv("PATH", saved.c_str(), 1);
  EXPECT_NE(screen.find("Fehler bei Zugriff auf Drucker"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("gedruckt"), std::string::npos);
}

TEST_F(PrintTitlesTest, ScreenPagesOfFiveTitles) {
  AddNumbered(7);
  // Enter accepts the preset "B", which lists the titles on the screen.
  headless::Enter();  // "B" as preset
  std::string screen = ScreenWhenWaiting(PrintTitles);
  // On screen the header starts at row 8 and the titles at row 12, two rows each. Title 5 ends the
  // page at row 20, and row 22 is blank.
  EXPECT_EQ(headless::Row(8).substr(2, 74), kHeader1);
  EXPECT_EQ(headless::Row(10).substr(2, 74), kHeader3);
  EXPECT_EQ(headless::Row(12).substr(2, 8), "Titel 01");
  EXPECT_EQ(headless::Row(13).substr(2, 75),
            "                          50         123456 TIT     9999999.99  0.00       ");
  EXPECT_EQ(headless::Row(20).substr(2, 8), "Titel 05");
  EXPECT_EQ(headless::Row(22).substr(2, 75), std::string(75, ' '));
  // The page waits for a key and says so.
  EXPECT_EQ(headless::RowUtf8(25), "   Nächste Seite mit beliebiger Taste,  Abbruch mit <ESC>");

  // A key shows the next page; the last one says that it is the last.
  headless::Start({.mouse = false});
  headless::Enter();
  headless::Keys(" ");
  screen = ScreenWhenWaiting(PrintTitles);
  EXPECT_EQ(headless::Row(12).substr(2, 8), "Titel 06");
  EXPECT_EQ(headless::RowUtf8(25), "   Ende der Liste,  weiter mit beliebiger Taste");

  // After the last page a key gives the count.
  headless::Start({.mouse = false});
  headless::Enter();
  headless::Keys(" ");
  headless::Keys(" ");
  screen = ScreenWhenWaiting(PrintTitles);
  EXPECT_NE(screen.find(" 7 Titelsätze gedruckt !"), std::string::npos) << screen;
  // The last page shows titles 6 and 7 at rows 12 and 14 and leaves row 16 blank.
  EXPECT_EQ(headless::Row(12).substr(2, 8), "Titel 06");
  EXPECT_EQ(headless::Row(14).substr(2, 8), "Titel 07");
  EXPECT_EQ(headless::Row(16).substr(2, 8), "        ");

  // Esc at the page break and "Ja" to the question stop it quietly.
  headless::Start({.mouse = false});
  headless::Enter();
  headless::Esc();
  headless::Keys("j");  //  Ausgabe abbrechen ?
  PrintTitles();
  EXPECT_TRUE(headless::ScriptEmpty());
}

TEST_F(PrintTitlesTest, PrinterFailuresAreReported) {
  AddNumbered(3);
  // A printer that cannot be reached: asked until the user gives up.
  ASSERT_TRUE(SetPrinterTarget("file:" + dir_.path() + "/fehlt/liste.prn"));
  headless::Keys("d");
  headless::Enter();
  // "n" to the abort question makes the screen try the printer again; the "j" that follows gives
  // up.
  headless::Keys("n");  // Druckerfehler ! Druck abbrechen ?
  headless::Keys("j");
  PrintTitles();
  EXPECT_TRUE(headless::ScriptEmpty());

  // A write failing in the middle of a line stops the listing with the
  // error line instead of the count.
  headless::Start({.mouse = false});
  ASSERT_TRUE(SetPrinterTarget("file:liste.prn"));
  // Writes fail with EIO once 400 bytes are out, so the file holds exactly 400 bytes.
  SetPrinterWriteFailureForTests(400, EIO);
  headless::Keys("d");
  headless::Enter();
  std::string screen = ScreenWhenWaiting(PrintTitles);
  EXPECT_NE(screen.find("Fehler bei Zugriff auf Drucker: I/O Fehler"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("gedruckt"), std::string::npos);
  EXPECT_EQ(ReadAll("liste.prn").size(), 400u);

  // A print command that fails: the listing is not reported as printed.
  headless::Start({.mouse = false});
  SetPrinterWriteFailureForTests(-1, 0);
  // The shell command takes all the output but exits with status 2, which counts as a printer
  // error.
  ASSERT_TRUE(SetPrinterTarget("command:cat >/dev/null; exit 2"));
  headless::Keys("d");
  headless::Enter();
  screen = ScreenWhenWaiting(PrintTitles);
  EXPECT_NE(screen.find("Fehler bei Zugriff auf Drucker"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("gedruckt"), std::string::npos);
}

}  // namespace
}  // namespace zov
