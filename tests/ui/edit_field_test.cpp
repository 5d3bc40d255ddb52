#include "ui/edit_field.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/machine/console.h"
#include "base/cp437.h"
#include "platform/backends/scripted/headless.h"
#include "ui/screen.h"

namespace zov {
namespace {

// Queues a key script: plain characters are typed (UTF-8), names in
// braces are keys: {Enter} {Esc} {F1} {Up} {Down} {PgUp} {PgDn} {Bs} {Del}
// {Ins} {Home} {End} {Left} {Right} {CtrlG} {CtrlV} {LeftDown} {LeftClick}
// {RightClick}.
void Script(std::string_view s) {
  struct Named {
    std::string_view name;
    int ordinary;  // -1: extended
    std::uint8_t scan;
  };
  static const std::vector<Named> kNames = {
      {"Enter", 13, 0},         {"Esc", 27, 0},           {"Bs", 8, 0},
      {"CtrlG", 7, 0},          {"CtrlV", 22, 0},         {"F1", -1, scan::kF1},
      {"Up", -1, scan::kUp},    {"Down", -1, scan::kDown}, {"PgUp", -1, scan::kPgUp},
      {"PgDn", -1, scan::kPgDn}, {"Del", -1, scan::kDel},   {"Ins", -1, scan::kIns},
      {"Home", -1, scan::kHome}, {"End", -1, scan::kEnd},   {"Left", -1, scan::kLeft},
      {"Right", -1, scan::kRight}};
  std::size_t i = 0;
  while (i < s.size()) {
    if (s[i] != '{') {
      std::size_t j = s.find('{', i);
      if (j == std::string_view::npos) j = s.size();
      headless::Keys(s.substr(i, j - i));
      i = j;
      continue;
    }
    std::size_t close = s.find('}', i);
    std::string_view name = s.substr(i + 1, close - i - 1);
    i = close + 1;
    if (name == "LeftDown") {
      headless::MouseButtons(1);
      continue;
    }
    if (name == "LeftClick") {
      headless::MouseButtons(1);
      headless::MouseButtons(0);
      continue;
    }
    if (name == "RightClick") {
      headless::MouseButtons(2);
      headless::MouseButtons(0);
      continue;
    }
    bool found = false;
    for (const auto& n : kNames)
      if (n.name == name) {
        found = true;
        if (n.ordinary >= 0) headless::Key(static_cast<char>(n.ordinary));
        else headless::Extended(n.scan);
      }
    if (!found) ADD_FAILURE() << "unknown key " << name;
  }
}

class EditFieldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Start();
    MouseReset();
    MouseSetHandler(10, MouseHandler);
    TheMachine().InsertMode = false;
    Window(1, 1, 80, 25);
  }
  void TearDown() override { TheMachine().InsertMode = false; }

  // Runs one field at (10, 5) and returns the value; the key in key_.
  std::string Run(std::string_view tmpl, std::string_view value, std::string_view script) {
    Script(script);
    std::string v = Utf8ToCp437(value);
    EditField(10, 5, v, tmpl, key_);
    return Cp437ToUtf8(v);
  }
  int key_ = -1;
};

struct FieldCase {
  const char* what;
  const char* tmpl;
  const char* value;
  const char* script;
  bool insert;
  const char* result;
  int key;
  int bells;
};

constexpr const char* kPrice = "9999999.99";
constexpr const char* kDate = "99.99.9999";
constexpr const char* kText = "XXXXXXXXXX";

