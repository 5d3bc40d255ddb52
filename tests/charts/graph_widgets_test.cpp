/*
 * Tests two widgets of the graphics screen: a one-line text editor (GraphLineEdit) and a paged
 * title chooser (TitleWindow). Each test first queues keys, scan codes and clicks through
 * headless, then calls the widget, which reads that input until it finishes. The tests then check
 * the edited text or chosen node, the last key, pixel colours, the pointer shape and position, and
 * that every queued event was read. ChartScreenTest supplies the graphics screen. Script turns
 * brace notation into the same headless calls, so a whole edit fits in one string.
 */
#include "charts/graph_widgets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chart_fixture.h"
#include "charts/test_hooks.h"
#include "platform/machine/console.h"
#include "base/cp437.h"
#include "platform/machine/mouse_driver.h"
#include "store/data_set.h"
#include "ui/edit_field.h"
#include "ui/screen.h"

namespace zov {
namespace {

using chart_test::ChartScreenTest;

// ---- Line editor -------------------------------------------------------------

// Script notation: plain characters are typed; {Left} {Right} {Home} {End}
// {Ins} {Del} {BS} {Enter} {Esc} {F1} {F10} {Up} {Down} {Click} {RightClick}.
void Script(const std::string& s) {
  // A plain character is queued as a key; a brace opens a key name that runs to the next closing
  // brace.
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '{') {
      headless::Key(s[i]);
      continue;
    }
    const std::size_t end = s.find('}', i);
    // For "{Left}S" with i = 0, end is 5, so the name is substr(1, 4) = "Left".
    const std::string name = s.substr(i + 1, end - i - 1);
    // The loop's ++i then moves past the closing brace to the next character.
    i = end;
    // Cursor and function keys are extended scan codes; BS, Enter and Esc are plain keys; clicks
    // land at (200, 100) with button 0 for left and 1 for right. An unknown name fails the test.
    if (name == "Left") headless::Extended(scan::kLeft);
    else if (name == "Right") headless::Extended(scan::kRight);
    else if (name == "Home") headless::Extended(scan::kHome);
    else if (name == "End") headless::Extended(scan::kEnd);
    else if (name == "Ins") headless::Extended(scan::kIns);
    else if (name == "Del") headless::Extended(scan::kDel);
    else if (name == "BS") headless::Key('\b');
    else if (name == "Enter") headless::Enter();
    else if (name == "Esc") headless::Esc();
    else if (name == "F1") headless::Extended(scan::kF1);
    else if (name == "F10") headless::Extended(scan::kF10);
    else if (name == "Up") headless::Extended(scan::kUp);
    else if (name == "Down") headless::Extended(scan::kDown);
    else if (name == "Click") headless::Click(200, 100, 0);
    else if (name == "RightClick") headless::Click(200, 100, 1);
    else ADD_FAILURE() << name;
  }
}

class GraphLineEditTest : public ChartScreenTest {
 protected:
  void SetUp() override {
    ChartScreenTest::SetUp();
    // InsertMode is machine-wide, the editor reads it and {Ins} flips it, so each test starts in
    // overwrite mode and leaves the next test in overwrite mode too.
    TheMachine().InsertMode = false;
  }
  void TearDown() override {
    TheMachine().InsertMode = false;
    ChartScreenTest::TearDown();
  }
};

