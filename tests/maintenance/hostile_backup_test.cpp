// Backups and backup folders from others: links, FIFOs, names that carry a
// drive letter or control bytes, sparse files and a linked default backup
// folder, through the real backup and restore dialogs. Nothing outside the
// data folder is read into it, written or deleted, nothing hangs, and the
// user is told what was passed over.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "maintenance/backup.h"
#include "maintenance/test_hooks.h"
#include "platform/files/drives.h"
#include "platform/backends/scripted/headless.h"
#include "platform/machine/keys.h"
#include "platform/files/settings.h"
#include "store/config.h"
#include "store/data_set.h"
#include "store/lists.h"
#include "store/title_file.h"
#include "support/data_dir.h"
#include "support/dialogs.h"
#include "support/files.h"

namespace zov {
namespace {

namespace fs = std::filesystem;
using testing_support::FolderImage;
using testing_support::ReadAll;
using testing_support::WriteAll;

constexpr const char* kSecret = "geheim: nur fuer diesen Ordner";

// A data folder "data" beside a folder "elsewhere" that stands for the rest
// of the disk and holds a secret; A: is data/backup.
class HostileBackupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A FIFO that blocks a reader, or a copy without end, fails the test
    // instead of stopping the run.
    alarm(60);
    root_ = rootFolder_.path();
    data_ = root_ / "data";
    elsewhere_ = root_ / "elsewhere";
    fs::create_directories(data_);
    fs::create_directories(elsewhere_);
    WriteAll(elsewhere_ / "secret", kSecret);
    ASSERT_EQ(chdir(data_.c_str()), 0);
    headless::Start({.mouse = false});
    ClearSettings();
    ResetDrives(data_.string());
    SetCopyFaultForTests(CopyFault::None);
    SetDriveFreeBytesForTests(nullptr);
    SetConfigDefaults(Data().Config);
    Data().Config.TitlePath.Set(data_.string() + "/");
    Data().Config.PricePath.Set(data_.string() + "/");
    WriteAll(data_ / "TITEL.DAT", testing_support::BytesOf(std::vector<TitleRecord>{
                                      MakeNewTitleRecord("Alpha", "ALPHA"), MakeNewTitleRecord("Beta", "BETA")}));
    WriteAll(data_ / "ALPHA.KRS", "alpha prices");
    WriteAll(data_ / "BETA.KRS", "beta prices");
    ASSERT_EQ(LoadTitleList(), 0);
  }
  void TearDown() override {
    SetCopyFaultForTests(CopyFault::None);
    SetDriveFreeBytesForTests(nullptr);
    FreeTitleList();
    CloseTitleFile();
    ClearSettings();
    headless::Stop();
    EXPECT_EQ(chdir(root_.c_str()), 0);
    alarm(0);
  }

  fs::path Backup() const { return data_ / "backup"; }

  // Runs a dialog over its keys: every screen it showed.
  static std::string Run(void (*dialog)()) { return testing_support::ScreensOfRun(dialog); }

  // Nothing of the secret came into the data folder.
  void ExpectNoSecretInData() {
    for (const auto& [name, bytes] : FolderImage(data_))
      EXPECT_EQ(bytes.find(kSecret), std::string::npos) << name;
  }

  testing_support::TempFolder rootFolder_{"zov-backup"};
  fs::path root_, data_, elsewhere_;
};

// Restore from a medium whose title file and price files are links (to a
// file elsewhere, to a device without end, to a FIFO), FIFOs or names that
// cannot be used: only the regular files are restored, each other one is
// named as passed over, nothing blocks.
TEST_F(HostileBackupTest, RestoreTakesOnlyRegularFilesAndNamesTheOthers) {
  fs::create_directories(Backup());
  fs::create_symlink(elsewhere_ / "secret", Backup() / "TITEL.DAT");
  fs::create_symlink(elsewhere_ / "secret", Backup() / "LINK.KRS");
  fs::create_symlink("/dev/zero", Backup() / "ZERO.KRS");
  ASSERT_EQ(mkfifo((Backup() / "PIPE.KRS").c_str(), 0644), 0);
  ASSERT_EQ(mkfifo((elsewhere_ / "pipe").c_str(), 0644), 0);
  fs::create_symlink(elsewhere_ / "pipe", Backup() / "TOPIPE.KRS");
  WriteAll(Backup() / "OMEGA.KRS", "omega from the backup");
  const std::string titles = ReadAll(data_ / "TITEL.DAT");
  const auto outside = FolderImage(elsewhere_);

  headless::Enter();      // the diskette message
  headless::Keys("j");    // overwrite the price files
  headless::Keys("  ");   // read after the report, then the end
  std::string screens = Run(RestoreFiles);

  EXPECT_EQ(ReadAll(data_ / "TITEL.DAT"), titles);
  EXPECT_EQ(ReadAll(data_ / "OMEGA.KRS"), "omega from the backup");
  for (const char* name : {"LINK.KRS", "ZERO.KRS", "PIPE.KRS", "TOPIPE.KRS", "TITEL.DAT.tmp~"})
    EXPECT_FALSE(fs::exists(fs::symlink_status(data_ / name))) << name;
  for (const char* name : {"TITEL.DAT", "LINK.KRS", "ZERO.KRS", "PIPE.KRS", "TOPIPE.KRS"})
    EXPECT_NE(screens.find(std::string("Datei ") + name + " übergangen: keine gewöhnliche Datei"), std::string::npos)
        << name << "\n" << screens;
  EXPECT_NE(screens.find("Kursdateien überschreiben ?"), std::string::npos) << screens;
  EXPECT_NE(screens.find("1 Datei eingelagert"), std::string::npos) << screens;
  EXPECT_EQ(FolderImage(elsewhere_), outside);
  ExpectNoSecretInData();
}

