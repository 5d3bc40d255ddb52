// The mouse as a key: which press a dialog's rule takes, and keys or mouse
// first.
#include <gtest/gtest.h>

#include <string>

#include "platform/machine/console.h"
#include "platform/backends/scripted/headless.h"
#include "ui/screen.h"

namespace zov {
namespace {

using Button = MousePress::Button;
using Held = MousePressRule::Held;
using Right = MousePressRule::Right;

class MouseInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Start();
    StartToolkit();
    MouseSetHandler(10, MouseHandler);
  }
  void TearDown() override { headless::Stop(); }
  // Lets the program see the scripted events (one per poll).
  static void Deliver() {
    while (!headless::ScriptEmpty()) KeyPressed();
  }
  static std::string Show(const MousePress& p) {
    const char* b = p.Pressed == Button::Left ? "left" : p.Pressed == Button::Right ? "right" : "none";
    return p.Pressed == Button::None ? b : std::string(b) + " " + std::to_string(p.X) + "," + std::to_string(p.Y);
  }
};

TEST_F(MouseInputTest, EachRuleTakesItsPress) {
  // The left button went down at (80, 40) and that press was taken; then
  // either the pointer moved to (160, 96) with the button held and the
  // event routine reported again, or the left button went up and the right
  // one down at (160, 96).
  const struct {
    const char* what;
    bool rightPress;
    MousePressRule rule;
    std::string press;
  } cases[] = {
      {"a left press only", false, {}, "none"},
      {"left held, where it went down", false, {.heldLeft = Held::AtPress}, "left 80,40"},
      {"left held, where the pointer is", false, {.heldLeft = Held::AtPointer}, "left 160,96"},
      {"no right press", false, {.right = Right::PressOrHeld}, "none"},
      {"the right press for a left-only rule", true, {.heldLeft = Held::AtPointer}, "none"},
      {"a right press", true, {.right = Right::Press}, "right 160,96"},
      {"the right button only", true, {.left = false, .right = Right::Press}, "right 160,96"},
  };
  for (const auto& c : cases) {
    SetUp();
    headless::MouseTo(80, 40);
    headless::MouseButtons(1);
    Deliver();
    EXPECT_EQ(Show(TakeMousePress({})), "left 80,40") << c.what;
    EXPECT_EQ(Show(TakeMousePress({})), "none") << c.what;  // no new event
    headless::MouseTo(160, 96);
    if (c.rightPress) {
      headless::MouseButtons(0);
      headless::MouseButtons(2);
    }
    Deliver();
    if (!c.rightPress) TheMachine().MouseEvent = true;  // a report while the button is held
    EXPECT_EQ(Show(TakeMousePress(c.rule)), c.press) << c.what;
    EXPECT_FALSE(TheMachine().MouseEvent) << c.what;
    TearDown();
  }
}

TEST_F(MouseInputTest, RightButtonHeldCountsOnlyWhenTheRuleSaysSo) {
  for (Right right : {Right::Press, Right::PressOrHeld}) {
    SetUp();
    headless::MouseTo(200, 100);
    headless::MouseButtons(2);
    Deliver();
    EXPECT_EQ(Show(TakeMousePress({.left = false, .right = right})), "right 200,100");
    TheMachine().MouseEvent = true;  // a report while the button is held
    EXPECT_EQ(Show(TakeMousePress({.left = false, .right = right})),
              right == Right::Press ? "none" : "right 200,100");
    TearDown();
  }
}

TEST_F(MouseInputTest, KeyOrMouseInTheDialogsOrder) {
  // A click that gives 'M' and a typed 'k' wait together.
  auto mouseKey = [](const MousePress& p) { return p.Pressed == Button::Left ? 'M' : 0; };
  auto both = [] {
    headless::Click(50, 50);
    headless::Keys("k");
    Deliver();
  };
  both();
  KeyOrMouse first = PollKeyOrMouse(InputOrder::KeyFirst, {}, mouseKey);
  KeyOrMouse second = PollKeyOrMouse(InputOrder::KeyFirst, {}, mouseKey);
  EXPECT_EQ(first.Code, 'k');
  EXPECT_FALSE(first.FromMouse);
  EXPECT_EQ(second.Code, 'M');
  EXPECT_TRUE(second.FromMouse);
  EXPECT_EQ(PollKeyOrMouse(InputOrder::KeyFirst, {}, mouseKey).Code, 0);

  both();
  first = PollKeyOrMouse(InputOrder::MouseFirst, {}, mouseKey);
  second = PollKeyOrMouse(InputOrder::MouseFirst, {}, mouseKey);
  EXPECT_EQ(first.Code, 'M');
  EXPECT_EQ(second.Code, 'k');

  // Mouse first, and the click means nothing: the key comes in the same pass.
  both();
  first = PollKeyOrMouse(InputOrder::MouseFirst, {}, [](const MousePress&) { return 0; });
  EXPECT_EQ(first.Code, 'k');
  EXPECT_FALSE(first.FromMouse);
  EXPECT_FALSE(TheMachine().MouseEvent);
}

}  // namespace
}  // namespace zov
