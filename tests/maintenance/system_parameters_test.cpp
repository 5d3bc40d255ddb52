#include "maintenance/system_parameters.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/machine/console.h"
#include "platform/files/file_faults.h"
#include "platform/backends/scripted/headless.h"
#include "store/config.h"
#include "store/data_set.h"
#include "store/lists.h"
#include "store/title_file.h"
#include "support/config_paths.h"
#include "support/data_dir.h"
#include "support/dialogs.h"
#include "support/files.h"
#include "ui/screen.h"

namespace zov {
namespace {

using testing_support::ReadAll;
using testing_support::ScreenWhenWaiting;

namespace fs = std::filesystem;

class SystemParametersTest : public ::testing::Test {
 protected:
  void SetUp() override { Begin(false); }
  void Begin(bool mouse) {
    headless::Start({.mouse = mouse});
    if (mouse) {
      MouseReset();
      MouseSetHandler(10, MouseHandler);
    }
    testing_support::UseDataPaths(dir_.path() + "/", dir_.path() + "/");
    ASSERT_EQ(LoadTitleList(), 0);
  }
  void TearDown() override {
    FreeTitleList();
    CloseTitleFile();
    headless::Stop();
  }

  std::string ConfigFile() const { return dir_.path() + "/CONFIG.ZOV"; }
  bool SavedAsInMemory() {
    std::string bytes = ReadAll(ConfigFile());
    return bytes.size() == sizeof(ConfigRecord) && std::memcmp(bytes.data(), &Data().Config, sizeof Data().Config) == 0;
  }
  static void LeaveFromOk() {
    headless::Esc();
    headless::Keys("j");  // "Eingabe abbrechen?"
  }