// A price file of the data folder that is a link (to a file elsewhere, to
// a device without end, to a FIFO) or a FIFO itself is not copied to the
// backup: the report says so, nothing of it reaches the medium, nothing
// blocks.
TEST_F(HostileBackupTest, BackupCopiesNoLinkedOrSpecialPriceFile) {
  ASSERT_EQ(mkfifo((elsewhere_ / "pipe").c_str(), 0644), 0);
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
  } cases[] = {
      {"link to a file elsewhere", [&](const fs::path& p) { fs::create_symlink(elsewhere_ / "secret", p); }},
      {"link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
      {"FIFO", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }},
      {"link to a FIFO", [&](const fs::path& p) { fs::create_symlink(elsewhere_ / "pipe", p); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(Backup());
    fs::remove(data_ / "ALPHA.KRS");
    c.make(data_ / "ALPHA.KRS");
    const auto outside = FolderImage(elsewhere_);
    headless::Start({.mouse = false});
    headless::Enter();   // the diskette message
    headless::Key(' ');  // read after the title file's report
    headless::Key(' ');  // read after the failed report
    headless::Keys("j");  // break off
    headless::Key(' ');
    std::string screens = Run(BackupFiles);
    EXPECT_NE(screens.find("Datei ALPHA.KRS nicht kopiert ! Fehler:  5"), std::string::npos) << screens;
    EXPECT_FALSE(fs::exists(fs::symlink_status(Backup() / "ALPHA.KRS")));
    EXPECT_FALSE(fs::exists(Backup() / "ALPHA.KRS.tmp~"));
    EXPECT_EQ(ReadAll(Backup() / "TITEL.DAT"), ReadAll(data_ / "TITEL.DAT"));
    EXPECT_EQ(FolderImage(elsewhere_), outside);
  }
}

// The program's own backup folder is a link to another folder: neither
// backup nor restore goes through it, and the user hears why.
TEST_F(HostileBackupTest, ALinkedDefaultBackupFolderIsNeverUsed) {
  const fs::path other = root_ / "other";
  fs::create_directories(other);
  WriteAll(other / "TITEL.DAT", "someone else's title file");
  WriteAll(other / "ALPHA.KRS", "someone else's prices");
  WriteAll(other / "OMEGA.KRS", "prices from elsewhere");
  fs::create_directory_symlink(other, Backup());
  const auto before = FolderImage(other);
  const auto data = FolderImage(data_);
  for (void (*dialog)() : {BackupFiles, RestoreFiles}) {
    headless::Start({.mouse = false});
    headless::Enter();  // the diskette message
    headless::Enter();  // the message
    headless::Key(' ');
    std::string screens = Run(dialog);
    EXPECT_NE(screens.find("Sicherungsordner unzulässig"), std::string::npos) << screens;
    EXPECT_NE(screens.find("Verweis oder kein Ordner"), std::string::npos) << screens;
    EXPECT_EQ(FolderImage(other), before);
    EXPECT_EQ(FolderImage(data_), data);
  }
}

// A drive mapped to a link: the diskette message names the folder the
// copies really go to before anything is written.
TEST_F(HostileBackupTest, AMappedDriveIsShownWithItsRealFolder) {
  fs::create_directories(root_ / "echt");
  fs::create_directory_symlink(root_ / "echt", root_ / "verweis");
  SetSetting("A:", (root_ / "verweis").string());
  const std::string screen = testing_support::ScreenWhereItWaits(BackupFiles);
  EXPECT_NE(screen.find("Bitte leere formatierte Diskette in Laufwerk A:"), std::string::npos) << screen;
  EXPECT_NE(screen.find("/echt)"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("verweis"), std::string::npos) << screen;
  EXPECT_TRUE(fs::is_empty(root_ / "echt"));
}

// Names on the medium that carry a drive letter, a backslash, ".." or
// control bytes are passed over before any path is made of them: with an
// empty price path "C:" would name the root of the disk (here a folder
// standing for it), "D:" a mapped folder elsewhere.
TEST_F(HostileBackupTest, ANameWithADriveLetterIsNeverRestored) {
  Data().Config.PricePath.Set("");
  const fs::path disk = root_ / "disk";
  fs::create_directories(disk);
  MapDrive('C', disk.string());
  MapDrive('D', elsewhere_.string());
  fs::create_directories(Backup());
  const std::vector<std::string> bad = {"C:zzevil.KRS", "D:zzevil.KRS", "a\\b.KRS", "..KRS", "x..y.KRS",
                                        std::string("A\x1b[2J.KRS")};
  for (const std::string& name : bad) WriteAll(Backup() / name, "evil");
  WriteAll(Backup() / "OMEGA.KRS", "omega from the backup");
  const auto outside = FolderImage(elsewhere_);

  headless::Enter();
  headless::Keys("j");
  headless::Keys("  ");
  std::string screens = Run(RestoreFiles);

  EXPECT_EQ(ReadAll(data_ / "OMEGA.KRS"), "omega from the backup");
  EXPECT_EQ(FolderImage(elsewhere_), outside);
  EXPECT_TRUE(fs::is_empty(disk));
  for (const std::string& name : bad) EXPECT_FALSE(fs::exists(data_ / name)) << name;
  for (const char* shown : {"C:zzevil.KRS", "D:zzevil.KRS", "a\\b.KRS", "..KRS", "A?[2J.KRS"})
    EXPECT_NE(screens.find(std::string("Datei ") + shown + " übergangen: Name unzulässig"), std::string::npos)
        << shown << "\n" << screens;
  EXPECT_NE(screens.find("1 Datei eingelagert"), std::string::npos) << screens;
}

// Sparse price files that each fit but together do not: the restore is
// refused before the first copy, and the data folder stays as it was.
TEST_F(HostileBackupTest, SparseFilesAreCheckedTogetherBeforeTheFirstCopy) {
  fs::create_directories(Backup());
  for (const char* name : {"OMEGA.KRS", "PSI.KRS"}) {
    WriteAll(Backup() / name, "");
    fs::resize_file(Backup() / name, 6 << 20);
  }
  SetDriveFreeBytesForTests([](char) { return 10LL << 20; });
  const auto data = FolderImage(data_);
  headless::Enter();  // the diskette message
  headless::Enter();  // the message
  headless::Key(' ');
  std::string screens = Run(RestoreFiles);
  EXPECT_NE(screens.find("Zu wenig Platz"), std::string::npos) << screens;
  EXPECT_NE(screens.find("Es wird nichts kopiert."), std::string::npos) << screens;
  EXPECT_NE(screens.find("0 Dateien eingelagert"), std::string::npos) << screens;
  EXPECT_EQ(screens.find("überschreiben ?"), std::string::npos) << screens;
  auto now = FolderImage(data_);
  now.erase("backup/OMEGA.KRS");
  now.erase("backup/PSI.KRS");
  auto was = data;
  was.erase("backup/OMEGA.KRS");
  was.erase("backup/PSI.KRS");
  EXPECT_EQ(now, was);
}

// Esc during the copy of a large file stops it: the old file stays, no
// scratch copy is left, and the report says why.
TEST_F(HostileBackupTest, EscStopsACopyInProgressAndKeepsTheOldData) {
  fs::create_directories(Backup());
  WriteAll(Backup() / "ALPHA.KRS", std::string(3 << 20, 'n'));
  headless::Enter();      // the diskette message
  headless::Keys("j");    // overwrite
  headless::Key(static_cast<char>(key::kEsc));  // typed while the copy runs
  headless::Key(' ');
  std::string screens = Run(RestoreFiles);
  EXPECT_EQ(ReadAll(data_ / "ALPHA.KRS"), "alpha prices");
  EXPECT_FALSE(fs::exists(data_ / "ALPHA.KRS.tmp~"));
  EXPECT_NE(screens.find("Datei ALPHA.KRS nicht kopiert ! Abbruch mit <ESC>"), std::string::npos) << screens;
  EXPECT_NE(screens.find("0 Dateien eingelagert"), std::string::npos) << screens;
}

}  // namespace
}  // namespace zov
