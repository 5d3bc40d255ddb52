/*
 * Tests the verified file copy and the backup and restore dialogs built on it, using a headless
 * screen and a temporary data folder. The fixture points the title path at that folder and the
 * price path at its kurse subfolder, maps the drives into it, and resets the copy-fault and
 * free-space hooks both before and after each test, so a fault set in one test never carries into
 * the next. The dialogs read their answers from a key script, so each test queues its keys before
 * it calls BackupFiles or RestoreFiles. ScreenWhenWaiting runs a dialog and captures the screen at
 * the point where it waits for a key, while PanelLine reads the report panel once the dialog has
 * finished.
 */
#include "maintenance/backup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "maintenance/test_hooks.h"
#include "base/cp437.h"
#include "platform/files/drives.h"
#include "platform/backends/scripted/headless.h"
#include "platform/files/settings.h"
#include "store/config.h"
#include "store/data_set.h"
#include "store/lists.h"
#include "store/price_file.h"
#include "store/test_hooks.h"
#include "store/title_file.h"
#include "support/data_dir.h"
#include "support/dialogs.h"
#include "support/files.h"

namespace zov {
namespace {

using testing_support::ReadAll;
using testing_support::ScreenWhenWaiting;
using testing_support::WriteAll;

namespace fs = std::filesystem;

// Writes the records in the order given, so a test controls the order in which they appear in the
// title file.
std::string TitleFileBytes(const std::vector<TitleRecord>& recs) { return testing_support::BytesOf(recs); }

// The text of a panel line (screen row y), from the panel's second column.
std::string PanelLine(int y) {
  // Skips the first three columns and keeps 74 characters, then trims trailing blanks so expected
  // texts need no padding; a row shorter than three characters would make substr throw.
  std::string row = headless::Row(y).substr(3, 74);
  while (!row.empty() && row.back() == ' ') row.pop_back();
  return row;
}

// Sorted so that comparisons do not depend on directory iteration order; a missing folder gives an
// empty list, which lets tests check that a folder was never created.
std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> out;
  if (!fs::exists(dir)) return out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

class BackupTest : public ::testing::Test {
 protected:
  // Headless starts before anything draws, and the drives are reset into the temp folder so A:
  // resolves to its backup subfolder, as the README test further down checks.
  void SetUp() override {
    headless::Start({.mouse = false});
    ClearSettings();
    ResetDrives(dir_.path());
    SetCopyFaultForTests(CopyFault::None);
    SetDriveFreeBytesForTests(nullptr);
    SetConfigDefaults(Data().Config);
    Data().Config.TitlePath.Set(dir_.path() + "/");
    // The kurse folder has to exist before the price path names it, because MakeDataSet writes
    // price files straight into it.
    fs::create_directory(Kurse());
    Data().Config.PricePath.Set(Kurse() + "/");
  }
  // The hooks are reset here as well as in SetUp, and the title list is freed before its file is
  // closed and headless is stopped.
  void TearDown() override {
    SetCopyFaultForTests(CopyFault::None);
    SetDriveFreeBytesForTests(nullptr);
    FreeTitleList();
    CloseTitleFile();
    ClearSettings();
    headless::Stop();
  }

  std::string Kurse() const { return dir_.path() + "/kurse"; }
  std::string Backup() const { return dir_.path() + "/backup"; }

