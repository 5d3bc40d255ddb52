// Graphics hardcopy: the screen image printed in the ESC/P bit-image modes
// of 9- and 24-needle printers, turned a quarter so that the screen's
// width runs down the paper (its left edge at the top, its bottom row at
// the left margin). Each pass prints 24 (or 8) screen columns.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace zov {

// An image to print: its size and which pixels print.
struct PixelSource {
  int Width = 0;
  int Height = 0;
  std::function<bool(int x, int y)> IsSet;
};

// The layout of a hardcopy, from the pixel aspect, the scale factors and
// the printer type.
struct HardCopyLayout {
  int Needles = 24;      // needles per pass: 24, or 8 for 9-needle printers
  int Mode = 39;         // ESC "*" mode: 39 (24 needles, 180 dpi) or 3 (240 dpi)
  double DotsPerRow = 1; // printed dot columns per screen row (s)
  int Columns = 0;       // dot columns of every pass (n)
  int Step = 1;          // screen pixels per printed dot row (h)
  int Repeat = 1;        // printed dots per screen pixel (r)
};

HardCopyLayout HardCopyLayoutFor(int height, int xAspect, int yAspect, double acrossFactor,
                                 double downFactor, bool needles24);

// Sends the hardcopy of an image: ESC "3" 24, then the passes, each the
// bit-image command with n, n dot columns and a line end. `send` gets the
// bytes (false stops everything); `stop` is asked after every pass (true
// ends the hardcopy there). False when sending failed.
bool HardCopyImage(const PixelSource& image, int xAspect, int yAspect, double acrossFactor,
                   double downFactor, bool needles24,
                   const std::function<bool(std::string_view)>& send,
                   const std::function<bool()>& stop);

// Prints the current graphics screen on the printer (every drawn pixel,
// any colour but the background, prints); returns when it is printed or a
// key is waiting (the key is left unread). False when the printer failed
// (the last printer status tells why; PrinterError reports it).
bool HardCopy(double acrossFactor, double downFactor, bool needles24);

}  // namespace zov
