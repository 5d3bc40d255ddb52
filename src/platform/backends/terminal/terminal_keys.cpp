#include "platform/backends/terminal/terminal_keys.h"

#ifndef _XOPEN_SOURCE_EXTENDED
#define _XOPEN_SOURCE_EXTENDED 1
#endif
#include <curses.h>

#include <cstring>

#include "base/cp437.h"
#include "platform/machine/keys.h"

namespace zov {
namespace {

using Kind = TerminalKeyEvent::Kind;

void Byte(std::vector<TerminalKeyEvent>& out, std::uint8_t b) { out.push_back({Kind::Byte, b}); }
void Ext(std::vector<TerminalKeyEvent>& out, int scanCode) {
  out.push_back({Kind::Extended, static_cast<std::uint8_t>(scanCode)});
}

// Scan codes of Shift-F1 and Ctrl-F1 (the next nine follow each).
constexpr int kShiftF1 = 84, kCtrlF1 = 94;

void DecodeKeyCode(int k, const char* name, std::vector<TerminalKeyEvent>& out) {
  if (k == KEY_MOUSE) {
    out.push_back({Kind::Mouse, 0});
    return;
  }
  if (k == KEY_RESIZE) {
    out.push_back({Kind::Resize, 0});
    return;
  }
  if (k >= KEY_F(1) && k <= KEY_F(10)) return Ext(out, scan::kF1 + (k - KEY_F(1)));
  if (k >= KEY_F(13) && k <= KEY_F(22)) return Ext(out, kShiftF1 + (k - KEY_F(13)));
  if (k >= KEY_F(25) && k <= KEY_F(34)) return Ext(out, kCtrlF1 + (k - KEY_F(25)));
  if (k >= KEY_F(49) && k <= KEY_F(58)) return Ext(out, scan::kAltF1 + (k - KEY_F(49)));
  switch (k) {
    case KEY_UP: return Ext(out, scan::kUp);
    case KEY_DOWN: return Ext(out, scan::kDown);
    case KEY_LEFT: return Ext(out, scan::kLeft);
    case KEY_RIGHT: return Ext(out, scan::kRight);
    case KEY_HOME: return Ext(out, scan::kHome);
    case KEY_END: return Ext(out, scan::kEnd);
    case KEY_PPAGE: return Ext(out, scan::kPgUp);
    case KEY_NPAGE: return Ext(out, scan::kPgDn);
    case KEY_IC: return Ext(out, scan::kIns);
    case KEY_DC: return Ext(out, scan::kDel);
    case KEY_BTAB: return Ext(out, scan::kShiftTab);
    case KEY_BACKSPACE: return Byte(out, key::kBackspace);
    case KEY_ENTER: return Byte(out, key::kEnter);
    default: break;
  }
  // Ctrl with the cursor keys, as xterm names them.
  if (!name) return;
  static const struct {
    const char* name;
    std::uint8_t scan;
  } kCtrl[] = {
      {"kLFT5", 115}, {"kRIT5", 116}, {"kEND5", 117}, {"kNXT5", 118}, {"kHOM5", 119}, {"kPRV5", 132},
      {"kUP5", 141},  {"kDN5", 145},
  };
  for (const auto& e : kCtrl)
    if (std::strcmp(name, e.name) == 0) return Ext(out, e.scan);
}

// xterm's Alt sends a letter with its eighth bit set where the terminal
// is not told to send Esc first (Alt-G as 0xE7, "ç", the same character in
// a UTF-8 terminal). The letters of a German keyboard stay what they are:
// "ä", "ö", "Ä" and "Ö" (Alt-D and Alt-V in this form) are typed far more
// often than those two keys are pressed without Esc.
std::uint8_t EightBitAlt(std::uint32_t ch) {
  if (ch < 0xC1 || ch > 0xFA) return 0;
  if (ch == 0xC4 || ch == 0xD6 || ch == 0xE4 || ch == 0xF6) return 0;
  const char letter = static_cast<char>(ch - 0x80);
  if (!((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z'))) return 0;
  return scan::AltLetter(letter);
}

}  // namespace

bool TerminalReadIsEsc(const TerminalRead& read) { return !read.keyCode && read.value == key::kEsc; }

std::size_t DecodeTerminalKey(std::span<const TerminalRead> reads, bool tooSmall,
                              std::vector<TerminalKeyEvent>& out) {
  if (reads.empty()) return 0;
  const TerminalRead& r = reads[0];
  if (r.keyCode) {
    const int k = static_cast<int>(r.value);
    if (tooSmall && k == KEY_MOUSE) out.push_back({Kind::DropMouse, 0});
    else if (!tooSmall || k == KEY_RESIZE) DecodeKeyCode(k, r.name, out);
    return 1;
  }
  if (tooSmall) return 1;
  const std::uint32_t ch = r.value;
  if (ch == key::kEsc) {
    if (reads.size() < 2) {
      Byte(out, key::kEsc);
      return 1;
    }
    // Esc followed at once by a character is Alt with that key.
    const TerminalRead& next = reads[1];
    if (next.keyCode) {
      DecodeKeyCode(static_cast<int>(next.value), next.name, out);
      return 2;
    }
    const std::uint32_t n = next.value;
    std::uint8_t s = 0;
    if (n >= '0' && n <= '9') s = scan::AltDigit(static_cast<char>(n));
    else if (n < 128) s = scan::AltLetter(static_cast<char>(n));
    if (s) Ext(out, s);
    else if (n == key::kEsc) Byte(out, key::kEsc);
    return 2;
  }
  if (ch == key::kCtrlC) out.push_back({Kind::Break, 0});
  else if (ch == '\n' || ch == '\r') Byte(out, key::kEnter);
  else if (ch == key::kRubout || ch == key::kBackspace) Byte(out, key::kBackspace);
  else if (ch < 128) Byte(out, static_cast<std::uint8_t>(ch));
  else if (const std::uint8_t s = EightBitAlt(ch)) Ext(out, s);
  else if (int c = UnicodeToCp437(static_cast<char32_t>(ch)); c > 0) Byte(out, static_cast<std::uint8_t>(c));
  return 1;
}

}  // namespace zov
