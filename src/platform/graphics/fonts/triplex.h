// The stroked triplex font. Coordinates are font units, y downwards; the
// base line is at y = 9, capitals reach up to y = -12. Each glyph is a run
// of (x, y) points in kTriplexPoints; a point (-128, -128) lifts the pen.
// Codes without a glyph have count 0 and advance 0.
#pragma once

#include <cstdint>

namespace zov {

struct StrokeGlyph {
  std::int8_t left;     // left edge of the advance box
  std::int8_t right;    // right edge; advance = right - left
  std::uint16_t start;  // first point (index of the pair) in kTriplexPoints
  std::uint16_t count;  // number of points, pen lifts included
};

inline constexpr int kTriplexBaseLine = 9;
inline constexpr int kTriplexCapTop = -12;

extern const std::int8_t kTriplexPoints[];
extern const StrokeGlyph kTriplexGlyphs[256];

}  // namespace zov