TEST_F(GraphLineEditTest, KeysEditTheText) {
  struct Case {
    const char* name;
    bool insert;
    const char* entry;
    int maxLength;
    const char* script;
    const char* result;
    char lastKey;
  };
  // lastKey is the key that ended the edit: 13 Enter, 27 Esc, or the scan code of F1 (';' = 59),
  // F10 ('D'), Up ('H') or Down ('P'). For example, "insert after a move" has the cursor before X
  // in "DAX", so S is inserted and the text becomes "DASX". In "maximum length stops typing", only
  // x fits into the four places.
  const Case cases[] = {
      {"first key replaces", false, "DAX", 10, "S{Enter}", "S", 13},
      {"overwrite after a move", false, "DAX", 10, "{Left}S{Enter}", "DAS", 13},
      {"insert after a move", true, "DAX", 10, "{Left}S{Enter}", "DASX", 13},
      {"append at the end", false, "DAX", 10, "{End}YZ{Enter}", "DAXYZ", 13},
      {"esc restores the entry", false, "DAX", 10, "{End}YZ{Esc}", "DAX", 27},
      {"f1 keeps the edit", false, "DAX", 10, "{End}Y{F1}", "DAXY", ';'},
      {"f10, up and down end", false, "90", 4, "{Home}1{F10}", "10", 'D'},
      {"up ends", false, "90", 4, "{Up}", "90", 'H'},
      {"down ends", false, "90", 4, "7{Down}", "7", 'P'},
      {"backspace and delete", false, "abcde", 10, "{Home}{Right}{Right}{BS}{Del}{Enter}", "ade", 13},
      {"backspace at the start does nothing", false, "ab", 10, "{Home}{BS}{Enter}", "ab", 13},
      {"delete at the end does nothing", false, "ab", 10, "{End}{Del}{Enter}", "ab", 13},
      {"maximum length stops typing", true, "abc", 4, "{End}xyz{Enter}", "abcx", 13},
      {"full field ignores overwrite too", false, "abcd", 4, "{Home}x{Enter}", "abcd", 13},
      {"empty entry and enter stays empty", false, "", 10, "{Enter}", "", 13},
      {"empty entry typed", false, "", 10, "ab{Enter}", "ab", 13},
      {"unknown keys are ignored", false, "ab", 10, "{Home}\x01{Enter}", "ab", 13},
      {"left click is enter", false, "ab", 10, "{End}c{Click}", "abc", 13},
      {"right click is f1", false, "ab", 10, "{RightClick}", "ab", ';'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The mode is set per case because the cases share one fixture and {Ins} would otherwise carry
    // over.
    TheMachine().InsertMode = c.insert;
    Script(c.script);
    std::string text = c.entry;
    // Cleared so a case that never sets the key would show as 0, not as the previous value.
    char lastKey = 0;
    GraphLineEdit(100, 100, c.maxLength, lastKey, text);
    EXPECT_EQ(text, c.result);
    EXPECT_EQ(lastKey, c.lastKey);
    // An empty script proves the editor read exactly the queued events and stopped at the ending
    // key.
    EXPECT_TRUE(headless::ScriptEmpty());
  }
}

// The first call toggles into insert mode, and the second call inserts "y" without another {Ins},
// so the toggle outlives the call.
TEST_F(GraphLineEditTest, InsKeyTogglesTheModeForLaterCalls) {
  Script("{Ins}{Home}x{Enter}");
  std::string text = "ab";
  char key = 0;
  GraphLineEdit(100, 100, 10, key, text);
  EXPECT_EQ(text, "xab");
  EXPECT_TRUE(TheMachine().InsertMode);
  Script("{Home}y{Enter}");
  GraphLineEdit(100, 100, 10, key, text);
  EXPECT_EQ(text, "yxab");
}

TEST_F(GraphLineEditTest, FieldIsLeftWithTheTextInTheEntryColour) {
  SetTextJustify(kLeftText, kCenterText);
  SetColor(ChartPalette().AlertText);
  ShowMouse();
  SetChartPointerShape(kArrowShape);
  // The first typed key replaces "alt", so the field ends holding the four characters "Wert".
  headless::Keys("Wert");
  headless::Enter();
  std::string text = "alt";
  char key = 0;
  GraphLineEdit(100, 100, 6, key, text);
  // The field area (x .. x + 9 * length) is window fill with the text on it.
  const int fill = CountColour(ChartPalette().WindowFill, 100, 95, 154, 105);
  const int textPixels = CountColour(ChartPalette().AlertText, 100, 95, 154, 105);
  EXPECT_EQ(fill + textPixels, 55 * 11);
  EXPECT_GT(textPixels, 30);
  EXPECT_EQ(CountColour(ChartPalette().AlertText, 100 + 33, 95, 154, 105), 0);  // four characters
  // The editor hands the pointer back visible and with the arrow shape that was set before it.
  EXPECT_TRUE(MouseShown());
  EXPECT_EQ(MouseDrvCurrentShape().cursorMask, kArrowShape.cursorMask);
}

TEST_F(GraphLineEditTest, WhileEditingTheFieldShowsTextAndCursor) {
  TheMachine().InsertMode = true;
  SetTextJustify(kLeftText, kCenterText);
  headless::Keys("ab");
  std::string text;
  char key = 0;
  // The exhausted script throws while the editor waits, which freezes the screen in its editing
  // state for the checks below.
  EXPECT_THROW(GraphLineEdit(100, 100, 6, key, text), headless::ScriptExhausted);
  EXPECT_GT(CountColour(ChartPalette().FieldFill, 100, 95, 154, 105), 300);
  EXPECT_GT(CountColour(ChartPalette().ChartAccent, 100, 95, 115, 103), 10);  // "ab"
  // The insert cursor: three rows thick under the third position.
  EXPECT_EQ(CountColour(ChartPalette().ChartAccent, 116, 101, 124, 103), 27);
  EXPECT_EQ(MouseDrvCurrentShape().cursorMask, kHandShape.cursorMask);
}

// ---- Title window ---------------------------------------------------------------

class TitleWindowTest : public ChartScreenTest {
 protected:
  // Titles go into Data().Titles through InsertTitleSorted, so the window sees them in sorted
  // order.
  void AddTitle(const std::string& name, char indexKz) {
    auto* n = new TitleNode;
    n->Aktienname = name;
    n->IndexKz = std::string(1, indexKz);
    InsertTitleSorted(n, Data().Titles);
  }
  // Titles "T01" .. "Tnn", every fifth an index.
  void AddNumbered(int count) {
    // Because i % 5 == 0 marks an index, T05, T10, ... T40 carry 'J' and the others carry 'N'.
    for (int i = 1; i <= count; ++i) {
      char name[8];
      std::snprintf(name, sizeof name, "T%02d", i);
      AddTitle(name, i % 5 == 0 ? 'J' : 'N');
    }
  }
  static std::string Chosen(TitleNode* n) { return n ? n->Aktienname.Str() : "<none>"; }
  // Pixel position of row r of a window at (x, y).
  static int RowY(int y, int r) { return y + 12 * r + 12; }
};

TEST_F(TitleWindowTest, KeysMoveThroughThePagesAndChoose) {
  AddNumbered(40);
  struct Case {
    const char* name;
    char filter;
    const char* start;
    std::vector<int> scans;  // extended keys; 13 and 27 as plain keys
    const char* chosen;
  };
  // A page holds 15 rows. PgDn from row 1 goes to T15, and PgDn again goes to T30 on the next
  // page. With filter 'J', only T05, T10, ... remain, so Down then Enter chooses T10. A start name
  // ending in "*" places the cursor on the matching title, found regardless of case.
  const Case cases[] = {
      {"enter takes row 1", ' ', "", {13}, "T01"},
      {"down moves", ' ', "", {80, 80, 13}, "T03"},
      {"name with star starts there", ' ', "t07*", {13}, "T07"},
      {"pgdn goes to the last row", ' ', "", {81, 13}, "T15"},
      {"pgdn on row 15 turns the page", ' ', "", {81, 81, 13}, "T30"},
      {"down on row 15 turns the page", ' ', "", {81, 80, 13}, "T16"},
      {"up on row 1 goes back a page", ' ', "T16", {72, 13}, "T15"},
      {"pgup on row 1 goes back a page", ' ', "T16", {73, 13}, "T01"},
      {"pgup goes to row 1", ' ', "", {80, 80, 73, 13}, "T01"},
      {"up at the very start does nothing", ' ', "", {72, 73, 13}, "T01"},
      {"pgdn on a short last page stays on its last title", ' ', "T30", {81, 81, 13}, "T40"},
      {"down stops at the last title", ' ', "T38", {80, 80, 80, 80, 13}, "T40"},
      {"esc chooses nothing", ' ', "", {80, 27}, "<none>"},
      {"index filter", 'J', "", {80, 13}, "T10"},
      {"share filter skips indexes", 'N', "T04", {80, 13}, "T06"},
      {"index filter pages", 'J', "", {81, 13}, "T40"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int k : c.scans) {
      // 80 Down, 72 Up, 81 PgDn and 73 PgUp are queued as extended keys; only Enter and Esc are
      // plain.
      if (k == 13 || k == 27) headless::Key(static_cast<char>(k));
      else headless::Extended(static_cast<std::uint8_t>(k));
    }
    // The node starts non-null, so a case that chooses nothing must actively leave nullptr.
    TitleNode* node = reinterpret_cast<TitleNode*>(1);
    TitleWindow(251, 0, c.filter, c.start, node);
    EXPECT_EQ(Chosen(node), c.chosen);
    EXPECT_TRUE(headless::ScriptEmpty());
  }
}

TEST_F(TitleWindowTest, CapitalLettersActLikeTheirScanCodesAndOtherKeysBeep) {
  AddNumbered(20);
  // Plain 'P' and 'H' act as Down and Up: Down, Down, Up reaches T02, and the 'x' in between makes
  // the only tone.
  headless::Keys("PPxH");  // Down, Down, beep, Up
  headless::Enter();
  TitleNode* node = nullptr;
  TitleWindow(251, 0, ' ', "", node);
  EXPECT_EQ(Chosen(node), "T02");
  ASSERT_EQ(headless::Tones().size(), 1u);
  EXPECT_EQ(headless::Tones()[0].hz, 220);
}

TEST_F(TitleWindowTest, ClicksChooseRowsAndTurnPages) {
  AddNumbered(40);
  const int x = 251, y = 0, right = x + 205, bottom = y + 200;
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> clicks;
    const char* chosen;
  };
  const Case cases[] = {
      {"row 3", {{x + 50, RowY(y, 3)}}, "T03"},
      {"top edge of row 1", {{x + 50, y + 15}}, "T01"},
      {"bottom of the window counts as row 15", {{x + 50, bottom - 1}}, "T15"},
      {"down button, then row 1", {{right + 3, bottom - 5}, {right + 3, bottom - 5}, {x + 20, RowY(y, 1)}},
       "T16"},
      {"row 5", {{x + 50, RowY(y, 5)}}, "T05"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All clicks of a case are queued before the window opens.
    for (auto [cx, cy] : c.clicks) headless::Click(cx, cy);
    TitleNode* node = nullptr;
    TitleWindow(x, y, ' ', "", node);
    EXPECT_EQ(Chosen(node), c.chosen);
    EXPECT_TRUE(headless::ScriptEmpty());
  }
  // The up button acts as PgUp: from row 5 of the first page back to row 1.
  headless::Extended(scan::kDown);
  headless::Extended(scan::kDown);
  // The click lands on the up button at the right edge, near the top.
  headless::Click(right + 3, y + 18);
  headless::Enter();
  TitleNode* node = nullptr;
  TitleWindow(x, y, ' ', "", node);
  EXPECT_EQ(Chosen(node), "T01");
}

TEST_F(TitleWindowTest, ClickOnAnEmptyRowDoesNothing) {
  AddNumbered(3);
  // With only three titles, row 8 is empty; the click is ignored and Esc then leaves the node
  // null.
  headless::Click(251 + 50, RowY(0, 8));
  headless::Esc();
  TitleNode* node = nullptr;
  TitleWindow(251, 0, ' ', "", node);
  EXPECT_EQ(node, nullptr);
  EXPECT_TRUE(headless::ScriptEmpty());
}

TEST_F(TitleWindowTest, NoMatchingTitleIsReported) {
  AddNumbered(4);  // no index among them
  // Enter acknowledges the message box.
  headless::Enter();
  TitleNode* node = reinterpret_cast<TitleNode*>(1);
  TitleWindow(251, 0, 'J', "", node);
  EXPECT_EQ(node, nullptr);
  EXPECT_EQ(LastChartMessage().Line1, "Es wurde kein");
  EXPECT_EQ(LastChartMessage().Line2, "Aktientitel gefunden");
  EXPECT_TRUE(headless::ScriptEmpty());

  // An empty list also leaves nothing chosen after its message.
  FreeTitleList(Data().Titles);
  headless::Enter();
  node = reinterpret_cast<TitleNode*>(1);
  TitleWindow(251, 0, ' ', "", node);
  EXPECT_EQ(node, nullptr);
  EXPECT_TRUE(headless::ScriptEmpty());
}

TEST_F(TitleWindowTest, WithoutMemoryForTheBackgroundNothingIsChosen) {
  AddNumbered(4);
  // With no memory for saving the background, the window reports and never opens.
  SetChartImageAllocationLimit(0);
  headless::Enter();
  TitleNode* node = reinterpret_cast<TitleNode*>(1);
  TitleWindow(251, 0, ' ', "", node);
  EXPECT_EQ(node, nullptr);
  EXPECT_EQ(LastChartMessage().Line1, "Nicht genügend Speicher"_cp);
  EXPECT_EQ(LastChartMessage().Line2, "für das Titel-Window !"_cp);
}

TEST_F(TitleWindowTest, WindowShowsThePageAndConfinesThePointer) {
  AddNumbered(20);
  ShowMouse();
  SetChartPointerShape(kArrowShape);
  headless::Extended(scan::kDown);
  // After one Down the script runs out, leaving the window drawn with row 2 selected.
  EXPECT_THROW({
    TitleNode* node = nullptr;
    TitleWindow(251, 0, ' ', "", node);
  }, headless::ScriptExhausted);
  const int x = 251, y = 0, right = x + 205;
  const ChartPaletteRecord& p = ChartPalette();
  // Row 2 selected on its bar; row 1 back on the window fill.
  EXPECT_GT(CountColour(p.FieldFill, x, RowY(y, 2) - 6, x + 200, RowY(y, 2) + 6), 1500);
  EXPECT_GT(CountColour(p.SelectedText, x + 3, RowY(y, 2) - 4, x + 30, RowY(y, 2) + 4), 20);
  EXPECT_EQ(CountColour(p.SelectedText, x + 3, RowY(y, 1) - 4, x + 30, RowY(y, 1) + 4), 0);
  EXPECT_GT(CountColour(p.WindowText, x + 3, RowY(y, 1) - 4, x + 30, RowY(y, 1) + 4), 20);
  EXPECT_GT(CountColour(p.HeadingText, x + 60, y, x + 100, y + 8), 20);  // "Titel"
  EXPECT_GT(CountColour(p.HeadingText, right, y + 15, right + 7, y + 23), 5);  // up arrow
  EXPECT_EQ(MouseDrvCurrentShape().cursorMask, kHandShape.cursorMask);
  // The pointer is confined to the window interior, so the far corner clamps to (x + 1, y + 199).
  headless::MouseTo(0, 479);
  int mx = 0, my = 0;
  MousePosition(mx, my);
  EXPECT_EQ(mx, x + 1);
  EXPECT_EQ(my, y + 200 - 1);
}

TEST_F(TitleWindowTest, WindowLeavesNoTrace) {
  AddNumbered(20);
  DrawHintBar();
  // The screen snapshot is taken after the hint bar is drawn, so closing the window must restore
  // everything underneath it.
  const auto before = Screen();
  ShowMouse();
  SetChartPointerShape(kArrowShape);
  headless::Extended(scan::kPgDn);
  headless::Esc();
  TitleNode* node = nullptr;
  TitleWindow(251, 0, ' ', "", node);
  EXPECT_TRUE(Screen() == before);
  EXPECT_TRUE(MouseShown());
  EXPECT_EQ(MouseDrvCurrentShape().cursorMask, kArrowShape.cursorMask);
  // Once the window closes, the confinement is lifted and the corner can be reached again.
  headless::MouseTo(0, 479);
  int mx = 0, my = 0;
  MousePosition(mx, my);
  EXPECT_EQ(mx, 0);
  EXPECT_EQ(my, 479);
}

}  // namespace
}  // namespace zov
