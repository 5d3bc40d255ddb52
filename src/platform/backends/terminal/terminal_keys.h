// The terminal's key decoding: what curses reads (characters, key codes,
// Esc sequences) as the program's keys, apart from curses' input calls so
// that it can be tested with a table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace zov {

// One read of wget_wch: a character, or (keyCode) a curses key code. name:
// curses' name of a key code (keyname), needed for the codes a terminal
// defines itself (Ctrl with the cursor keys); may be null.
struct TerminalRead {
  bool keyCode = false;
  std::uint32_t value = 0;
  const char* name = nullptr;
};

// What a read means for the program.
struct TerminalKeyEvent {
  enum class Kind : std::uint8_t {
    Byte,       // an ordinary key: value is its CP437 code
    Extended,   // an extended key: value is its scan code
    Break,      // Ctrl-C
    Mouse,      // curses holds mouse events for the driver
    DropMouse,  // curses holds mouse events nobody may get (screen too small)
    Resize,     // the terminal changed its size
  };
  Kind kind = Kind::Byte;
  std::uint8_t value = 0;
  bool operator==(const TerminalKeyEvent&) const = default;
};

// True when a read is Esc: the read right after it (if one is waiting)
// belongs to it (Esc and a character is Alt with that key).
bool TerminalReadIsEsc(const TerminalRead& read);

// Decodes the first key of `reads` (Esc with the read after it when there
// is one) into `out` (nothing for a read that means nothing to the
// program) and gives the number of reads it took (0 for none). While the
// screen is too small, only a change of size counts; mouse events are
// dropped and keys ignored.
std::size_t DecodeTerminalKey(std::span<const TerminalRead> reads, bool tooSmall,
                              std::vector<TerminalKeyEvent>& out);

}  // namespace zov
