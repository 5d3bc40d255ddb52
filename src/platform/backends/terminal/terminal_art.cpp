#include "platform/backends/terminal/terminal_art.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace zov {

namespace {

std::size_t PixelCount() {
  return GraphActive() ? static_cast<std::size_t>(GraphWidth()) * static_cast<std::size_t>(GraphHeight()) : 0;
}

}  // namespace

ArtRecorder::ArtRecorder() { SetPixelObserver(this); }

// The tint of a line pattern (index << 4); the eighth and later patterns
// share the last tint.
std::uint8_t ArtRecorder::TintOf(std::uint16_t pattern) {
  for (int i = 0; i < patternCount_; ++i)
    if (patterns_[static_cast<std::size_t>(i)] == pattern) return static_cast<std::uint8_t>((i + 1) << 4);
  if (patternCount_ == 7) return static_cast<std::uint8_t>(7 << 4);
  patterns_[static_cast<std::size_t>(patternCount_++)] = pattern;
  return static_cast<std::uint8_t>(patternCount_ << 4);
}

ArtRecorder::~ArtRecorder() { SetPixelObserver(nullptr); }

void ArtRecorder::ScreenCleared() {
  std::fill(tint_.begin(), tint_.end(), 0);
  texts_.clear();
}

void ArtRecorder::PatternPixel(std::size_t at, std::uint16_t pattern, std::uint8_t colour) {
  if (at >= tint_.size()) tint_.resize(std::max(PixelCount(), at + 1), 0);
  tint_[at] = static_cast<std::uint8_t>(TintOf(pattern) | colour);
}

void ArtRecorder::CharDrawn(DrawnChar&& c) {
  const std::uint64_t key = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(c.left)) << 32) |
                            static_cast<std::uint32_t>(c.top);
  std::vector<GraphTextChar>& stack = texts_[key];
  if (stack.size() >= 4) stack.erase(stack.begin());
  stack.emplace_back();
  GraphTextChar& t = stack.back();
  t.ch = c.ch;
  t.colour = c.colour;
  t.x = c.left + c.width / 2;
  t.y = c.top + c.height / 2;
  t.seq = ++seq_;
  t.run = c.run;
  t.runChars = c.runChars;
  t.vertical = c.vertical;
  t.ink = std::move(c.ink);
  t.paper = std::move(c.paper);
  // Many charts redraw text at new places: forget what is gone.
  if (texts_.size() > 20000)
    for (auto it = texts_.begin(); it != texts_.end();) {
      bool any = false;
      for (const GraphTextChar& ch : it->second) any = any || TextVisible(ch, nullptr);
      it = any ? std::next(it) : texts_.erase(it);
    }
}

bool ArtRecorder::TextVisible(const GraphTextChar& t, std::uint8_t* colourNow) {
  if (!GraphActive() || t.ink.empty()) return false;
  const std::size_t n = PixelCount();
  const std::uint8_t* pixels = GraphPixels();
  // The ink keeps one colour (its own, or another where the text was
  // recoloured or inverted with its surroundings). A line crossing the text
  // or a bar cutting off its top leaves it readable; a box over it or an
  // erase takes (nearly) all of it.
  int counts[16] = {};
  for (std::uint32_t at : t.ink)
    if (at < n) ++counts[pixels[at] & 15];
  int colour = t.colour & 15;
  if (static_cast<std::size_t>(counts[colour]) * 2 < t.ink.size()) {
    // Recoloured: (nearly) all of the ink in one new colour.
    for (int i = 0; i < 16; ++i)
      if (counts[i] > counts[colour]) colour = i;
    if (static_cast<std::size_t>(counts[colour]) * 4 < t.ink.size() * 3) return false;
  }
  // Painted over: most of the paper has gone the ink's colour too.
  std::size_t same = 0;
  for (std::uint32_t at : t.paper)
    if (at >= n || pixels[at] == colour) ++same;
  if (!t.paper.empty() && same * 2 > t.paper.size()) return false;
  if (colourNow) *colourNow = static_cast<std::uint8_t>(colour);
  return true;
}

void ArtRecorder::VisibleText(std::vector<const GraphTextChar*>& out) {
  out.clear();
  for (auto& [key, stack] : texts_)
    for (auto it = stack.rbegin(); it != stack.rend(); ++it)
      if (TextVisible(*it, &it->colourNow)) {
        out.push_back(&*it);
        break;
      }
  std::sort(out.begin(), out.end(), [](const GraphTextChar* a, const GraphTextChar* b) { return a->seq < b->seq; });
}

void ArtRecorder::ArtPixels(std::vector<std::uint8_t>& out) const {
  const std::uint8_t* pixels = GraphPixels();
  out.assign(pixels, pixels + PixelCount());
  for (std::size_t i = 0; i < out.size() && i < tint_.size(); ++i) {
    const std::uint8_t t = tint_[i];
    if (t && (t & 15) == out[i] && out[i] != 0) out[i] = static_cast<std::uint8_t>(15 + (t >> 4));
  }
}

RgbColour ArtTintColour(int index) {
  static const RgbColour kTints[8] = {{0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0x55}, {0x55, 0xFF, 0xFF}, {0xFF, 0x55, 0xFF},
                                      {0x55, 0xFF, 0x55}, {0xFF, 0xAA, 0x00}, {0x55, 0xAA, 0xFF}, {0xFF, 0xAA, 0xAA}};
  return kTints[index & 7];
}

}  // namespace zov