  testing_support::TempDataDir dir_;
};

TEST_F(SystemParametersTest, EveryFieldIsEditedAndSOnOkSavesTheRecord) {
  headless::Extended(scan::kPgUp);  // to the title directory
  headless::Enter();                // kept as it is
  headless::Keys("  kurse\\neu ");
  headless::Enter();
  headless::Keys("2");  // no printer type: the field stays open
  headless::Enter();
  headless::Keys("1");
  headless::Enter();
  headless::Keys("Ä");  // no drive letter: the field stays open
  headless::Enter();
  headless::Keys("b");
  headless::Enter();
  headless::Keys("x");  // no entry mode: the field stays open
  headless::Enter();
  headless::Keys("e");
  headless::Enter();
  headless::Keys("s");  // on "Ok": save
  headless::Enter();    // the message
  LeaveFromOk();
  SystemParameters();

  // A directory inside the data folder is stored relative to it.
  EXPECT_EQ(Data().Config.TitlePath.Str(), "./");
  EXPECT_EQ(Data().Config.PricePath.Str(), "kurse/neu/");
  EXPECT_EQ(Data().Config.PrinterType, 1);
  EXPECT_EQ(Data().Config.BackupDrive.Str(), "B:");
  EXPECT_EQ(Data().Config.EntryMode, 'E');
  EXPECT_TRUE(SavedAsInMemory());
}

TEST_F(SystemParametersTest, SavingWithSShowsItsMessage) {
  headless::Keys("s");
  std::string screen = ScreenWhenWaiting(SystemParameters);
  EXPECT_NE(screen.find("Parameter erfolgreich gesichert"), std::string::npos);
  EXPECT_TRUE(fs::exists(ConfigFile()));
}

TEST_F(SystemParametersTest, EnterOnOkAsksBeforeSavingAndEnds) {
  headless::Extended(scan::kUp);  // to the entry mode
  headless::Keys("b");
  headless::Enter();
  headless::Enter();    // "Ok"
  headless::Keys("n");  // "Parameter speichern ?"
  SystemParameters();
  EXPECT_EQ(Data().Config.EntryMode, 'B');  // kept for the run
  EXPECT_FALSE(fs::exists(ConfigFile()));

  headless::Enter();
  headless::Keys("j");
  SystemParameters();
  EXPECT_TRUE(SavedAsInMemory());
}

TEST_F(SystemParametersTest, AFailedSaveOnOkIsReported) {
  SetFileFault(FileFault::DiskFull, 1);
  headless::Enter();    // "Ok"
  headless::Keys("j");  // "Parameter speichern ?"
  std::string screen = ScreenWhenWaiting(SystemParameters);
  ResetFileSteps();
  EXPECT_NE(screen.find("Die Parameter konnten nicht gesichert werden!"), std::string::npos) << screen;
  EXPECT_FALSE(fs::exists(ConfigFile()));
}

TEST_F(SystemParametersTest, EscInAFieldAsksTwiceAndSavesNothing) {
  headless::Extended(scan::kUp);
  headless::Keys("b");
  headless::Esc();
  headless::Keys("j");  // the field's "Eingabe abbrechen ? ": the old value stays
  headless::Keys("n");  // the screen's "Eingabe abbrechen?": go on
  headless::Extended(scan::kPgDn);
  LeaveFromOk();
  SystemParameters();
  EXPECT_EQ(Data().Config.EntryMode, 'A');
  EXPECT_FALSE(fs::exists(ConfigFile()));
}

TEST_F(SystemParametersTest, MovingBetweenTheFields) {
  struct Case {
    std::vector<std::uint8_t> moves;  // extended keys, from "Ok"
    const char* status;               // of the field that is then edited
  } cases[] = {
      {{scan::kUp}, "Globalerfassung"},
      {{scan::kPgUp, scan::kDown}, "-Dateien geschrieben werden sollen"},
      {{scan::kPgUp, scan::kDown, scan::kUp}, "-Datei geschrieben werden soll"},
      {{scan::kPgUp, scan::kUp}, "-Datei geschrieben werden soll"},
      {{scan::kDown}, "Parameter sichern"},
      {{scan::kUp, scan::kUp, scan::kUp}, "24 Nadler"},
  };
  for (const Case& c : cases) {
    for (std::uint8_t k : c.moves) headless::Extended(k);
    std::string screen = ScreenWhenWaiting(SystemParameters);
    std::string status = screen.substr(screen.rfind('\n', screen.size() - 2) + 1);
    EXPECT_NE(status.find(c.status), std::string::npos) << status;
  }
}

TEST_F(SystemParametersTest, AChangedTitleDirectoryReloadsTheTitleList) {
  const std::string other = dir_.path() + "/other";
  fs::create_directory(other);
  TitleRecord rec = MakeNewTitleRecord("Neu AG", "NEU_AG0");
  std::ofstream(other + "/titel.dat", std::ios::binary).write(reinterpret_cast<const char*>(&rec), sizeof rec);
  const std::string empty = dir_.path() + "/empty";
  fs::create_directory(empty);

  headless::Extended(scan::kPgUp);
  headless::Keys(other);
  headless::Extended(scan::kPgDn);
  LeaveFromOk();
  SystemParameters();
  EXPECT_EQ(Data().Config.TitlePath.Str(), "./other/");
  ASSERT_NE(Data().Titles.Head, nullptr);
  EXPECT_EQ(Data().Titles.Head->Aktienname.Str(), "Neu AG");
  EXPECT_EQ(Data().Titles.Head->Next, nullptr);
  EXPECT_TRUE(fs::equivalent(TitleFileOsPath(), other + "/titel.dat")) << TitleFileOsPath();

  // A directory without a title file gets an empty one.
  headless::Extended(scan::kPgUp);
  headless::Keys(empty + "/");
  headless::Extended(scan::kPgDn);
  LeaveFromOk();
  SystemParameters();
  EXPECT_EQ(Data().Titles.Head, nullptr);
  EXPECT_TRUE(fs::exists(empty + "/TITEL.DAT"));
}

// The desktop's double frame: column 1 and 79 from row 3 (below the header
// box) to row 23, row 24 with its corners.
std::string FrameFaults() {
  std::string faults;
  auto expect = [&](int x, int y, unsigned char c) {
    if (static_cast<unsigned char>(headless::CharAt(x, y)) != c)
      faults += "(" + std::to_string(x) + "," + std::to_string(y) + ") ";
  };
  for (int y = 3; y <= 23; ++y) {
    expect(1, y, 0xBA);
    expect(79, y, 0xBA);
  }
  for (int x = 2; x <= 78; ++x) expect(x, 24, 0xCD);
  expect(1, 24, 0xC8);
  expect(79, 24, 0xBC);
  return faults;
}

TEST_F(SystemParametersTest, TheDesktopFrameStaysWhole) {
  const std::string longPath = dir_.path() + "/" + std::string(20, 'x');
  fs::create_directory(longPath);
  const struct {
    const char* what;
    std::function<void()> script;
  } cases[] = {
      {"opened", [] {}},
      {"title path", [&] {
         headless::Extended(scan::kPgUp);
         headless::Keys(longPath);
         headless::Extended(scan::kPgDn);
       }},
      {"shorter price path", [&] {
         headless::Extended(scan::kPgUp);
         headless::Enter();
         headless::Keys(dir_.path());  // shorter than the longer path before
         headless::Extended(scan::kPgDn);
       }},
  };
  Data().Config.PricePath.Set(longPath + "/");
  for (const auto& c : cases) {
    c.script();
    const std::string screen = ScreenWhenWaiting(SystemParameters);  // waits on "Ok"
    EXPECT_EQ(FrameFaults(), "") << c.what << "\n" << screen;
    // Each path row holds its path and blanks up to the frame.
    auto pathRow = [](const std::string& path) {
      return "║    " + path + std::string(73 - path.size(), ' ') + "║";
    };
    EXPECT_EQ(headless::RowUtf8(7), pathRow(Data().Config.TitlePath.Str())) << c.what;
    EXPECT_EQ(headless::RowUtf8(9), pathRow(Data().Config.PricePath.Str())) << c.what;
    headless::Stop();
    headless::Start();
  }
  EXPECT_EQ(Data().Config.PricePath.Str(), "./");
}

TEST_F(SystemParametersTest, ATitleDirectoryThatDoesNotExistIsRefused) {
  TitleRecord rec = MakeNewTitleRecord("Alt AG", "ALT_AG0");
  ASSERT_EQ(AppendTitle(rec), 0);
  ASSERT_EQ(LoadTitleList(), 0);
  headless::Extended(scan::kPgUp);
  headless::Keys(dir_.path() + "/missing");
  headless::Enter();
  headless::Enter();  // the message; the field is edited again
  headless::Extended(scan::kPgDn);
  LeaveFromOk();
  SystemParameters();
  EXPECT_EQ(Data().Config.TitlePath.Str(), "./");  // the data folder it was, kept relative
  ASSERT_NE(Data().Titles.Head, nullptr);
  EXPECT_EQ(Data().Titles.Head->Aktienname.Str(), "Alt AG");
  EXPECT_TRUE(TitleFileIsOpen());
  EXPECT_FALSE(fs::exists(dir_.path() + "/missing"));
}

// The left button goes down on a cell and stays down until the next press
// (the field editor takes a held button as Enter); a key that changes
// nothing follows, so the button is still down when it is looked at.
void Press(int col, int row) {
  headless::MouseButtons(0);
  headless::MouseTo(8 * (col - 1), 8 * (row - 1));
  headless::MouseButtons(1);
  headless::Extended(scan::kRight);
}

TEST_F(SystemParametersTest, TheMouseChoosesFieldsMarksAndKeys) {
  FreeTitleList();
  CloseTitleFile();
  headless::Stop();
  Begin(true);
  Press(30, 10);  // the printer type row
  Press(18, 25);  // "<1>" in the status line
  Press(40, 21);  // "Ok"
  Press(41, 25);      // "<S>"
  headless::Enter();  // the message
  Press(20, 25);      // "<ESC>"
  headless::Keys("j");
  SystemParameters();
  EXPECT_EQ(Data().Config.PrinterType, 1);
  EXPECT_TRUE(SavedAsInMemory());

  // The right button on "Ok" leaves the screen as Esc does.
  headless::ClickCell(40, 21, 1);
  headless::Keys("j");
  std::string screen = ScreenWhenWaiting(SystemParameters);
  EXPECT_EQ(screen, "");
}

TEST(NormaliseDirectoryTest, TrimsAndEndsWithASlash) {
  EXPECT_EQ(NormaliseDirectory("  /data/zov  "), "/data/zov/");
  EXPECT_EQ(NormaliseDirectory("C:\\ZOV\\KURSE"), "C:/ZOV/KURSE/");
  EXPECT_EQ(NormaliseDirectory("/data/"), "/data/");
  EXPECT_EQ(NormaliseDirectory("   "), "");
}

}  // namespace
}  // namespace zov
