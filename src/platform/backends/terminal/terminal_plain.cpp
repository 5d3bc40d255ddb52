#include "platform/backends/terminal/terminal_plain.h"

#include <cstring>

#include "base/cp437.h"
#include <string>

namespace zov {
namespace {

// ASCII for the code page's characters 128..255 ("" where the
// line-drawing set stands in).
const char* const kSpelt[128] = {
    "C",  "ue", "e",  "a",  "ae", "a",   "a",   "c",  "e",  "e",  "e",  "i",  "i",  "i",  "Ae", "A",   // 80
    "E",  "ae", "AE", "o",  "oe", "o",   "u",   "u",  "y",  "Oe", "Ue", "c",  "",   "Y",  "P",  "f",   // 90
    "a",  "i",  "o",  "u",  "n",  "N",   "a",   "o",  "?",  "-",  "-",  "1/2", "1/4", "!", "<<", ">>",  // A0
    "",   "",   "",   "",   "",   "",    "",    "",   "",   "",   "",   "",   "",   "",   "",   "",    // B0
    "",   "",   "",   "",   "",   "",    "",    "",   "",   "",   "",   "",   "",   "",   "",   "",    // C0
    "",   "",   "",   "",   "",   "",    "",    "",   "",   "",   "",   "",   "",   "",   "",   "",    // D0
    "a",  "ss", "G",  "",   "S",  "s",   "u",   "t",  "F",  "Th", "O",  "d",  "oo", "f",  "e",  "n",   // E0
    "=",  "",   "",   "",   "|",  "|",   "/",   "~",  "",   "",   "",   "v",  "n",  "2",  "",   " ",   // F0
};

}  // namespace

char LineDrawingLetter(std::uint8_t c) {
  // Frames: single and double lines alike.
  static const char kFrames[] = "xuuukkuxkjjjkmvwtqnttmlvwtqnvvwwmmllnnjl";  // B3..DA
  if (c >= 0xB3 && c <= 0xDA) return kFrames[c - 0xB3];
  switch (c) {
    case 0xB0: case 0xB1: case 0xB2: return 'a';  // shades
    case 0xDB: case 0xDC: case 0xDD: case 0xDE: case 0xDF: case 0xFE: return '0';  // blocks
    case 0x9C: return '}';  // pound
    case 0xE3: return '{';  // pi
    case 0xF1: return 'g';  // plus or minus
    case 0xF2: return 'z';  // greater or equal
    case 0xF3: return 'y';  // less or equal
    case 0xF8: return 'f';  // degree
    case 0xF9: case 0xFA: case 0x07: case 0x09: return '~';  // dots
    case 0x10: case 0x1A: return '+';  // right
    case 0x11: case 0x1B: return ',';  // left
    case 0x18: case 0x1E: return '-';  // up
    case 0x19: case 0x1F: return '.';  // down
    case 0x04: return '`';  // diamond
    default: return 0;
  }
}

char PlainArtChar(char32_t ch) {
  if (ch < 128) return static_cast<char>(ch);
  if (ch >= 0x2800 && ch <= 0x28FF) {
    // Dots 1-3 and 7 form the left column, 4-6 and 8 the right; rows 0..3.
    const unsigned b = ch - 0x2800;
    if (b == 0) return ' ';
    const bool left = (b & 0x47) != 0, right = (b & 0xB8) != 0;
    const bool row[4] = {(b & 0x09) != 0, (b & 0x12) != 0, (b & 0x24) != 0, (b & 0xC0) != 0};
    const bool upper = row[0] || row[1], lower = row[2] || row[3];
    if (upper && lower) {
      if (left != right) return '|';
      const bool upperLeft = (b & 0x03) != 0, upperRight = (b & 0x18) != 0;
      const bool lowerLeft = (b & 0x44) != 0, lowerRight = (b & 0xA0) != 0;
      if (upperRight && lowerLeft && !upperLeft && !lowerRight) return '/';
      if (upperLeft && lowerRight && !upperRight && !lowerLeft) return '\\';
      return ':';
    }
    const bool across = left && right;
    if (upper) return across && row[1] && !row[0] ? '-' : '\'';
    if (across && row[2] && !row[3]) return '-';
    return across && row[3] ? '_' : '.';
  }
  switch (ch) {
    case 0x2500: case 0x2550: return '-';
    case 0x2502: case 0x2551: return '|';
    default: break;
  }
  if (ch >= 0x2500 && ch <= 0x257F) return '+';
  const int c = UnicodeToCp437(ch);
  if (c >= 128 && kSpelt[c - 128][0]) return kSpelt[c - 128][0];
  return '*';
}

void PlainTextRow(const std::uint8_t* cells, int cols, std::uint8_t* out) {
  std::memcpy(out, cells, static_cast<std::size_t>(cols) * 2);
  auto ch = [&](int x) { return cells[2 * x]; };
  auto frame = [&](int x) { return LineDrawingLetter(ch(x)) != 0; };
  auto blank = [&](int x) { return ch(x) == ' ' || ch(x) == 0; };
  auto plain = [](std::uint8_t c) { return (c >= 32 && c < 127) || LineDrawingLetter(c) != 0; };
  auto spelt = [](std::uint8_t c) -> std::string {
    if (c == 0) return " ";
    if (c >= 128 && kSpelt[c - 128][0]) return kSpelt[c - 128];
    return "*";  // the glyphs of the control codes without a line-drawing letter
  };
  int x = 0;
  while (x < cols) {
    if (frame(x) || blank(x)) {
      ++x;
      continue;
    }
    // A text: words apart by single blanks (of any colour, so a menu's hot
    // letter goes with its word), up to two blanks or a frame.
    int end = x;
    bool needed = false;
    while (end < cols && !frame(end) && !(blank(end) && (end + 1 >= cols || blank(end + 1) || frame(end + 1)))) {
      needed = needed || !plain(ch(end));
      ++end;
    }
    int room = end;  // the blanks after it, one kept before a further text
    while (room < cols && blank(room)) ++room;
    if (room < cols && !frame(room) && room > end) --room;
    if (needed) {
      std::string text;
      for (int i = x; i < end; ++i) text += plain(ch(i)) ? std::string(1, static_cast<char>(ch(i))) : spelt(ch(i));
      if (static_cast<int>(text.size()) <= room - x) {
        for (int i = x; i < room; ++i)
          out[2 * i] = static_cast<std::uint8_t>(i - x < static_cast<int>(text.size()) ? text[i - x] : ' ');
      } else {
        for (int i = x; i < end; ++i)
          if (!plain(ch(i))) out[2 * i] = static_cast<std::uint8_t>(spelt(ch(i))[0]);
      }
    }
    x = end;
  }
}

}  // namespace zov
