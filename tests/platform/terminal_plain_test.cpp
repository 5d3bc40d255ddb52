// The text screen in a terminal whose locale carries only ASCII: every
// character still shows, as a line-drawing character or spelt out.
#include "platform/backends/terminal/terminal_plain.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zov {
namespace {

// A row from code page text with one attribute per character ('a', 'b':
// two attributes).
std::string Plain(const std::string& text, const std::string& attrs) {
  // Each cell is two bytes, character then attribute, and out has the same layout and size.
  std::vector<std::uint8_t> cells, out(text.size() * 2);
  for (std::size_t i = 0; i < text.size(); ++i) {
    cells.push_back(static_cast<std::uint8_t>(text[i]));
    cells.push_back(static_cast<std::uint8_t>(attrs[i]));
  }
  // PlainTextRow rewrites the characters of a whole row at once, so a spelt-out umlaut can use the
  // blanks that follow it.
  PlainTextRow(cells.data(), static_cast<int>(text.size()), out.data());
  std::string shown;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::uint8_t c = out[2 * i];
    // Line-drawing output is shown as its letter in brackets so it can't be mistaken for ASCII;
    // 0xB3, for example, appears as "[x]".
    if (char letter = LineDrawingLetter(c)) shown += std::string("[") + letter + "]";
    else shown += static_cast<char>(c);
    // Only the character bytes change; every attribute must come through as it went in.
    EXPECT_EQ(out[2 * i + 1], cells[2 * i + 1]) << "attributes stay";
  }
  return shown;
}

// Spelling out an umlaut lengthens the text, so a letter is spelt out only where a following blank
// can be given up. "Gr\x94\xE1e" with four blanks becomes "Groesse" with two blanks left over.
// Without room, as in "M\x81ller 12", the bare letter is used so that "12" keeps its column.
TEST(TerminalPlainText, EveryCharacterShowsAsLineDrawingOrSpeltOut) {
  const struct {
    const char* name;
    std::string text, attrs, shown;
  } cases[] = {
      {"umlauts spelt out where the blanks after them take it", "\xB3\x8E" "ndern Parameter  \xB3",
       "aaaaaaaaaaaaaaaaaaaa", "[x]Aendern Parameter [x]"},
      {"sharp s and two umlauts", "Gr\x94\xE1" "e    ", "aaaaaaaaa", "Groesse  "},
      {"no room: the bare letters", "\xC9\x8E" "nderung\xBB", "aaaaaaaaaa", "[l]Anderung[k]"},
      {"a hot letter goes with its word", "\x8E" "ndern  ", "baaaaaaa", "Aendern "},
      {"a column after two blanks stays in its place", "M\x81ller  12", "aaaaaaaaaa", "Mueller 12"},
      {"a column after one blank: no room", "M\x81ller 12", "aaaaaaaaa", "Muller 12"},
      {"frames single and double", "\xDA\xC4\xBF\xC0\xCD\xBC\xC3\xC5\xB4", "aaaaaaaaa",
       "[l][q][k][m][q][j][t][n][u]"},
      {"ASCII stays as it is", "Aktientitel 12.5%", "aaaaaaaaaaaaaaaaa", "Aktientitel 12.5%"},
  };
  // Each case checks both the shown text and, inside Plain, that the attributes are unchanged.
  for (const auto& c : cases) EXPECT_EQ(Plain(c.text, c.attrs), c.shown) << c.name;
}

// Braille cells map to the ASCII character that best matches where their dots lie. In "rising",
// for example, 0x18 sets the upper dots of the right column and 0x44 the lower ones of the left
// column, giving '/'.
TEST(TerminalPlainText, ChartArtCellsBecomeAsciiByWhereTheirDotsLie) {
  // Braille dots: bit 0-2 and 6 the left column top to bottom, 3-5 and 7
  // the right one.
  const struct {
    // A single code point, which may lie outside CP437, as the Braille cells do.
    char32_t ch;
    char shown;
    const char* name;
  } cases[] = {
      {0x2800, ' ', "no dots"},
      {0x2800 | 0x09, '\'', "the top row"},
      {0x2800 | 0x12, '-', "the second row across"},
      {0x2800 | 0x24, '-', "the third row across"},
      {0x2800 | 0xC0, '_', "the bottom row across"},
      {0x2800 | 0x40, '.', "one dot at the bottom"},
      {0x2800 | 0x47, '|', "the left column"},
      {0x2800 | 0xB8, '|', "the right column"},
      {0x2800 | 0x18 | 0x44, '/', "rising"},
      {0x2800 | 0x03 | 0xA0, '\\', "falling"},
      {0x2800 | 0xFF, ':', "all dots"},
      {U'\u2500', '-', "a horizontal frame line"},
      {U'\u2502', '|', "a vertical frame line"},
      {U'\u2514', '+', "a corner"},
      {U'\u253C', '+', "a crossing"},
      {U'\u00C4', 'A', "a label's umlaut as its bare letter"},
      {U'7', '7', "ASCII as it is"},
  };
  // PlainArtChar turns one code point into one ASCII character, so chart cells keep their width.
  for (const auto& c : cases) EXPECT_EQ(PlainArtChar(c.ch), c.shown) << c.name;
}

}  // namespace
}  // namespace zov
