#include "platform/machine/console.h"

#include <gtest/gtest.h>

#include <chrono>

#include "platform/backends/scripted/headless.h"
#include "platform/machine/mouse_driver.h"
#include "platform/machine/test_hooks.h"

namespace zov {
namespace {

// The idle detection's clock for the tests: it moves only when a test
// says the program worked.
std::chrono::steady_clock::time_point g_testNow{};
std::chrono::steady_clock::time_point TestNow() { return g_testNow; }
void Work(std::chrono::microseconds us) { g_testNow += us; }

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Start();
    SetWorkClockForTests(TestNow);
  }
  void TearDown() override {
    SetWorkClockForTests(nullptr);
    headless::Stop();
  }
};

TEST_F(ConsoleTest, WriteWrapsAndScrollsInsideTheWindow) {
  Window(11, 5, 15, 6);
  TextColor(14);
  TextBackground(9);  // only the low three bits stay
  EXPECT_EQ(TextAttr(), 0x1E);
  ClrScr();
  Write("abcdefgh");  // wraps after five characters
  EXPECT_EQ(headless::Row(5).substr(10, 5), "abcde");
  EXPECT_EQ(headless::Row(6).substr(10, 5), "fgh  ");
  Write("ijXY");  // wrapping on the last row scrolls the window
  EXPECT_EQ(headless::Row(5).substr(10, 5), "fghij");
  EXPECT_EQ(headless::Row(6).substr(10, 5), "XY   ");
  EXPECT_EQ(headless::Row(5).substr(9, 1), " ");  // outside untouched
  EXPECT_EQ(headless::AttrAt(11, 6), 0x1E);
  EXPECT_EQ(WhereX(), 3);
  EXPECT_EQ(WhereY(), 2);
  GotoXY(2, 1);
  ClrEol();
  EXPECT_EQ(headless::Row(5).substr(10, 5), "f    ");
  Write("\a");
  EXPECT_EQ(headless::BellCount(), 1);
}

TEST_F(ConsoleTest, InsertAndDeleteLineShiftTheWindowRows) {
  Window(1, 1, 80, 3);
  WriteAt(1, 1, "one");
  WriteAt(1, 2, "two");
  WriteAt(1, 3, "three");
  GotoXY(1, 2);
  InsLine();
  EXPECT_EQ(headless::RowUtf8(2), "");
  EXPECT_EQ(headless::RowUtf8(3), "two");
  EXPECT_EQ(headless::RowUtf8(4), "");  // below the window nothing moves
  GotoXY(1, 1);
  DelLine();
  EXPECT_EQ(headless::RowUtf8(1), "");
  EXPECT_EQ(headless::RowUtf8(2), "two");
}

TEST_F(ConsoleTest, ExtendedKeysArriveAsZeroThenScanCode) {
  headless::Extended(scan::kF1);
  headless::Keys("ä");
  ASSERT_TRUE(KeyPressed());
  EXPECT_EQ(ReadKey(), 0);
  EXPECT_EQ(ReadKey(), 59);
  EXPECT_EQ(static_cast<unsigned char>(ReadKey()), 0x84);
  EXPECT_FALSE(KeyPressed());
  EXPECT_THROW(ReadKey(), headless::ScriptExhausted);
  EXPECT_EQ(scan::AltLetter('x'), 45);
  EXPECT_EQ(scan::AltLetter('D'), 32);
  EXPECT_EQ(scan::AltLetter('Q'), 16);
  EXPECT_EQ(scan::AltLetter('M'), 50);
  EXPECT_EQ(scan::AltLetter('1'), 0);
}

// KeyCode keeps an extended key apart from the character with its scan
// code; the folded form gives both the same number again.
TEST_F(ConsoleTest, KeyCodesKeepExtendedKeysApartFromCharacters) {
  headless::Extended(scan::kUp);
  headless::Keys("H\xC3\xA4");
  headless::Extended(scan::AltDigit('0'));
  const int up = ReadKeyCode(), letter = ReadKeyCode(), umlaut = ReadKeyCode(), alt0 = ReadKeyCode();
  EXPECT_EQ(up, 372);
  EXPECT_EQ(letter, 'H');
  EXPECT_EQ(umlaut, 0x84);
  EXPECT_EQ(alt0, 300 + 129);
  EXPECT_TRUE(key::IsExtended(up));
  EXPECT_FALSE(key::IsExtended(umlaut));
  EXPECT_EQ(key::Folded(up), key::Folded(letter));
  EXPECT_EQ(key::Folded(umlaut), 0x84);
  EXPECT_EQ(scan::AltDigit('1'), 120);
  EXPECT_FALSE(KeyPressed());
}

