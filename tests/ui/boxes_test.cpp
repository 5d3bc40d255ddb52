/*
 * Tests the text-mode message box, the yes/no question, the header and status line, and the mouse
 * handler against the headless back end. The back end feeds scripted keys and clicks and exposes
 * characters, attributes and tones. A dialog left waiting throws ScriptExhausted, and its box
 * stays on the screen for inspection.
 */
#include "ui/boxes.h"

#include <gtest/gtest.h>

#include "platform/machine/console.h"
#include "platform/backends/scripted/headless.h"
#include "ui/screen.h"

namespace zov {
namespace {

class BoxesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Start();
    StartToolkit();
    MouseSetHandler(10, MouseHandler);
    ChooseScreenPalette(9);
    TheMachine().LargestX = 639;
    TheMachine().LargestY = 479;
  }
  void TearDown() override { headless::Stop(); }
  // Runs f until the script is used up; the box stays on the screen.
  template <class F>
  void UntilIdle(F f) {
    EXPECT_THROW(f(), headless::ScriptExhausted);
  }
};

TEST_F(BoxesTest, MessageBoxGrowsWithItsLinesAndRestoresTheScreen) {
  WriteAt(20, 19, "underneath");
  // Keys outside the set are ignored; "o" confirms; the screen comes back.
  const MessageText lines = {"Datei-Fehler", "", "Zeile zwei", "", ""};
  headless::Keys("xo");
  ShowMessage(lines);
  EXPECT_TRUE(headless::ScriptEmpty());
  // String indexes are one less than screen columns, so substr(19) starts at column 20, where
  // WriteAt put the text.
  EXPECT_EQ(headless::RowUtf8(19).substr(19), "underneath");
  UntilIdle([&] { ShowMessage(lines); });
  EXPECT_EQ(headless::CharAt(15, 17), '\xC9');  // top = 14 + 3 empty lines
  EXPECT_EQ(headless::CharAt(66, 23), '\xBC');
  EXPECT_EQ(headless::Row(19).find("Zeile zwei"), 15u);  // column 16
  EXPECT_EQ(headless::Row(17).substr(33, 14), " Datei-Fehler ");  // column (50 - 14) div 2 + 16
  // Column 35 is the D after the title's leading blank at 34, drawn in the hot-key colour.
  EXPECT_EQ(headless::AttrAt(35, 17), TheMachine().ScreenPalette.MenuBack * 16 + TheMachine().ScreenPalette.SelectHotKey);
  EXPECT_EQ(headless::Row(21).substr(38, 2), "Ok");
}

TEST_F(BoxesTest, MessageBoxWithoutTitleAndConfinedPointer) {
  const MessageText lines = {"", "eins", "zwei", "drei", "vier"};
  // The confined pointer reads back as 288,152, the upper-left corner of the rectangle checked in
  // MouseHandlerTonesAndEvents.
  headless::MouseTo(0, 0);  // clamped to the button area
  UntilIdle([&] { ShowMessage(lines); });
  // With no trailing empty lines the top is at row 14, not 17, and with an empty title it is all
  // double border.
  EXPECT_EQ(headless::Row(14).substr(15, 5), "\xCD\xCD\xCD\xCD\xCD");
  int x, y;
  MousePosition(x, y);
  EXPECT_EQ(x, 288);
  EXPECT_EQ(y, 152);
  // 300,160 lies inside the button rectangle, so the next ShowMessage returns normally.
  headless::Click(300, 160);  // release on the button ends the box
  ShowMessage(lines);
  MousePosition(x, y);
  headless::MouseTo(600, 190);
  MousePosition(x, y);
  EXPECT_EQ(x, 600);  // freed again
}

TEST_F(BoxesTest, YesNoKeys) {
  struct Case {
    const char* keys;
    bool preselect, expected;
  } cases[] = {
      {"j", false, true}, {"n", true, false}, {"J", false, true},
      {"\r", true, true},  {"\r", false, false},
      {"m\r", true, false}, {"k\r", false, true}, {"6\r", true, false}, {"4\r", false, true},
      {"\t\r", true, false}, {"\t\t\r", true, true}, {"\x1bx\r", true, true},
  };
  // As the cases show: m and 6 move the choice to No, k and 4 move it to Yes, each Tab toggles it,
  // and Escape and x change nothing, so Enter keeps the preset.
  for (const auto& c : cases) {
    headless::Keys(c.keys);
    // answer is the preselected button on entry and the result on return.
    bool answer = c.preselect;
    AskYesNo("ZOV wirklich beenden ?", "   Ja", "  Nein", answer);
    EXPECT_EQ(answer, c.expected) << c.keys;
    EXPECT_TRUE(headless::ScriptEmpty()) << c.keys;
  }
}