  // Titles Alpha, Beta and a deleted Gamma, each with a price file of its
  // own content; the title list loaded.
  void MakeDataSet() {
    // Only Alpha and Beta are live, so a backup copies three files: the title file and two price
    // files.
    TitleRecord a = MakeNewTitleRecord("Alpha", "ALPHA0");
    TitleRecord b = MakeNewTitleRecord("Beta", "BETA0");
    TitleRecord g = MakeNewTitleRecord("Gamma", "GAMMA0");
    // The deletion mark makes the backup skip Gamma's price file, although GAMMA0.KRS exists.
    g.DeletionMark = '*';
    // Beta is written before Alpha, yet the reports expect Alpha first, so the copy order does not
    // follow the order of the records in the file.
    WriteAll(dir_.path() + "/TITEL.DAT", TitleFileBytes({b, a, g}));
    // At 5003 bytes, Alpha's price file is the largest, which the free-space test depends on.
    WriteAll(Kurse() + "/ALPHA0.KRS", std::string(5000, 'a') + "end");
    WriteAll(Kurse() + "/BETA0.KRS", std::string(32, 'b'));
    WriteAll(Kurse() + "/GAMMA0.KRS", "gamma");
    ASSERT_EQ(LoadTitleList(), 0);
  }

  testing_support::TempDataDir dir_;
};

// ---- the verified copy ----

TEST_F(BackupTest, CopyRefusesToCopyAFileOntoItself) {
  WriteAll(dir_.path() + "/x.dat", "original");
  MapDrive('D', dir_.path());
  const std::string src = dir_.path() + "/x.dat";
  // Three names for the same file: the exact path, the same path in different case, and drive D:,
  // which is mapped to the data folder. Each one must be refused and leave the source unchanged.
  for (std::string target : {src, dir_.path() + "/X.DAT", std::string("D:x.dat")}) {
    EXPECT_EQ(CopyFile(src, target), kCopySameOrBad) << target;
    EXPECT_EQ(ReadAll(src), "original") << target;
  }
}

TEST_F(BackupTest, CopyWritesAVerifiedCopyThroughTheDriveTable) {
  fs::create_directory(Backup());
  std::string data(5000, 'x');
  // Fills the file with varying bytes, so a mismatch anywhere in the 5000 bytes would fail the
  // comparison.
  for (int i = 0; i < 5000; ++i) data[static_cast<std::size_t>(i)] = static_cast<char>(i * 7);
  WriteAll(dir_.path() + "/big.dat", data);
  WriteAll(Backup() + "/BIG.DAT", "older copy");
  // A lowercase drive letter is accepted; the older copy is replaced, and the file listing shows
  // that no scratch file remains.
  EXPECT_EQ(CopyFile(dir_.path() + "/big.dat", "a:BIG.DAT"), 0);
  EXPECT_EQ(ReadAll(Backup() + "/BIG.DAT"), data);
  EXPECT_EQ(Names(Backup()), std::vector<std::string>{"BIG.DAT"});
}

TEST_F(BackupTest, CopyFailuresLeaveTheOldTargetAndNoScratchFile) {
  fs::create_directory(Backup());
  WriteAll(dir_.path() + "/src.dat", std::string(3000, 's'));
  struct Case {
    const char* what;
    CopyFault fault;
    long long freeBytes;  // of drive A:, -2: the real value
    int result;
  } cases[] = {
      {"read back differs", CopyFault::ReadBackDiffers, -2, kCopySameOrBad},
      {"short write", CopyFault::ShortWrite, -2, kCopyDiskFull},
      {"exactly as large as the free space", CopyFault::None, 3000, kCopyDiskFull},
      {"no medium", CopyFault::None, -1, kCopyNoMedium},
  };
  // Each case restores the old backup first, so the checks below show that a failed copy leaves
  // the previous target intact.
  for (const Case& c : cases) {
    WriteAll(Backup() + "/SRC.DAT", "previous backup");
    SetCopyFaultForTests(c.fault, "SRC.DAT");
    if (c.freeBytes != -2) {
      long long v = c.freeBytes;
      // The value is captured by copy, so the lambda does not depend on the loop variable.
      SetDriveFreeBytesForTests([v](char) { return v; });
    } else {
      SetDriveFreeBytesForTests(nullptr);
    }
    EXPECT_EQ(CopyFile(dir_.path() + "/src.dat", "A:SRC.DAT"), c.result) << c.what;
    EXPECT_EQ(ReadAll(Backup() + "/SRC.DAT"), "previous backup") << c.what;
    EXPECT_EQ(Names(Backup()), std::vector<std::string>{"SRC.DAT"}) << c.what;
  }
  // One byte more than the 3000-byte source is enough, so a file exactly the size of the free
  // space counts as not fitting.
  SetDriveFreeBytesForTests([](char) { return 3001LL; });
  EXPECT_EQ(CopyFile(dir_.path() + "/src.dat", "A:SRC.DAT"), 0);
  EXPECT_EQ(ReadAll(Backup() + "/SRC.DAT"), std::string(3000, 's'));
}

TEST_F(BackupTest, CopyReportsAMissingSourceAndAnUnreadyDrive) {
  fs::create_directory(Backup());
  // A missing source gives the raw error code 2, the same number the backup report prints as
  // "Fehler:  2".
  EXPECT_EQ(CopyFile(dir_.path() + "/none.dat", "A:NONE.DAT"), 2);
  WriteAll(dir_.path() + "/s.dat", "s");
  // A letter that names no directory has no medium; nothing lands in the
  // current directory under a name with a colon.
  EXPECT_EQ(CopyFile(dir_.path() + "/s.dat", "F:S.DAT"), kCopyNoMedium);
  // Q is tried as well, so the result holds for any unmapped letter and not only for F.
  EXPECT_EQ(CopyFile(dir_.path() + "/s.dat", "Q:S.DAT"), kCopyNoMedium);
  EXPECT_FALSE(fs::exists(dir_.path() + "/F:S.DAT"));
  EXPECT_FALSE(fs::exists(dir_.path() + "/Q:S.DAT"));
}

// H is mapped, yet the free space is asked of the current drive: with 50 bytes there the 100-byte
// copy fails, and with a million bytes there it succeeds even though every other letter reports
// only 50.
TEST_F(BackupTest, ForALetterAfterGTheCurrentDriveDecides) {
  fs::create_directory(dir_.path() + "/h");
  MapDrive('H', dir_.path() + "/h");
  WriteAll(dir_.path() + "/s.dat", std::string(100, 's'));
  const char current = CurrentDrive();
  SetDriveFreeBytesForTests([current](char l) { return l == current ? 50LL : 1000000LL; });
  EXPECT_EQ(CopyFile(dir_.path() + "/s.dat", "H:S.DAT"), kCopyDiskFull);
  SetDriveFreeBytesForTests([current](char l) { return l == current ? 1000000LL : 50LL; });
  EXPECT_EQ(CopyFile(dir_.path() + "/s.dat", "H:S.DAT"), 0);
}

// ---- backup ----

TEST_F(BackupTest, BackupCopiesTheTitleFileAndThePriceFilesOfLiveTitles) {
  // One Enter answers the diskette message; the key that would end the dialog is left unscripted,
  // so ScreenWhenWaiting captures the final screen.
  MakeDataSet();
  headless::Enter();  // the diskette message
  // The count of files stays on the screen until a key is pressed.
  std::string screen = ScreenWhenWaiting(BackupFiles);
  // Reports start on row 10, one per row, so the three copies fill rows 10 to 12 and the count
  // appears on row 13.
  EXPECT_EQ(PanelLine(13), "3 Dateien gesichert");
  EXPECT_NE(screen.find("Weiter mit einer beliebigen Taste"), std::string::npos) << screen;
  // The default backup folder, inside the data folder, is made when it is
  // missing.
  EXPECT_EQ(Names(Backup()), (std::vector<std::string>{"ALPHA0.KRS", "BETA0.KRS", "TITEL.DAT"}));
  EXPECT_EQ(ReadAll(Backup() + "/TITEL.DAT"), ReadAll(dir_.path() + "/TITEL.DAT"));
  EXPECT_EQ(ReadAll(Backup() + "/ALPHA0.KRS"), ReadAll(Kurse() + "/ALPHA0.KRS"));
  EXPECT_EQ(ReadAll(Backup() + "/BETA0.KRS"), ReadAll(Kurse() + "/BETA0.KRS"));
  EXPECT_EQ(PanelLine(10), "Datei TITEL.DAT kopiert");
  EXPECT_EQ(PanelLine(11), "Datei ALPHA0.KRS kopiert");
  EXPECT_EQ(PanelLine(12), "Datei BETA0.KRS kopiert");
}

TEST_F(BackupTest, BackupOfAnEmptyTitleListCopiesNothing) {
  // With no titles, nothing is copied, not even the title file, and the count is the first report
  // on row 10.
  ASSERT_EQ(LoadTitleList(), 0);
  headless::Enter();
  headless::Key(' ');
  BackupFiles();
  EXPECT_TRUE(Names(Backup()).empty());
  EXPECT_EQ(PanelLine(10), "0 Dateien gesichert");
}

TEST_F(BackupTest, AFolderMappedInTheSettingsIsADriveThatIsNotReady) {
  MakeDataSet();
  const std::string stick = dir_.path() + "/stick";
  // A settings entry that maps A: to a folder that does not exist gives the critical disk error,
  // and the folder is not created.
  SetSetting("A:", stick);
  headless::Enter();  // the diskette message
  std::string screen = ScreenWhenWaiting(BackupFiles);
  EXPECT_NE(screen.find("Kritischer Disketten/Plattenfehler"), std::string::npos);
  EXPECT_NE(screen.find("Entweder ist keine Diskette eingelegt"), std::string::npos);
  EXPECT_FALSE(fs::exists(stick));
}

TEST_F(BackupTest, AFailedVerificationIsReportedAndTheFileCopiedAgainOnNein) {
  MakeDataSet();
  // The first run captures the report of the failed verification, which uses the same message as a
  // copy onto itself.
  SetCopyFaultForTests(CopyFault::ReadBackDiffers, "ALPHA0.KRS");
  headless::Enter();  // the diskette message
  headless::Key(' ');  // read after the title file's report
  std::string screen = ScreenWhenWaiting(BackupFiles);
  EXPECT_NE(screen.find("Quell-und Zieldatei sind identisch !"), std::string::npos);

  // The second run starts over with a fresh list and backup folder. Answering "n" retries the
  // file, and the matching copy at the end shows that the fault only hit the first attempt.
  fs::remove_all(Backup());
  FreeTitleList();
  MakeDataSet();
  SetCopyFaultForTests(CopyFault::ReadBackDiffers, "ALPHA0.KRS");
  headless::Enter();
  headless::Key(' ');
  headless::Enter();   // the message
  headless::Key(' ');  // read after the report
  headless::Keys("n");  // do not break off: the file is copied again
  headless::Keys("   ");  // read after the next two reports, then the end
  BackupFiles();
  // Confirms that every scripted key was read, so no dialog step was skipped.
  EXPECT_TRUE(headless::ScriptEmpty());
  EXPECT_EQ(ReadAll(Backup() + "/ALPHA0.KRS"), ReadAll(Kurse() + "/ALPHA0.KRS"));
  EXPECT_EQ(ReadAll(Backup() + "/BETA0.KRS"), ReadAll(Kurse() + "/BETA0.KRS"));
}

TEST_F(BackupTest, AMissingPriceFileIsReportedAndJaStopsTheBackup) {
  MakeDataSet();
  fs::remove(Kurse() + "/ALPHA0.KRS");
  headless::Enter();
  headless::Key(' ');  // read after the title file's report
  headless::Key(' ');  // read after the failed report
  // "j" stops the backup after the failure, so only the title file has been copied, and the count
  // uses the singular form.
  headless::Keys("j");
  headless::Key(' ');
  BackupFiles();
  EXPECT_EQ(PanelLine(11), "Datei ALPHA0.KRS nicht kopiert ! Fehler:  2");
  EXPECT_EQ(PanelLine(12), "1 Datei gesichert");
  EXPECT_EQ(Names(Backup()), std::vector<std::string>{"TITEL.DAT"});
}

TEST_F(BackupTest, ADiskWithoutRoomForAllFilesIsReportedBeforeTheFirstCopy) {
  MakeDataSet();
  // The three files together need more than 400 bytes, and the check runs before any copy, so not
  // even the title file is written.
  SetDriveFreeBytesForTests([](char) { return 400LL; });  // room for TITEL.DAT only
  headless::Enter();  // the diskette message
  std::string screen = ScreenWhenWaiting(BackupFiles);
  EXPECT_NE(screen.find("Zu wenig Platz"), std::string::npos) << screen;
  EXPECT_NE(screen.find("frei sind 400 Bytes."), std::string::npos) << screen;
  EXPECT_TRUE(Names(Backup()).empty());

  // The second run acknowledges the shortage message, and the dialog ends with a count of zero.
  headless::Enter();
  headless::Enter();  // the message
  headless::Key(' ');
  BackupFiles();
  EXPECT_TRUE(Names(Backup()).empty());
  EXPECT_EQ(PanelLine(10), "0 Dateien gesichert");
}

TEST_F(BackupTest, FromTheEleventhReportOnThePanelScrolls) {
  std::vector<TitleRecord> recs;
  // Twelve live titles TA to TL, each with a price file, give 13 copy reports in total, counting
  // TITEL.DAT.
  for (int i = 0; i < 12; ++i) {
    std::string n = "T" + std::string(1, static_cast<char>('A' + i));
    recs.push_back(MakeNewTitleRecord(n, n));
    WriteAll(Kurse() + "/" + n + ".KRS", n);
  }
  WriteAll(dir_.path() + "/TITEL.DAT", TitleFileBytes(recs));
  ASSERT_EQ(LoadTitleList(), 0);
  headless::Enter();
  // A key is read after each report; the last one ends the dialog.
  headless::Keys(std::string(14, ' '));
  BackupFiles();
  EXPECT_TRUE(headless::ScriptEmpty());
  // 13 reports in 11 lines: from the 11th on the panel scrolls after each
  // report, so the newest stands on the second-last line.
  EXPECT_EQ(PanelLine(10), "Datei TC.KRS kopiert");
  // The panel spans rows 10 to 20. TITEL.DAT, TA and TB have scrolled off the top, the newest
  // report sits on row 19, and the count sits on row 20.
  EXPECT_EQ(PanelLine(18), "Datei TK.KRS kopiert");
  EXPECT_EQ(PanelLine(19), "Datei TL.KRS kopiert");
  EXPECT_EQ(PanelLine(20), "13 Dateien gesichert");
}

// ---- restore ----

class RestoreTest : public BackupTest {
 protected:
  // A medium with a title file of one title and two price files.
  void MakeMedium(bool withTitleFile) {
    fs::create_directory(Backup());
    if (withTitleFile)
      WriteAll(Backup() + "/TITEL.DAT", TitleFileBytes({MakeNewTitleRecord("Omega", "OMEGA0")}));
    WriteAll(Backup() + "/OMEGA0.KRS", "omega prices");
    // The lowercase name checks that the restore replaces BETA0.KRS and does not create a second
    // file beside it. notes.txt is not a price file and must not be restored.
    WriteAll(Backup() + "/beta0.krs", "beta from the backup");
    WriteAll(Backup() + "/notes.txt", "not a price file");
  }
  std::vector<std::string> ListNames() {
    std::vector<std::string> names;
    // Walks the loaded title list, so tests can see whether the restore reloaded it.
    for (TitleNode* n = Data().Titles.Head; n; n = n->Next) names.push_back(n->Aktienname.Str());
    return names;
  }
};

TEST_F(RestoreTest, RestoreCopiesBackAndReloadsTheTitleList) {
  MakeDataSet();
  MakeMedium(true);
  headless::Enter();
  // "j" confirms the overwrite; the three spaces follow the two price-file reports and the end of
  // the dialog.
  headless::Keys("j");  // overwrite the data set's files
  headless::Keys("   ");  // read after each price file, then the end
  RestoreFiles();
  EXPECT_TRUE(headless::ScriptEmpty());
  EXPECT_EQ(ReadAll(dir_.path() + "/TITEL.DAT"), ReadAll(Backup() + "/TITEL.DAT"));
  // Three files: the title file and the two .krs files; notes.txt is not counted.
  EXPECT_EQ(PanelLine(13), "3 Dateien eingelagert");
  EXPECT_EQ(ReadAll(Kurse() + "/OMEGA0.KRS"), "omega prices");
  // An existing file of another case is replaced, not doubled.
  EXPECT_EQ(ReadAll(Kurse() + "/BETA0.KRS"), "beta from the backup");
  EXPECT_FALSE(fs::exists(Kurse() + "/beta0.krs"));
  EXPECT_FALSE(fs::exists(Kurse() + "/notes.txt"));
  EXPECT_EQ(ListNames(), std::vector<std::string>{"Omega"});
  // The open title file is the restored one.
  TitleRecord rec;
  // Reading from the open title file returns Omega, so the file was reopened after the copy.
  ASSERT_EQ(ReadTitle(0, rec), 0);
  EXPECT_EQ(rec.Aktienname.Str(), "Omega");
  EXPECT_EQ(PanelLine(10), "Datei TITEL.DAT kopiert");
}

TEST_F(RestoreTest, AMediumWithoutTitleFileStillRestoresThePriceFiles) {
  MakeDataSet();
  MakeMedium(false);
  const std::string titles = ReadAll(dir_.path() + "/TITEL.DAT");
  headless::Enter();
  headless::Keys("j");
  headless::Keys("   ");
  RestoreFiles();
  // Without a title file on the medium, the data set's own title file and list stay as they were,
  // while the price files are still restored.
  EXPECT_EQ(ReadAll(dir_.path() + "/TITEL.DAT"), titles);
  EXPECT_EQ(ReadAll(Kurse() + "/OMEGA0.KRS"), "omega prices");
  EXPECT_EQ(ListNames(), (std::vector<std::string>{"Alpha", "Beta"}));
}

TEST_F(RestoreTest, AFailedTitleFileLeavesEverythingAsItWas) {
  MakeDataSet();
  MakeMedium(true);
  const std::string titles = ReadAll(dir_.path() + "/TITEL.DAT");
  // A failed title-file copy ends the restore before any price file is copied: OMEGA0.KRS is never
  // created and BETA0.KRS keeps its original 32 bytes.
  SetCopyFaultForTests(CopyFault::ReadBackDiffers, "TITEL.DAT");
  headless::Enter();
  headless::Keys("j");
  headless::Enter();  // the message of the failed copy
  headless::Key(' ');
  RestoreFiles();
  EXPECT_EQ(ReadAll(dir_.path() + "/TITEL.DAT"), titles);
  // (ZOV.LCK: the lock the restore held)
  EXPECT_EQ(Names(dir_.path()), (std::vector<std::string>{"TITEL.DAT", "ZOV.LCK", "backup", "kurse"}));
  EXPECT_FALSE(fs::exists(Kurse() + "/OMEGA0.KRS"));
  EXPECT_EQ(ReadAll(Kurse() + "/BETA0.KRS"), std::string(32, 'b'));
  EXPECT_EQ(ListNames(), (std::vector<std::string>{"Alpha", "Beta"}));
}

TEST_F(RestoreTest, ATitleListThatCannotBeLoadedAfterwardsIsReported) {
  MakeDataSet();
  MakeMedium(true);
  // With no nodes allowed, reloading the list fails after the copy; the limit is lifted again
  // before the checks, and the title file has already been replaced.
  SetNodeAllocationLimit(0);
  headless::Enter();
  headless::Keys("j");
  headless::Keys("  ");  // read after each price file
  std::string screen = ScreenWhenWaiting(RestoreFiles);
  SetNodeAllocationLimit(-1);
  EXPECT_NE(screen.find("Titeldatei nicht lesbar"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Die Titeldatei TITEL.DAT kann nicht gelesen"), std::string::npos) << screen;
  EXPECT_EQ(ReadAll(dir_.path() + "/TITEL.DAT"), ReadAll(Backup() + "/TITEL.DAT"));
}

TEST_F(RestoreTest, AMissingMediumIsReportedAndNothingChanges) {
  MakeDataSet();
  headless::Enter();  // the diskette message
  std::string screen = ScreenWhenWaiting(RestoreFiles);
  EXPECT_NE(screen.find("Kritischer Disketten/Plattenfehler"), std::string::npos);
  // No backup folder means no medium; the restore reports the disk error and does not create the
  // folder.
  EXPECT_FALSE(fs::exists(Backup()));
  EXPECT_EQ(ListNames(), (std::vector<std::string>{"Alpha", "Beta"}));
}

TEST_F(RestoreTest, RestoreAsksBeforeItOverwritesAndNeinKeepsEverything) {
  MakeDataSet();
  MakeMedium(true);
  const std::string titles = ReadAll(dir_.path() + "/TITEL.DAT");
  headless::Enter();  // the diskette message
  std::string screen = ScreenWhenWaiting(RestoreFiles);
  EXPECT_NE(screen.find("Titeldatei und Kursdateien überschreiben ?"), std::string::npos) << screen;

  // The second run answers the diskette message, then accepts the preselected "Nein", so the count
  // is zero and every file and the list stay unchanged.
  headless::Enter();
  headless::Enter();  // the preselected "Nein"
  screen = ScreenWhenWaiting(RestoreFiles);
  EXPECT_NE(screen.find("0 Dateien eingelagert"), std::string::npos) << screen;
  EXPECT_EQ(ReadAll(dir_.path() + "/TITEL.DAT"), titles);
  EXPECT_EQ(ReadAll(Kurse() + "/BETA0.KRS"), std::string(32, 'b'));
  EXPECT_FALSE(fs::exists(Kurse() + "/OMEGA0.KRS"));
  EXPECT_EQ(ListNames(), (std::vector<std::string>{"Alpha", "Beta"}));
}

TEST_F(BackupTest, TheReadmeNamesTheDefaultBackupFolderTheProgramUses) {
  // The program: A: is DATA/backup.
  EXPECT_EQ(fs::path(Cp437ToUtf8(DriveDirectory('A'))), fs::path(dir_.path() + "/backup/"));
  // The README says the same.
  std::string readme = ReadAll(std::string(ZOV_TEST_DATA_DIR) + "/../../README.md");
  std::string flat;
  // Newlines become spaces so that the sentence still matches when the README wraps it across
  // lines.
  for (char c : readme) flat += c == '\n' ? ' ' : c;
  EXPECT_NE(flat.find("`A:` the folder `backup` inside the data folder (`DIR/backup`)"), std::string::npos);
  EXPECT_EQ(flat.find("beside the data"), std::string::npos);
}

TEST_F(BackupTest, AMissingFolderGivenOnTheCommandLineIsADriveThatIsNotReady) {
  // As the program applies --drive A=DIR after the settings file.
  MakeDataSet();
  const std::string stick = dir_.path() + "/stick";
  // Maps A: as the command line would, after the settings file; a missing folder is still a drive
  // that is not ready, and nothing is written to it.
  MapDrive('A', stick);
  headless::Enter();  // the diskette message
  std::string screen = ScreenWhenWaiting(BackupFiles);
  EXPECT_NE(screen.find("Kritischer Disketten/Plattenfehler"), std::string::npos) << screen;
  EXPECT_FALSE(fs::exists(stick));
  EXPECT_FALSE(fs::exists(stick + "/TITEL.DAT"));
}

}  // namespace
}  // namespace zov
