// The reset between tests: what a test leaves in the program-wide objects
// is gone before the next test starts.
#include "store/data_set.h"
#include "support/program_state.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <unistd.h>

#include <string>

#include "platform/machine/clock.h"
#include "platform/files/drives.h"
#include "platform/files/file_faults.h"
#include "platform/graphics/graphics.h"
#include "platform/backends/scripted/headless.h"
#include "platform/files/settings.h"
#include "shell/shell.h"
#include "store/config.h"
#include "store/lists.h"
#include "store/title_file.h"
#include "support/config_paths.h"
#include "support/data_dir.h"
#include "ui/screen.h"

namespace zov {
namespace {

// Returns the working directory, or an empty string when getcwd fails, so the comparison after the
// reset still runs and then shows a mismatch.
std::string Cwd() {
  char cwd[PATH_MAX];
  return getcwd(cwd, sizeof cwd) ? cwd : "";
}

// Each program-wide value is recorded first, then changed inside the inner scope.
// ResetProgramState runs while the temporary folder still exists. After the scope ends, the test
// checks that every recorded value came back.
TEST(ProgramState, TheResetPutsBackWhatATestLeftBehind) {
  const std::string cwd = Cwd();
  const std::string driveA = DriveDirectory('A');
  const int adapter = TheMachine().AdapterKind;
  const int rsiDays = Data().Config.RsiDays.Get();
  const int largestY = TheMachine().LargestY;
  const int menuKey = TheShell().MenuState.KeyCode;
  {
    testing_support::TempFolder folder("zov_state");
    ASSERT_EQ(chdir(folder.path().c_str()), 0);
    MapDrive('A', folder.path());
    TheMachine().AdapterKind = kHercMono;
    // The offsets (+7, +1, +1) only make each value differ from the recorded one, so a reset that
    // leaves it alone fails the check.
    Data().Config.RsiDays.Set(static_cast<std::int16_t>(rsiDays + 7));
    TheMachine().LargestY = largestY + 1;
    TheShell().MenuState.KeyCode = menuKey + 1;
    TheShell().CommandOverride = [](const MenuItem&) { return true; };
    SetSetting("LPT1", "file:drucker.prn");
    // The check after the scope expects the system date's year to no longer be 1991, which holds
    // only while the real clock is not in that year.
    SetTodayOverride(1991, 6, 14);
    SetFileFault(FileFault::IoError, 5);
    headless::Start();
    int driver = kVga, mode = kVgaHi;
    InitGraph(driver, mode, "");
    ASSERT_TRUE(GraphActive());
    // The data set: a title file open, a title loaded and chosen.
    testing_support::UseDataPaths("./", "./");
    ASSERT_EQ(LoadTitleList(), 0);
    ASSERT_TRUE(TitleFileIsOpen());
    // The node joins Data().Titles, and CurrentTitle points at it. The reset must leave both the
    // list and the pointer empty.
    auto* node = new TitleNode;
    InsertTitleSorted(node);
    Data().CurrentTitle.Set(node);
    // Flipped from whatever it was, yet expected false after the reset, so the reset sets a fixed
    // value rather than restoring the old one.
    TheMachine().InsertMode = !TheMachine().InsertMode;
    testing_support::ResetProgramState();
    EXPECT_FALSE(TitleFileIsOpen());
    EXPECT_TRUE(Data().Titles.empty());
    EXPECT_EQ(Data().CurrentTitle.Node, nullptr);
    EXPECT_FALSE(TheMachine().InsertMode);
  }
  EXPECT_EQ(Cwd(), cwd);
  EXPECT_EQ(DriveDirectory('A'), driveA);
  EXPECT_EQ(TheMachine().AdapterKind, adapter);
  EXPECT_EQ(Data().Config.RsiDays.Get(), rsiDays);
  EXPECT_EQ(TheMachine().LargestY, largestY);
  EXPECT_EQ(TheShell().MenuState.KeyCode, menuKey);
  EXPECT_FALSE(TheShell().CommandOverride);
  EXPECT_EQ(SettingValue("LPT1"), "");
  EXPECT_NE(GetSystemDate().year, 1991);
  EXPECT_FALSE(GraphActive());
  EXPECT_EQ(FileStepCount(), 0);
}

}  // namespace
}  // namespace zov
