#include "ui/screen_state.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/machine/console.h"
#include "platform/backends/scripted/headless.h"
#include "ui/boxes.h"
#include "ui/edit_field.h"
#include "ui/pickers.h"
#include "ui/screen.h"

namespace zov {
namespace {

// A dialog left by the end of the program (Ctrl-Break while it waits)
// puts back the screen, colours, text window and pointer it found, as it
// does when it returns.
TEST(ScreenStateGuardTest, ADialogEndedByTheProgramsHaltPutsTheScreenStateBack) {
  struct Case {
    const char* what;
    std::function<void()> dialog;
    bool keepsCharacters = true;  // a typed field leaves its text on the screen
  } cases[] = {
      {"list window",
       [] {
         ListPage page;
         page.Title = "Liste";
         for (int i = 1; i <= 15; ++i) page.Lines[static_cast<std::size_t>(i)] = "Zeile " + std::to_string(i);
         ListWindow(page, {51, 6});
       }},
      {"message box", [] { ShowMessage({"Titel", "eins", "zwei", "", ""}); }},
      {"yes/no question", [] { AskJaNein("Frage ?", true); }},
      {"typed field",
       [] {
         std::string value = "abc";
         int key = 0;
         EditField(10, 5, value, "XXXXXXXX", key);
       },
       false},
      {"title picker",
       [] {
         TitleNode* title = nullptr;
         std::string name;
         int key = 0;
         SelectTitle(10, 5, ' ', title, name, key);
       }},
      {"file picker",
       [] {
         std::string name;
         int key = 0;
         PickFile("*.*", key, name);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    headless::Start();
    StartToolkit();
    ChooseScreenPalette(9);
    for (int y = 1; y <= 24; ++y) WriteAt(1, y, "darunter " + std::to_string(y));
    Window(2, 3, 70, 20);
    SetTextAttr(0x1E);
    ShowMouse();
    const std::string before = headless::ScreenUtf8();
    headless::Break();
    headless::Keys("x");  // never read: the program ends before
    EXPECT_THROW(c.dialog(), ProgramHalt);
    if (c.keepsCharacters) {
      EXPECT_EQ(headless::ScreenUtf8(), before);
    }
    EXPECT_EQ(TextAttr(), 0x1E);
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    GetWindow(x1, y1, x2, y2);
    EXPECT_EQ((std::array<int, 4>{x1, y1, x2, y2}), (std::array<int, 4>{2, 3, 70, 20}));
    EXPECT_TRUE(MouseShown());
    headless::Stop();
  }
}

}  // namespace
}  // namespace zov