const FieldCase kCases[] = {
    // First typed character replaces the old content; the number comes
    // back right-aligned with zero decimals.
    {"price first key clears", kPrice, "12.50", "7{Enter}", false, "      7.00", 13, 0},
    {"whole number aligned", kPrice, "", "12{Down}", false, "     12.00", 80, 0},
    {"decimal point right-aligns", kPrice, "", "123.4{Enter}", false, "    123.4 ", 13, 0},
    {"comma counts as point", kPrice, "", "123,4{Enter}", false, "    123.4 ", 13, 0},
    {"second point beeps", kPrice, "", "1.2.{Enter}", false, "      1.2 ", 13, 1},
    {"aligned price unchanged", kPrice, "     12.50", "{Down}", false, "     12.50", 80, 0},
    // A preset that is no number (a listing's "n.notiert") cannot be
    // aligned: it comes back as it stands for the caller to refuse.
    {"preset text with blank after the point", kPrice, "n.notiert ", "{Enter}", false, "n.notiert ", 13, 0},
    {"preset text left with a cursor key", kPrice, "n.notiert ", "{Right}{Down}", false, "n.notiert ", 80, 0},
    {"no-dot number right-aligned", "999", "", "5{Enter}", false, "  5", 13, 0},
    {"letter in digit field clears then beeps", "999", "123", "a{Enter}", false, "   ", 13, 1},
    // Dates: the cursor steps over the separators; points are refused.
    {"date typed over dots", kDate, "", "01011990{Enter}", false, "01.01.1990", 13, 0},
    {"date refuses point and comma", kDate, "", "01.,011990{Enter}", false, "01.01.1990", 13, 2},
    // File-name style field: the name jumps before the fixed dot.
    {"name before fixed dot", "XXXXXXXX.XXX", "", "ab.txt{Enter}", false, "      ab.txt", 13, 0},
    {"point in a field without dot is typed", kText, "", "Dt. Bank{Enter}", false, "Dt. Bank  ", 13, 0},
    // Untouched flag.
    {"enter keeps unfitted entry", kText, "abc", "{Enter}", false, "abc", 13, 0},
    {"up returns padded entry", kText, "abc", "{Up}", false, "abc       ", 72, 0},
    {"home keeps content", kText, "abc", "{Home}x{Enter}", false, "xbc       ", 13, 0},
    {"left at 1 leaves it untouched", kText, "abc", "{Left}x{Enter}", false, "x         ", 13, 0},
    {"right then enter keeps padding", kText, "abc", "{Right}{Enter}", false, "abc       ", 13, 0},
    {"moved cursor back to 1 keeps edit", kText, "abc", "{Right}{Left}{Enter}", false, "abc       ", 13, 0},
    // Characters outside the character set go to the key table.
    {"semicolon ends with F1 code", kText, "", "a<b;", false, "ab        ", 59, 0},
    {"umlauts allowed in letter field", "AAAA", "", "Müß1{Enter}", false, "Mü  ", 13, 1},
    // Insert and overwrite.
    {"insert across dots", kDate, "12.34.567", "{Home}9{Enter}", true, "91.23.4567", 13, 0},
    {"insert into full field beeps and advances", "XXX", "abc", "{Home}x{Ins}y{Enter}", true, "ayc", 13, 1},
    {"overwrite replaces", kText, "abcd", "{Home}{Right}XY{Enter}", false, "aXYd      ", 13, 0},
    // Backspace and Del across dots.
    {"backspace steps back over dot", kDate, "12.34.5678", "{Home}{Right}{Right}{Bs}9{Enter}", false,
     "19.45.678 ", 13, 0},
    {"backspace at 1 beeps", kText, "abc", "{Bs}{Enter}", false, "abc", 13, 1},
    {"del pulls across dots", kDate, "12.34.5678", "{Home}{Right}{Del}9{Enter}", false, "19.45.678 ", 13, 0},
    {"ctrl-g deletes too", kText, "abcd", "{Home}{CtrlG}{Enter}", false, "bcd       ", 13, 0},
    // End: first blank after the text, over a dot when one follows.
    {"end after text", kText, "ab", "{End}c{Enter}", false, "abc       ", 13, 0},
    {"end on full field stays last", "XXX", "abc", "{End}z{Enter}", false, "abz", 13, 0},
    {"end stops after last dot", kDate, "12.34", "{End}5{Enter}", false, "12.34.5   ", 13, 0},
    {"end in empty field stays at 1", kText, "", "{End}z{Enter}", false, "z         ", 13, 0},
    // Ending keys.
    {"pgup ends", kText, "a", "{PgUp}", false, "a         ", 73, 0},
    {"pgdn ends", kText, "a", "{PgDn}", false, "a         ", 81, 0},
    {"f1 ends", kText, "a", "{F1}", false, "a         ", 59, 0},
    {"esc and ja restore entry", kText, "abc", "{Home}x{Esc}J", false, "abc", 27, 0},
    {"esc and nein go on", kText, "abc", "{End}d{Esc}Ne{Enter}", false, "abcde     ", 13, 0},
    {"esc on price restores entry", kPrice, "     12.50", "9{Esc}J", false, "     12.50", 27, 0},
    // Mouse: left button held is Enter, right button is F1.
    {"left button is enter", kText, "abc", "{LeftDown}", false, "abc", 13, 0},
    {"right button is f1", kText, "abc", "x{RightClick}", false, "x         ", 59, 0},
    // A left click already let go when the field looks is spent: the keys
    // after it are still read (the field once waited on it for ever).
    {"left click let go, keys go on", kText, "abc", "{LeftClick}x{Enter}", false, "x         ", 13, 0},
};

