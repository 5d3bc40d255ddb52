/*
 * Turns curses reads into the program's key events and compares them with the expected events,
 * case by case. Ch builds a character read and Code builds a key-code read, optionally with its
 * capability name. Decode feeds the remaining reads to DecodeTerminalKey and advances by as many
 * reads as each call used, so a pair such as Esc and a letter becomes one step. Show writes each
 * event as "kind:value" so a mismatch prints both sequences readably. The tooSmall flag goes
 * through unchanged; with it set, only the mouse (as DropMouse) and the resize survive.
 */
#include "platform/backends/terminal/terminal_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Keeps curses from defining its functions as macros, which could otherwise clash with names used
// in C++ code.
#define NCURSES_NOMACROS 1
#ifndef _XOPEN_SOURCE_EXTENDED
// Turns on the wide-character curses declarations that the KEY_ constants are used alongside.
#define _XOPEN_SOURCE_EXTENDED 1
#endif
#include <curses.h>

#include "platform/machine/keys.h"

namespace zov {
namespace {

using Kind = TerminalKeyEvent::Kind;
using Events = std::vector<TerminalKeyEvent>;

// A character read: not a key code, the value is the code point, and there is no capability name.
TerminalRead Ch(std::uint32_t c) { return {false, c, nullptr}; }
// A key-code read; the name lets codes outside the fixed KEY_ constants be matched by name, as
// with 600-607 in the Ctrl-cursor case.
TerminalRead Code(int k, const char* name = nullptr) { return {true, static_cast<std::uint32_t>(k), name}; }
// The value is cast to std::uint8_t, so only 0-255 can be expressed; extended keys carry their
// scan code the same way.
TerminalKeyEvent B(int b) { return {Kind::Byte, static_cast<std::uint8_t>(b)}; }
TerminalKeyEvent X(int s) { return {Kind::Extended, static_cast<std::uint8_t>(s)}; }

// Decodes a whole sequence of reads, key after key, as the back end does.
Events Decode(const std::vector<TerminalRead>& reads, bool tooSmall = false) {
  Events out;
  std::span<const TerminalRead> rest(reads);
  while (!rest.empty()) {
    // Returns how many reads it consumed and appends zero or more events; a dropped character,
    // such as the euro sign, consumes a read and appends nothing.
    const std::size_t used = DecodeTerminalKey(rest, tooSmall, out);
    // A zero return on a non-empty span would loop forever, so it is reported as a failure and
    // decoding stops.
    if (used == 0) {
      ADD_FAILURE() << "a read was not taken";
      break;
    }
    rest = rest.subspan(used);
  }
  return out;
}

std::string Show(const Events& events) {
  std::string s;
  // The kind is printed as its integer value, because the enum has no text form here.
  for (const TerminalKeyEvent& e : events) s += std::to_string(static_cast<int>(e.kind)) + ":" + std::to_string(e.value) + " ";
  return s;
}

TEST(TerminalKeysTest, ReadsBecomeTheProgramsKeys) {
  const struct {
    const char* name;
    std::vector<TerminalRead> reads;
    Events events;
  } cases[] = {
      {"letters and digits", {Ch('a'), Ch('Z'), Ch('7')}, {B('a'), B('Z'), B('7')}},
      {"Enter as CR, LF and keypad Enter", {Ch('\r'), Ch('\n'), Code(KEY_ENTER)}, {B(13), B(13), B(13)}},
      {"Backspace in its three forms", {Ch(127), Ch(8), Code(KEY_BACKSPACE)}, {B(8), B(8), B(8)}},
      {"Tab", {Ch('\t')}, {B(9)}},
      {"umlauts and sharp s as CP437", {Ch(U'ä'), Ch(U'Ö'), Ch(U'ü'), Ch(U'ß')}, {B(0x84), B(0x99), B(0x81), B(0xE1)}},
      {"a character CP437 lacks is dropped", {Ch(U'€'), Ch('x')}, {B('x')}},
      {"F1, F10", {Code(KEY_F(1)), Code(KEY_F(10))}, {X(scan::kF1), X(scan::kF10)}},
      {"Shift-F1, Shift-F10", {Code(KEY_F(13)), Code(KEY_F(22))}, {X(84), X(93)}},
      {"Ctrl-F1, Ctrl-F10", {Code(KEY_F(25)), Code(KEY_F(34))}, {X(94), X(103)}},
      {"Alt-F1, Alt-F10", {Code(KEY_F(49)), Code(KEY_F(58))}, {X(scan::kAltF1), X(113)}},
      {"F11 and F12 mean nothing", {Code(KEY_F(11)), Code(KEY_F(12))}, {}},
      {"cursor block",
       {Code(KEY_UP), Code(KEY_DOWN), Code(KEY_LEFT), Code(KEY_RIGHT), Code(KEY_HOME), Code(KEY_END),
        Code(KEY_PPAGE), Code(KEY_NPAGE), Code(KEY_IC), Code(KEY_DC)},
       {X(scan::kUp), X(scan::kDown), X(scan::kLeft), X(scan::kRight), X(scan::kHome), X(scan::kEnd),
        X(scan::kPgUp), X(scan::kPgDn), X(scan::kIns), X(scan::kDel)}},
      {"Shift-Tab", {Code(KEY_BTAB)}, {X(scan::kShiftTab)}},
      {"Ctrl with cursor keys by their names",
       {Code(600, "kLFT5"), Code(601, "kRIT5"), Code(602, "kUP5"), Code(603, "kDN5"), Code(604, "kHOM5"),
        Code(605, "kEND5"), Code(606, "kPRV5"), Code(607, "kNXT5")},
       {X(115), X(116), X(141), X(145), X(119), X(117), X(132), X(118)}},
      {"a key code of another name means nothing", {Code(610, "kLFT3"), Code(611)}, {}},
      {"Esc alone", {Ch(27)}, {B(27)}},
      {"Alt with a letter (either case)", {Ch(27), Ch('x'), Ch(27), Ch('D')}, {X(45), X(32)}},
      {"Alt with digits", {Ch(27), Ch('1'), Ch(27), Ch('9'), Ch(27), Ch('0')}, {X(120), X(128), X(129)}},
      {"xterm's eight-bit Alt with a letter", {Ch(0xE7), Ch(0xF8), Ch(0xC7)}, {X(34), X(45), X(34)}},
      {"German letters stay letters though they are eight-bit Alt too",
       {Ch(U'ä'), Ch(U'Ä'), Ch(U'ö'), Ch(U'Ö'), Ch(U'ü'), Ch(U'Ü')}, {B(0x84), B(0x8E), B(0x94), B(0x99), B(0x81), B(0x9A)}},
      {"Esc twice is Esc", {Ch(27), Ch(27), Ch('a')}, {B(27), B('a')}},
      {"Esc with another character means nothing", {Ch(27), Ch('!'), Ch(27), Ch(U'ä'), Ch('b')}, {B('b')}},
      {"Esc before a key code gives the key", {Ch(27), Code(KEY_UP)}, {X(scan::kUp)}},
      {"Ctrl-C breaks", {Ch(3), Ch('a')}, {{Kind::Break, 0}, B('a')}},
      {"mouse and size", {Code(KEY_MOUSE), Code(KEY_RESIZE)}, {{Kind::Mouse, 0}, {Kind::Resize, 0}}},
  };
  // The comparison goes through Show strings so that a failing case prints both event lists in
  // full.
  for (const auto& c : cases) EXPECT_EQ(Show(Decode(c.reads)), Show(c.events)) << c.name;
}

TEST(TerminalKeysTest, ScreenTooSmallTakesOnlyTheChangeOfSize) {
  // Every kind of read is present here; only KEY_MOUSE (as DropMouse) and KEY_RESIZE come through,
  // and Esc with 'x' yields no Alt key.
  const std::vector<TerminalRead> reads = {Ch('a'), Ch(27), Ch('x'), Code(KEY_F(1)), Code(KEY_MOUSE),
                                           Ch(3), Code(KEY_RESIZE)};
  // Esc takes no character with it while the screen is too small.
  EXPECT_EQ(Show(Decode(reads, true)), Show({{Kind::DropMouse, 0}, {Kind::Resize, 0}}));
}

TEST(TerminalKeysTest, EscTakesTheReadAfterItOnly) {
  Events out;
  const std::vector<TerminalRead> reads = {Ch(27), Ch('x'), Ch('y')};
  // Esc followed by 'x' uses two reads and gives X(45), Alt-X; the 'y' that follows is left for
  // the next call.
  EXPECT_EQ(DecodeTerminalKey(reads, false, out), 2u);
  EXPECT_EQ(DecodeTerminalKey(std::span<const TerminalRead>(reads).subspan(2), false, out), 1u);
  // An empty span returns 0 and appends nothing.
  EXPECT_EQ(DecodeTerminalKey({}, false, out), 0u);
  EXPECT_EQ(Show(out), Show({X(45), B('y')}));
  // Only a character read of 27 counts as Esc; a key code whose value is 27 does not.
  EXPECT_TRUE(TerminalReadIsEsc(Ch(27)));
  EXPECT_FALSE(TerminalReadIsEsc(Code(27)));
}

}  // namespace
}  // namespace zov
