/*
 * Tests the table that maps DOS drive letters to host directories: defaults, path resolution,
 * choosing a drive by longest directory match, free space, and mappings from a settings file or
 * from SetSetting. Each test runs in a fresh temporary folder made current, with the table reset
 * to that folder. The fixture clears settings on both sides and afterwards restores the old
 * working directory and table. So no test sees another's keys or mappings.
 */
#include "platform/files/drives.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/files/files.h"
#include "platform/files/settings.h"
#include "support/data_dir.h"

namespace zov {
namespace {

// A temporary folder as the current directory; the drive table and the
// working directory are put back afterwards.
class DrivesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    oldCwd_ = cwd;
    folder_.emplace("zov_drives");
    root_ = folder_->path();
    ASSERT_EQ(chdir(root_.c_str()), 0);
    // ResetDrives is given the new folder, so the default A: lies under it, as root_/backup/ in
    // the first test.
    ResetDrives(root_);
    ClearSettings();
  }
  void TearDown() override {
    ClearSettings();
    ASSERT_EQ(chdir(oldCwd_.c_str()), 0);
    ResetDrives(oldCwd_);
    // The temporary folder goes last, after the process has left it by the chdir above.
    folder_.reset();
  }
  void MakeDir(const std::string& rel) { ASSERT_EQ(mkdir((root_ + "/" + rel).c_str(), 0755), 0); }
  void WriteText(const std::string& rel, const std::string& text) {
    std::ofstream(root_ + "/" + rel, std::ios::binary) << text;
  }
  void UnmapAll() {
    // An empty directory removes a letter, so afterwards no letter is mapped until a test adds
    // one.
    for (char l = 'A'; l <= 'Z'; ++l) MapDrive(l, "");
  }
  std::optional<testing_support::TempFolder> folder_;
  std::string oldCwd_, root_;
};

TEST_F(DrivesTest, DefaultTableAndPathResolution) {
  EXPECT_EQ(DriveDirectory('C'), "/");
  EXPECT_EQ(DriveDirectory('a'), root_ + "/backup/");
  EXPECT_EQ(DriveDirectory('D'), "");
  // Three letters are mapped by default, one of them counted as a diskette.
  EXPECT_EQ(DriveCount(), 3);
  EXPECT_EQ(DisketteCount(), 1);
  EXPECT_EQ(ResolveDrivePath("A:\\TITEL.DAT"), root_ + "/backup/TITEL.DAT");
  EXPECT_EQ(ResolveDrivePath("c:/etc"), "/etc");
  EXPECT_EQ(ResolveDrivePath("D:X.KRS"), "D:X.KRS");  // unmapped letters stay as written
  EXPECT_EQ(ResolveDrivePath("sub/x.krs"), "sub/x.krs");
}

TEST_F(DrivesTest, RelativeMappingIsFixedWhenMade) {
  MakeDir("stick");
  // The relative name is made absolute against the working directory when mapped, so the chdir to
  // / below does not move it. DriveDirectory ends with a slash, DriveOsDirectory does not.
  MapDrive('B', "stick");
  ASSERT_EQ(chdir("/"), 0);
  EXPECT_EQ(DriveDirectory('B'), root_ + "/stick/");
  EXPECT_EQ(DriveOsDirectory('B'), root_ + "/stick");
  // Mapping B: raises the diskette count from one to two.
  EXPECT_EQ(DisketteCount(), 2);
}

TEST_F(DrivesTest, CurrentDriveIsTheLongestMatch) {
  MakeDir("backup");
  MakeDir("backup/sub");
  EXPECT_EQ(CurrentDrive(), 'C');
  ASSERT_EQ(chdir("backup/sub"), 0);
  EXPECT_EQ(CurrentDrive(), 'A');
  EXPECT_EQ(DriveOfOsPath(root_ + "/backup"), 'A');
  EXPECT_EQ(DriveOfOsPath(root_ + "/backupx"), 'C');  // a prefix of a name is no match
  UnmapAll();
  MapDrive('E', root_ + "/backup");
  // With only E: mapped, a path under no drive gives 0.
  EXPECT_EQ(DriveOfOsPath("/usr"), 0);
  EXPECT_EQ(CurrentDrive(), 'E');
  ASSERT_EQ(chdir("/"), 0);
  EXPECT_EQ(CurrentDrive(), 'C');  // no drive holds it
}

TEST_F(DrivesTest, FreeSpaceOfMappedDrivesOnly) {
  EXPECT_GT(DriveFreeBytes('C'), 0);
  EXPECT_EQ(DriveFreeBytes('A'), -1);  // its folder does not exist yet
  MakeDir("backup");
  EXPECT_GT(DriveFreeBytes('A'), 0);
  EXPECT_EQ(DriveFreeBytes('Q'), -1);
}

TEST_F(DrivesTest, SettingsFileMapsDrivesAndKeepsOtherKeys) {
  MakeDir("usb");
  WriteText(kSettingsFileName,
            "# Geräte\n"
            "a: = " + root_ + "/usb\r\n"
            "LPT1=/dev/usb/lp0\n"
            "  lpt2 = /tmp/drucker datei  \n"
            "kein Gleichheitszeichen\n"
            "D:=\n"
            "Z:=/mnt/daten\n");
  MapDrive('D', "/srv");
  // 0 means the file was read; a missing file gives 2, as the next test shows.
  ASSERT_EQ(LoadSettings(kSettingsFileName), 0);
  EXPECT_EQ(DriveDirectory('A'), root_ + "/usb/");
  EXPECT_EQ(DriveDirectory('D'), "");  // an empty value removes the letter
  EXPECT_EQ(DriveDirectory('Z'), "/mnt/daten/");
  // The count reaches 26 once Z: is mapped, though far fewer letters hold directories.
  EXPECT_EQ(DriveCount(), 26);
  EXPECT_EQ(SettingValue("LPT1"), "/dev/usb/lp0");
  // Keys match regardless of case, and values lose surrounding blanks but keep inner ones. The
  // comment line and the line without '=' give no key.
  EXPECT_EQ(SettingValue("Lpt2"), "/tmp/drucker datei");
  EXPECT_EQ(SettingValue("# Geräte"), "");
  EXPECT_EQ(SettingValue("LPT3"), "");
  EXPECT_EQ(OsPath("A:Titel.dat"), root_ + "/usb/Titel.dat");

  // The command line overrides the file.
  SetSetting("lpt1", "/tmp/out.prn");
  // A drive key set afterwards remaps the letter at once, replacing the file's value.
  SetSetting("A:", root_);
  EXPECT_EQ(SettingValue("LPT1"), "/tmp/out.prn");
  EXPECT_EQ(DriveDirectory('A'), root_ + "/");
}

TEST_F(DrivesTest, MissingSettingsFileChangesNothing) {
  EXPECT_EQ(LoadSettings("nicht_da.ini"), 2);
  EXPECT_EQ(DriveDirectory('C'), "/");
  EXPECT_EQ(SettingValue("LPT1"), "");
}

TEST_F(DrivesTest, DirectoryWithoutCp437FormIsNotMapped) {
  // A directory with no CP437 form leaves the letter unmapped, while the setting itself keeps the
  // UTF-8 text.
  SetSetting("B:", "/tmp/日本");
  EXPECT_EQ(DriveDirectory('B'), "");
  EXPECT_EQ(SettingValue("B:"), "/tmp/日本");
  SetSetting("B:", "/tmp/Müller");
  EXPECT_EQ(DriveDirectory('B'), "/tmp/M\x81ller/");  // kept as CP437
}

}  // namespace
}  // namespace zov