TEST_F(ConsoleTest, MouseDriverCountsPressesAndReleasesWithinRanges) {
  ASSERT_TRUE(MouseDrvReset());
  MouseDrvXRange(100, 200);
  MouseDrvYRange(50, 60);
  std::vector<int> masks;
  MouseDrvSetHandler(10, [&](int mask, int, int, int) { masks.push_back(mask); });
  MouseDrvInput(500, 0, 1);  // press, clamped into the range
  MouseDrvInput(150, 55, 0);
  MouseDrvInput(150, 55, 2);
  int count, x, y;
  MouseDrvPressInfo(0, count, x, y);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(x, 200);
  EXPECT_EQ(y, 50);
  MouseDrvPressInfo(0, count, x, y);
  EXPECT_EQ(count, 0);  // the query cleared the count
  MouseDrvReleaseInfo(0, count, x, y);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(x, 150);
  EXPECT_EQ(masks, (std::vector<int>{2, 8}));  // releases are not in the mask
  EXPECT_FALSE(MouseDrvPointerVisible());
  MouseDrvShow();
  EXPECT_TRUE(MouseDrvPointerVisible());
  MouseDrvHide();
  MouseDrvHide();
  MouseDrvShow();
  EXPECT_FALSE(MouseDrvPointerVisible());  // hides nest like the driver's counter
}

// A loop that waits for a key blocks on the input source: over a minute of
// virtual time it polls a few times a second and presents once.
TEST_F(ConsoleTest, AWaitingLoopBlocksAndPresentsOnlyWhatChanged) {
  WriteAt(1, 1, "Eingabe:");
  headless::Pause(60000);
  headless::Key('x');
  std::uint64_t polls0 = headless::PollCount(), presents0 = headless::PresentCount(), t0 = headless::Now();
  while (!KeyPressed()) {
  }
  EXPECT_EQ(ReadKey(), 'x');
  std::uint64_t seconds = (headless::Now() - t0) / 1000;
  EXPECT_GE(seconds, 59u);
  EXPECT_LE(headless::PollCount() - polls0, 300u);  // spinning would poll 60 000 times
  EXPECT_LE(headless::PresentCount() - presents0, 2u);
}

// A working loop that changes the screen between its keyboard checks is
// never made to wait, and shows about 30 frames a second.
TEST_F(ConsoleTest, AWorkingLoopNeverWaitsAndPresentsAtAFrameRate) {
  std::uint64_t t0 = headless::Now(), presents0 = headless::PresentCount();
  constexpr int kLines = 3000;
  for (int i = 0; i < kLines; ++i) {
    WriteAt(1, 25, "Zeile " + std::to_string(i));
    EXPECT_FALSE(KeyPressed());
  }
  // Each non-waiting poll moves the virtual clock by one millisecond.
  EXPECT_EQ(headless::Now() - t0, static_cast<std::uint64_t>(kLines));
  EXPECT_LE(headless::PresentCount() - presents0, kLines / 30 + 2u);
  EXPECT_GE(headless::PresentCount() - presents0, kLines / 40u);
}

// A working loop that leaves the screen alone but computes between its
// checks is not taken for a waiting one either (on the machine's clock).
TEST_F(ConsoleTest, ALoopThatComputesBetweenChecksIsNotSlowedDown) {
  SetWorkClockForTests(nullptr);
  std::uint64_t t0 = headless::Now();
  for (int i = 0; i < 200; ++i) {
    auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(300);
    while (std::chrono::steady_clock::now() < until) {
    }
    EXPECT_FALSE(KeyPressed());
  }
  EXPECT_EQ(headless::Now() - t0, 200u);
}

// After the end of the script a waiting program is stopped within a short
// stretch of polls, by ReadKey or by a loop on KeyPressed; one that works
// between its checks, screen unchanged, runs on.
TEST_F(ConsoleTest, TheHeadlessScriptRunsOutSoonOnlyForAWaitingProgram) {
  WriteAt(1, 1, "Eingabe:");
  std::uint64_t polls0 = headless::PollCount();
  EXPECT_THROW(ReadKey(), headless::ScriptExhausted);
  EXPECT_LE(headless::PollCount() - polls0, 100u);
  polls0 = headless::PollCount();
  auto waitForKey = [] {
    while (!KeyPressed()) {
    }
  };
  EXPECT_THROW(waitForKey(), headless::ScriptExhausted);
  EXPECT_LE(headless::PollCount() - polls0, 100u);
  const std::uint64_t t0 = headless::Now();
  for (int i = 0; i < 5000; ++i) {
    Work(std::chrono::microseconds(60));
    ASSERT_FALSE(KeyPressed());
    PollPendingInput();
  }
  EXPECT_EQ(headless::Now() - t0, 5000u);  // never made to wait
  // The wait after the work is stopped as soon.
  polls0 = headless::PollCount();
  EXPECT_THROW(ReadKey(), headless::ScriptExhausted);
  EXPECT_LE(headless::PollCount() - polls0, 100u);
}

TEST(ConsoleHeadless, ScriptedMouseEventsComeOneAtATimeInOrder) {
  headless::Start();
  MouseDrvReset();
  headless::Keys("a");
  headless::Click(16, 24);
  EXPECT_TRUE(KeyPressed());
  EXPECT_EQ(ReadKey(), 'a');
  int count, x, y;
  MouseDrvPressInfo(0, count, x, y);  // each poll takes one event: the move
  EXPECT_EQ(count, 0);
  MouseDrvPressInfo(0, count, x, y);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(x, 16);
  EXPECT_EQ(y, 24);
  headless::Stop();
}

}  // namespace
}  // namespace zov
