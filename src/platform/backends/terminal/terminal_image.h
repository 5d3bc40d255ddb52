// The graphics screen as a picture in the terminal: which picture protocol
// the terminal speaks (asked of the terminal itself), where the picture
// goes, and the encoding of the picture (kitty and iTerm2 as a palette PNG
// of the sixteen colours; sixel with the sixteen colours as its colour
// registers). Terminals without pictures show the screen as character art
// (terminal_backend.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/graphics.h"

namespace zov {

// kText draws the chart as Braille dots and characters, kBlocks as half
// blocks sampled from its pixels (for terminals without Braille glyphs).
enum class TermGraphics { kAuto, kText, kSixel, kKitty, kIterm2, kBlocks };

// The names used by the setting "GRAFIK" of zov.ini and the option
// --graphics: auto, text, blocks, sixel, kitty, iterm2 (any case). false for others.
[[nodiscard]] bool ParseTermGraphics(std::string_view name, TermGraphics& mode);
const char* TermGraphicsName(TermGraphics mode);

// What the terminal answered to the queries.
struct TermImageSupport {
  bool kitty = false;
  bool sixel = false;
  bool iterm2 = false;
  int cellW = 0, cellH = 0;  // pixels of one character cell, 0 when unknown
};

// The queries (kitty graphics query, XTVERSION, cell size in pixels, and
// the device attributes last, which every terminal answers).
std::string TermImageQueries();
// Reads what the terminal answered; complete is set once the answer to the
// device attributes (the last query) is there. typed, when given, gets
// what is no answer: the keys the user typed meanwhile, in their order.
TermImageSupport ParseTermReplies(std::string_view replies, bool& complete, std::string* typed = nullptr);
// Sends the queries to fdOut and reads the answers from fdIn for at most
// timeoutMs. inTmux wraps the queries for tmux's passthrough. typed, when
// given, gets the keys typed meanwhile.
TermImageSupport QueryTerminalImages(int fdIn, int fdOut, int timeoutMs, bool inTmux,
                                     std::string* typed = nullptr);
// The mode to use: a forced mode wins; auto takes kitty, then sixel, then
// iTerm2 from what the terminal answered, else text.
TermGraphics ChooseTermGraphics(TermGraphics wanted, const TermImageSupport& support);

// Where the picture sits: cell (col, row) of its top left corner, its
// size in cells and in pixels, and the pixels of one framebuffer pixel.
struct TermImageLayout {
  int col = 0, row = 0, cols = 0, rows = 0;
  int cellW = 0, cellH = 0;
  int imageW = 0, imageH = 0;  // the scaled picture, imageW <= cols * cellW
  double scaleX = 1, scaleY = 1;
};
// Scaled by whole numbers where the picture fits (200-line screens with
// their rows doubled), else shrunk to fit; centred in termCols x termRows
// cells (the last row stays free, so no picture scrolls the terminal).
TermImageLayout ComputeTermImageLayout(int termCols, int termRows, int cellW, int cellH, int pictureW,
                                       int pictureH);

// Encodes the graphics screen for the terminal and remembers what it sent:
// Update returns the bytes that bring the terminal up to date ("" when
// nothing changed); with sixel and iTerm2 only the changed band of cell
// rows is sent again.
class TermImageEncoder {
 public:
  explicit TermImageEncoder(TermGraphics mode);
  ~TermImageEncoder();
  TermImageEncoder(const TermImageEncoder&) = delete;
  TermImageEncoder& operator=(const TermImageEncoder&) = delete;

  // pixels: width x height colour indices; palette: their colours.
  std::string Update(const TermImageLayout& layout, const std::uint8_t* pixels, int width, int height,
                     const std::array<RgbColour, 16>& palette);
  // Forget what was sent (the terminal was cleared or resized).
  void Reset();
  // Wrap every update for tmux's passthrough.
  void SetTmuxPassthrough(bool on) { tmux_ = on; }
  TermGraphics Mode() const { return mode_; }

 private:
  std::string EncodeRows(int firstRow, int rowCount);

  TermGraphics mode_;
  bool tmux_ = false;
  TermImageLayout layout_;
  std::vector<std::uint8_t> canvas_, sent_;  // colour indices of the whole picture area
  std::array<RgbColour, 16> palette_{}, sentPalette_{};
};

// A picture of colour indices as sixel data with the sixteen colours as
// colour registers 0..15 (so a terminal with sixteen registers shows it).
std::string EncodeSixel(const std::uint8_t* pixels, int width, int height, const std::array<RgbColour, 16>& palette);

// Bytes in base64 (with padding), as kitty and iTerm2 take a picture.
std::string Base64(const std::vector<std::uint8_t>& bytes);

// Wraps terminal output for tmux's passthrough (ESC doubled).
std::string TmuxPassthrough(std::string_view bytes);

}  // namespace zov
