// The text screen for a terminal whose locale cannot carry the code page's
// characters (LANG=C): frames and marks from the terminal's line-drawing
// set, letters spelt out in ASCII (Ä as Ae, ß as ss) where the text has
// room for them, else as the bare letter. No character is left out.
#pragma once

#include <cstdint>

namespace zov {

// The line-drawing character (its VT100 letter: 'q' a horizontal line,
// 'l' a top left corner, ...) that stands for a code page character, or 0
// when it has none.
char LineDrawingLetter(std::uint8_t cp437);

// Rewrites one row of the text screen (cols cells of character and
// attribute) so that each character is ASCII or has a line-drawing
// letter. A run of cells of one attribute is spelt out in full where its
// trailing blanks take the longer spelling, else letter by letter.
void PlainTextRow(const std::uint8_t* cells, int cols, std::uint8_t* out);

// The ASCII character that stands for one cell of the chart's character
// art: Braille dots by where they lie (' . - _ \' : | / \'), box-drawing
// lines as '-', '|' and '+', a letter of a label as its bare letter.
char PlainArtChar(char32_t ch);

}  // namespace zov