TEST_F(BoxesTest, YesNoDrawsButtonsAndTakesClicksOnThem) {
  bool answer = true;
  UntilIdle([&] { AskYesNo("Frage ?", "   Ja", "  Nein", answer); });
  const auto& p = TheMachine().ScreenPalette;
  EXPECT_EQ(headless::Row(19).substr(35, 7), "Frage ?");  // column (80 - 7) div 2
  EXPECT_EQ(headless::Row(21).substr(20, 2), "Ja");       // hot letter at 17 + 4
  // The preset Ja button uses select colours, with its hot letter J at column 21; Nein, not
  // selected, uses menu colours.
  EXPECT_EQ(headless::AttrAt(21, 21), p.SelectBack * 16 + p.SelectHotKey);
  EXPECT_EQ(headless::AttrAt(22, 21), p.SelectBack * 16 + p.SelectText);
  EXPECT_EQ(headless::Row(21).substr(56, 4), "Nein");     // hot letter at 54 + 3
  EXPECT_EQ(headless::AttrAt(57, 21), p.MenuBack * 16 + p.SelectHotKey);
  EXPECT_EQ(headless::AttrAt(58, 21), p.MenuBack * 16 + p.MenuText);
  // Only the second click lands on Nein, so answer turns false although Ja was preset.
  headless::Click(300, 160);  // between the buttons: nothing
  headless::Click(430, 160);  // second button
  AskYesNo("Frage ?", "   Ja", "  Nein", answer);
  EXPECT_FALSE(answer);
}

TEST_F(BoxesTest, HeaderAndStatusLine) {
  ScreenHeader("Anlegen Titel");
  // n = 13, c = 33: frame from column 32 to 47, title at 33.
  EXPECT_EQ(headless::CharAt(32, 1), '\xDA');
  EXPECT_EQ(headless::CharAt(47, 3), '\xD9');
  // In code page 437 these are ╡ and ╞, where the header breaks the top border of the double frame
  // whose corner ╔ sits at column 1.
  EXPECT_EQ(headless::CharAt(32, 2), '\xB5');
  EXPECT_EQ(headless::CharAt(47, 2), '\xC6');
  EXPECT_EQ(headless::Row(2).substr(32, 13), "Anlegen Titel");
  // Column 45 is the last of the 13 title characters, still in select colours.
  EXPECT_EQ(headless::AttrAt(45, 2), TheMachine().ScreenPalette.SelectBack * 16 + TheMachine().ScreenPalette.SelectText);
  EXPECT_EQ(headless::CharAt(1, 2), '\xC9');
  // The key is written over the text's leading blanks: F1 takes columns 1 and 2 of "   = Hilfe",
  // leaving "F1 = Hilfe".
  StatusLine("   = Hilfe", "F1");
  EXPECT_EQ(headless::RowUtf8(25), "F1 = Hilfe");
  EXPECT_EQ(headless::AttrAt(1, 25), TheMachine().ScreenPalette.MenuBack * 16 + TheMachine().ScreenPalette.MenuHotKey);
  EXPECT_EQ(headless::AttrAt(4, 25), TheMachine().ScreenPalette.MenuBack * 16 + TheMachine().ScreenPalette.MenuText);
}

TEST_F(BoxesTest, MouseHandlerTonesAndEvents) {
  TheMachine().MouseEvent = false;
  // Each of the three calls sounds one tone, in the order 990, 880 and 440 Hz; only the call with
  // 3 leaves MouseEvent unset.
  MouseHandler(2, 3, 0, 0);
  EXPECT_FALSE(TheMachine().MouseEvent);
  MouseHandler(2, 2, 0, 0);
  EXPECT_TRUE(TheMachine().MouseEvent);
  TheMachine().MouseEvent = false;
  MouseHandler(2, 1, 0, 0);
  EXPECT_TRUE(TheMachine().MouseEvent);
  ASSERT_EQ(headless::Tones().size(), 3u);
  EXPECT_EQ(headless::Tones()[0].hz, 990);
  EXPECT_EQ(headless::Tones()[1].hz, 880);
  EXPECT_EQ(headless::Tones()[2].hz, 440);
  // MouseInRect excludes the right and bottom bounds.
  MouseXRange(0, 639);
  MouseYRange(0, 199);
  struct Case {
    int x, y;
    bool inside;
  } cases[] = {{288, 152, true}, {335, 175, true}, {336, 160, false}, {300, 176, false}, {287, 160, false}};
  for (const auto& c : cases) {
    MouseSetPos(c.x, c.y);
    // The arguments run right, bottom, left, top.
    EXPECT_EQ(MouseInRect(336, 176, 288, 152), c.inside) << c.x << "," << c.y;
  }
}

}  // namespace
}  // namespace zov