TEST_F(EditFieldTest, KeyTable) {
  for (const FieldCase& c : kCases) {
    SCOPED_TRACE(c.what);
    SetUp();
    TheMachine().InsertMode = c.insert;
    std::string v = Run(c.tmpl, c.value, c.script);
    EXPECT_EQ(v, c.result);
    EXPECT_EQ(key_, c.key);
    EXPECT_EQ(headless::BellCount(), c.bells);
    EXPECT_TRUE(headless::ScriptEmpty());
  }
}

TEST_F(EditFieldTest, ShowsFieldInFieldColoursAndRestoresState) {
  TextColor(14);
  TextBackground(1);
  std::uint8_t before = TextAttr();
  ShowMouse();
  Script("12{Enter}");
  std::string v = "old";
  int key = 0;
  EditField(20, 7, v, "99.99.9999", key);
  EXPECT_EQ(headless::RowUtf8(7).substr(19), "12.  .");
  std::uint8_t field = static_cast<std::uint8_t>((TheMachine().ScreenPalette.FieldBack & 7) * 16 + TheMachine().ScreenPalette.FieldText);
  EXPECT_EQ(headless::AttrAt(20, 7), field);
  EXPECT_EQ(headless::AttrAt(29, 7), field);
  EXPECT_NE(headless::AttrAt(30, 7), field);
  EXPECT_EQ(TextAttr(), before);
  EXPECT_EQ(CursorScanLines(), kCursorHidden);
  EXPECT_TRUE(MouseShown());
  HideMouse();
  Script("{Enter}");
  EditField(20, 7, v, "99.99.9999", key);
  EXPECT_FALSE(MouseShown());
}

TEST_F(EditFieldTest, InsertModeOutlivesTheCall) {
  std::string v = Run(kText, "abc", "{Ins}{Home}x{Enter}");
  EXPECT_EQ(v, "xabc      ");
  EXPECT_TRUE(TheMachine().InsertMode);
  v = Run(kText, "abc", "{Home}y{CtrlV}z{Enter}");
  EXPECT_EQ(v, "yzbc      ");
  EXPECT_FALSE(TheMachine().InsertMode);
}

TEST_F(EditFieldTest, LongValueIsCutAndKeysTypedAheadAreKept) {
  std::string v = Run("XXXX", "abcdefg", "{Up}");
  EXPECT_EQ(v, "abcd");
  EXPECT_EQ(key_, 72);
  PushKeyByte('q');  // typed before the field opened
  v = Run("XXXX", "abcdefg", "{Up}");
  EXPECT_EQ(v, "q   ");
  EXPECT_EQ(key_, 72);
}

}  // namespace
}  // namespace zov
