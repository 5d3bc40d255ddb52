// What the character art of the graphics screen needs beyond its pixels:
// the texts a chart drew (found again while they are on the screen, gone
// once covered) and the tint of each patterned line, so that series drawn
// in one colour with different patterns stay apart in a terminal.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "platform/graphics/graphics.h"

namespace zov {

// One character of text drawn on the graphics screen: its CP437 code, the
// middle of its box (screen pixels), its colour, the pixels its glyph set
// (ink) and a sample of those it left (paper), as indices into the pixels.
struct GraphTextChar {
  unsigned char ch = 0;
  std::uint8_t colour = 0;     // as drawn
  std::uint8_t colourNow = 0;  // as shown now (set by VisibleText)
  int x = 0, y = 0;
  std::uint64_t seq = 0;  // drawing order
  std::uint64_t run = 0;  // the characters of one text share it
  int runChars = 0;       // the length of that text
  bool vertical = false;
  std::vector<std::uint32_t> ink, paper;
};

// Watches the graphics screen's pixels while it lives (one at a time).
class ArtRecorder final : public PixelObserver {
 public:
  ArtRecorder();
  ~ArtRecorder() override;
  ArtRecorder(const ArtRecorder&) = delete;
  ArtRecorder& operator=(const ArtRecorder&) = delete;

  void ScreenCleared() override;
  void CharDrawn(DrawnChar&& c) override;
  void PatternPixel(std::size_t at, std::uint16_t pattern, std::uint8_t colour) override;

  // True while the character is still on the screen: at least half of its
  // ink keeps the text's colour (or three quarters share another colour
  // after the area was recoloured), and most of its paper does not have that
  // colour. colourNow (may be null) receives that colour.
  static bool TextVisible(const GraphTextChar& t, std::uint8_t* colourNow);
  // The characters on the screen now, in the order they were drawn, with
  // their colour now.
  void VisibleText(std::vector<const GraphTextChar*>& out);
  // The pixels as colour indices 0..15, where lines drawn with a user
  // pattern show as 16 + tint - 1 (one tint per pattern, see ArtTintColour).
  void ArtPixels(std::vector<std::uint8_t>& out) const;

 private:
  // Per pixel the tint index << 4 | the colour the patterned line set (0:
  // none); as long as the screen once a patterned line was drawn.
  std::vector<std::uint8_t> tint_;
  // Per place the characters drawn there, newest last: a window that is
  // taken away again brings back what was under it.
  std::map<std::uint64_t, std::vector<GraphTextChar>> texts_;
  std::uint64_t seq_ = 0;
  // The line patterns other than solid in order of first use: each keeps
  // its tint (1..7) for as long as the recorder lives.
  std::array<std::uint16_t, 7> patterns_{};
  int patternCount_ = 0;

  std::uint8_t TintOf(std::uint16_t pattern);
};

// The colour that shows tint index (1..7) in character art.
RgbColour ArtTintColour(int index);

}  // namespace zov
