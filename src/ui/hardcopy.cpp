/*
 * Turns a pixel image into ESC/P bit-image passes. HardCopyLayoutFor derives the dot geometry from
 * the aspect, the scale factors and the needle count. HardCopyImage walks the image in bands of
 * screen columns and hands each pass's bytes to a sender. HardCopy wires that to the graphics
 * screen, the printer and the keyboard, and ends the print job even when sending failed.
 */
#include "ui/hardcopy.h"

#include <cmath>
#include <string>

#include "platform/machine/console.h"
#include "platform/graphics/graphics.h"
#include "ui/printer.h"

namespace zov {
namespace {

constexpr int kMaxColumns24 = 1440;
constexpr int kMaxColumns9 = 1920;

long RoundHalfAway(double v) { return std::lround(v); }

}  // namespace

HardCopyLayout HardCopyLayoutFor(int height, int xAspect, int yAspect, double acrossFactor,
                                 double downFactor, bool needles24) {
  HardCopyLayout l;
  // s is printed dot columns per screen row: the pixel aspect y/x times downFactor. For example,
  // aspect 10000/10000 with downFactor 1.5 gives s = 1.5. An xAspect of zero or below gives 0,
  // which leaves Columns at 0.
  double s = xAspect > 0 ? (static_cast<double>(yAspect) * downFactor) / xAspect : 0.0;
  if (!needles24) s = s / 0.3;  // 240 dpi across against 72 dpi down
  l.DotsPerRow = s;
  l.Needles = needles24 ? 24 : 8;
  l.Mode = needles24 ? 39 : 3;
  int maxColumns = needles24 ? kMaxColumns24 : kMaxColumns9;
  double n = height * s;
  // Height 350 with s 1.5 gives 525 dot columns, below both caps.
  l.Columns = !(n > 0) ? 0 : n >= maxColumns ? maxColumns : static_cast<int>(RoundHalfAway(n));

  // w is eight times acrossFactor, rounded, modulo 256. acrossFactor 1.0 gives w 8, so Step 1 and
  // Repeat 1; 3.0 gives 24, so each pixel prints as two dots; 0.25 gives 2, so four pixels merge
  // into one dot.
  long w = RoundHalfAway(acrossFactor * 8.0) % 256;
  if (w < 0) w = -1;  // falls into the last row
  if (w >= 0 && w <= 1) {
    l.Step = 8, l.Repeat = 1;
  } else if (w >= 2 && w <= 3) {
    l.Step = 4, l.Repeat = 1;
  } else if (w >= 4 && w <= 6) {
    l.Step = 2, l.Repeat = 1;
  } else if (w >= 7 && w <= 12) {
    l.Step = 1, l.Repeat = 1;
  } else if (w >= 13 && w <= 24) {
    l.Step = 1, l.Repeat = 2;
  } else if (w >= 25 && w <= 48) {
    l.Step = 1, l.Repeat = 4;
  } else {
    l.Step = 1, l.Repeat = 8;
  }
  return l;
}

bool HardCopyImage(const PixelSource& image, int xAspect, int yAspect, double acrossFactor,
                   double downFactor, bool needles24,
                   const std::function<bool(std::string_view)>& send,
                   const std::function<bool()>& stop) {
  if (image.Width <= 0 || image.Height <= 0 || !image.IsSet) return true;
  const int maxX = image.Width - 1;
  const int maxY = image.Height - 1;
  HardCopyLayout l =
      HardCopyLayoutFor(image.Height, xAspect, yAspect, acrossFactor, downFactor, needles24);
  const int h = l.Step;
  const int r = l.Repeat;
  const int bytesPerColumn = l.Needles / 8;
  // With 24 needles and Repeat 2 there are 12 groups, each one screen pixel wide times Step.
  const int groups = l.Needles / r;

  if (!send(std::string_view("\x1B" "3" "\x18", 3))) return false;

  std::string pass;
  int x0 = 0;
  do {
    pass.clear();
    pass += '\x1B';
    pass += '*';
    pass += static_cast<char>(l.Mode);
    pass += static_cast<char>(l.Columns & 0xFF);
    pass += static_cast<char>((l.Columns >> 8) & 0xFF);
    int x1 = x0 + h * l.Needles - 1;
    if (x1 > maxX) x1 = maxX;
    for (int j = 0; j < l.Columns; ++j) {
      // Dot column j shows screen row y, from the bottom row upwards; a
      // rounded row above the image prints blank.
      int y = maxY - static_cast<int>(RoundHalfAway(j / l.DotsPerRow));
      unsigned char bytes[3] = {0, 0, 0};
      if (y >= 0 && y <= maxY) {
        for (int i = 0; i < groups; ++i) {
          bool dot = false;
          // A dot prints when any of the Step pixels merged into it is set.
          for (int k = 0; k < h && !dot; ++k) {
            int x = x0 + h * i + k;
            if (x > x1) break;
            dot = image.IsSet(x, y);
          }
          if (!dot) continue;
          for (int b = 0; b < r; ++b) {
            int needle = i * r + b;
            // Needle 0 is the top bit of the first byte; needle 10 sets 0x20 in the second byte.
            bytes[needle / 8] |= static_cast<unsigned char>(0x80 >> (needle % 8));
          }
        }
      }
      pass.append(reinterpret_cast<const char*>(bytes), bytesPerColumn);
    }
    pass += "\r\n";
    if (!send(pass)) return false;
    x0 += (h * l.Needles) / r;
  } while (x0 < maxX && !(stop && stop()));
  return true;
}

bool HardCopy(double acrossFactor, double downFactor, bool needles24) {
  const std::uint8_t* pixels = GraphPixels();
  PixelSource screen;
  // Without a pixel buffer the source stays empty, and HardCopyImage returns true without sending
  // anything.
  if (pixels) {
    screen.Width = GraphWidth();
    screen.Height = GraphHeight();
    const int width = screen.Width;
    screen.IsSet = [pixels, width](int x, int y) { return pixels[y * width + x] != 0; };
  }
  int xAspect = 10000, yAspect = 10000;
  GetAspectRatio(xAspect, yAspect);
  bool sent = HardCopyImage(
      screen, xAspect, yAspect, acrossFactor, downFactor, needles24,
      [](std::string_view bytes) { return PrintString(bytes); }, [] { return KeyPressed(); });
  // The job is ended whether or not sending succeeded; true needs both.
  bool delivered = EndPrintJob();
  return sent && delivered;
}

}  // namespace zov
