// The chart as character art drawn from its recorded drawing at the
// terminal's own resolution: lines as Braille dots (2 x 4 per cell), each
// line in its colour, patterned lines (the grid) as dim dots in a colour of
// their own, long level and upright solid lines (axes, frames) as
// box-drawing characters, filled rectangles as the cells' background, and
// every text as plain characters kept whole in one row.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/graphics/vector_picture.h"

namespace zov {

// The colour of grid dots: no colour of the palette, so a grid never looks
// like a series.
inline constexpr std::uint8_t kArtGridColour = 16;

struct BrailleCell {
  enum class Kind : std::uint8_t { Blank, Dots, Grid, Frame, Text };
  char32_t ch = U' ';
  std::uint8_t fg = 0;  // palette index, or kArtGridColour
  std::uint8_t bg = 0;  // palette index
  Kind kind = Kind::Blank;
};

// The drawing of a screenWidth x screenHeight screen on cols x rows cells,
// row by row. Where two lines share a cell it shows the later one's colour;
// grid dots give way to line dots and frames in a cell; texts clear the dots
// and frames under them. Lines drawn in exclusive-or mode show as lines.
std::vector<BrailleCell> RenderBrailleArt(const std::vector<DrawingRecorder::Op>& ops, int screenWidth,
                                          int screenHeight, int cols, int rows);

}  // namespace zov
