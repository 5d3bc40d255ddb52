// BGI-style drawing over an in-memory framebuffer. Each primitive works out
// its clip rectangle once; lines whose end points (with their thickness)
// lie inside it are drawn without per-pixel tests.
//
// Speed: a whole line-chart screen (clear, key and hint bars, triplex title,
// dotted grid with labels, six series of 250 segments 3 pixels thick with
// patterns, 250 dotted vertical lines) takes about 0.6 ms with -O2 on the
// development machine, far below one 16 ms display frame.
#include "platform/graphics/graphics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <vector>

#include "base/cp437.h"
#include "platform/graphics/fonts/font8x8.h"
#include "platform/graphics/graphics_modes.h"
#include "platform/graphics/fonts/triplex.h"

namespace zov {
namespace {

// A rectangle with inclusive bounds, so a single pixel has x1 == x2; Empty means x1 > x2 or y1 >
// y2.
struct ClipRect {
  int x1, y1, x2, y2;  // screen coordinates, inclusive
  bool Empty() const { return x1 > x2 || y1 > y2; }
  bool Inside(int x, int y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
};

// All state of the one drawing screen. Drawing calls take coordinates relative to the viewport's
// top left, and the functions here add view.x1 and view.y1 before touching pixels.
struct Graph {
  // Set by InitGraph and cleared by CloseGraph; Ready checks it before any drawing.
  bool active = false;
  int driver = 0;
  int mode = 0;
  int width = 0;
  int height = 0;
  // Highest colour index of the mode, used as a bit mask on every colour written.
  int maxColour = 15;
  // One byte per pixel, row by row, so pixel (x, y) is at y * width + x.
  std::vector<std::uint8_t> pixels;
  std::array<RgbColour, 16> palette{};
  // Last error, kept until GraphResult reads and resets it.
  int result = grOk;
  int colour = 15;
  int bkColour = 0;
  // Screen coordinates of the viewport; when clip is false, drawing may leave it but not the
  // screen.
  ViewPortType view{0, 0, 0, 0, true};
  // The current position, viewport-relative like every drawing coordinate.
  int cpX = 0;
  int cpY = 0;
  LineSettingsType line{kSolidLn, 0xFFFF, kNormWidth};
  std::uint16_t linePattern = 0xFFFF;  // pattern the current style draws with
  int writeMode = kCopyPut;
  int fillPattern = kSolidFill;
  int fillColour = 15;
  std::array<std::uint8_t, 8> userFill{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  TextSettingsType text{kDefaultFont, kHorizDir, 1, kLeftText, kTopText};
  // Counts every change Touch records; it is never reset.
  std::uint64_t frames = 0;
  // Set by Touch and cleared by TakeGraphDirty.
  bool dirty = false;
  // What DetectGraph reports, as given to SetOfferedGraph.
  int offeredDriver = kVga;
  int offeredMode = kVgaHi;
  // The user pattern of the line being drawn (0: none or nobody watches).
  std::uint16_t patternNow = 0;
  // Raised once per OutTextXY call, so the pixel observer can group the characters of one text.
  std::uint64_t textRun = 0;
  int textRunChars = 0;
};

// The only Graph instance; every function in this file reads or changes it.
Graph g;
// Told of lines, fills, text and images as shapes; null when nobody watches.
DrawingObserver* g_observer = nullptr;
// Told of single pixels and characters; null when nobody watches.
PixelObserver* g_pixels = nullptr;

// Tells an unknown mode of a known driver (grInvalidMode) from an unknown driver
// (grInvalidDriver).
bool KnownDriver(int driver) {
  return driver == kCga || driver == kEga || driver == kVga || driver == kHercMono;
}

// Called after every change to the pixels or the palette.
void Touch() {
  ++g.frames;
  g.dirty = true;
}

// Each drawing call starts here; when inactive, it records grNoInitGraph and the call does
// nothing.
bool Ready() {
  if (g.active) return true;
  g.result = grNoInitGraph;
  return false;
}

// Where drawing may go: the viewport when clipping, else the screen.
ClipRect DrawClip() {
  // Example: a 640 x 480 screen with a clipping viewport 100..199 x 50..99 gives x 100..199, y
  // 50..99.
  ClipRect c{0, 0, g.width - 1, g.height - 1};
  if (g.view.clip) {
    c.x1 = std::max(c.x1, g.view.x1);
    c.y1 = std::max(c.y1, g.view.y1);
    c.x2 = std::min(c.x2, g.view.x2);
    c.y2 = std::min(c.y2, g.view.y2);
  }
  return c;
}

// Fuzz builds check that drawing stays on the screen: a write outside it
// (even one that lands on another row of the framebuffer) ends the run.
#ifdef ZOV_CHECK_PIXELS
void CheckPixels(int x1, int x2, int y) {
  // A span with x1 == x2 + 1 is empty and passes, so zero-length writes are allowed.
  if (y < 0 || y >= g.height || x1 < 0 || x2 >= g.width || x1 > x2 + 1) {
    std::fprintf(stderr, "graphics: write of x %d..%d, y %d outside the %d x %d screen\n", x1, x2, y, g.width,
                 g.height);
    std::abort();
  }
}
#else
inline void CheckPixels(int, int, int) {}
#endif

// Example: with maxColour 15, colour 18 becomes 2.
inline std::uint8_t Mask(int colour) { return static_cast<std::uint8_t>(colour & g.maxColour); }

// Plot does no bounds test, so every caller must clip first. The pattern observer is told the
// pixel's value after the write.
inline void Plot(int x, int y, std::uint8_t c, int op) {
  CheckPixels(x, x, y);
  const std::size_t i = static_cast<std::size_t>(y) * g.width + x;
  std::uint8_t& p = g.pixels[i];
  p = op == kXorPut ? static_cast<std::uint8_t>((p ^ c) & g.maxColour) : c;
  if (g.patternNow) g_pixels->PatternPixel(i, g.patternNow, p);
}

// A text character drawn now: its ink is what the glyph set.
void RecordTextChar(unsigned char ch, int left, int top, int w, int h, std::uint8_t colour,
                    std::vector<std::uint32_t> ink, std::vector<std::uint32_t> paper) {
  // Nothing is recorded without a pixel observer, or when no pixel of the glyph was set, as for a
  // space or a fully clipped character.
  if (!g_pixels || ink.empty()) return;
  DrawnChar c;
  c.ch = ch;
  c.colour = colour;
  c.left = left;
  c.top = top;
  c.width = w;
  c.height = h;
  c.run = g.textRun;
  c.runChars = g.textRunChars;
  c.vertical = g.text.direction == kVertDir;
  c.ink = std::move(ink);
  c.paper = std::move(paper);
  g_pixels->CharDrawn(std::move(c));
}

// The user pattern counts only for kUserBitLn; any style not listed draws solid.
std::uint16_t PatternOf(int style, std::uint16_t user) {
  switch (style) {
    case kDottedLn: return 0xCCCC;
    case kCenterLn: return 0xFC78;
    case kDashedLn: return 0xF8F8;
    case kUserBitLn: return user;
    default: return 0xFFFF;
  }
}

// Line in screen coordinates, both end points included. Thickness 3 adds
// the neighbouring rows (mostly horizontal lines) or columns (mostly
// vertical). Bit 15 of the pattern is the first step.
void DrawLine(int x1, int y1, int x2, int y2, std::uint16_t pattern, int thickness,
              std::uint8_t colour, int op, const ClipRect& clip) {
  // Bresenham's algorithm with the longer axis as the step. Example (0,0)-(4,2): dx 4, dy 2, err
  // starts at 2, and the pixels are (0,0) (1,0) (2,1) (3,1) (4,2).
  if (clip.Empty()) return;
  const int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
  const bool thick = thickness == kThickWidth;
  const bool horizontalish = dx >= dy;
  const int margin = thick ? 1 : 0;
  // A thick line grows across its main direction only: rows for mostly horizontal lines, columns
  // for mostly vertical ones.
  const int mx = horizontalish ? 0 : margin, my = horizontalish ? margin : 0;
  // Entirely outside on one side: nothing to draw.
  if (std::max(x1, x2) + mx < clip.x1 || std::min(x1, x2) - mx > clip.x2 ||
      std::max(y1, y2) + my < clip.y1 || std::min(y1, y2) - my > clip.y2)
    return;
  // When the whole line, thickness included, lies inside the clip, the loop below skips the
  // per-pixel tests.
  const bool inside = std::min(x1, x2) - mx >= clip.x1 && std::max(x1, x2) + mx <= clip.x2 &&
                      std::min(y1, y2) - my >= clip.y1 && std::max(y1, y2) + my <= clip.y2;
  const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
  const int steps = std::max(dx, dy);
  // The offset of the two extra pixels of a thick line, perpendicular to the main direction.
  const int ox = horizontalish ? 0 : 1, oy = horizontalish ? 1 : 0;

  // Solid horizontal run inside the clip: write the row at once.
  if (inside && dy == 0 && pattern == 0xFFFF && op == kCopyPut) {
    // Thick solid horizontal lines fill rows y1-1 to y1+1; the inside test has already placed all
    // three rows within the clip.
    const int xa = std::min(x1, x2);
    for (int t = thick ? -1 : 0; t <= (thick ? 1 : 0); ++t) {
      CheckPixels(xa, xa + dx, y1 + t);
      std::memset(&g.pixels[static_cast<std::size_t>(y1 + t) * g.width + xa], colour, dx + 1);
    }
    return;
  }

  int x = x1, y = y1;
  int err = (horizontalish ? dx : dy) / 2;
  for (int i = 0; i <= steps; ++i) {
    // The pattern restarts at bit 15 on each call and repeats every 16 steps; dotted 0xCCCC draws
    // two pixels, skips two, and so on.
    if (pattern & (0x8000u >> (i & 15))) {
      if (inside) {
        Plot(x, y, colour, op);
        if (thick) {
          Plot(x - ox, y - oy, colour, op);
          Plot(x + ox, y + oy, colour, op);
        }
      } else {
        if (clip.Inside(x, y)) Plot(x, y, colour, op);
        if (thick) {
          if (clip.Inside(x - ox, y - oy)) Plot(x - ox, y - oy, colour, op);
          if (clip.Inside(x + ox, y + oy)) Plot(x + ox, y + oy, colour, op);
        }
      }
    }
    // err drops by the minor delta on each step and, when it goes negative, moves the minor axis
    // and gets the major delta back.
    if (horizontalish) {
      x += sx;
      err -= dy;
      if (err < 0) {
        y += sy;
        err += dx;
      }
    } else {
      y += sy;
      err -= dx;
      if (err < 0) {
        x += sx;
        err += dy;
      }
    }
  }
}

void StyledLine(int x1, int y1, int x2, int y2) {
  // Viewport-relative end points become screen coordinates here.
  const int ox = g.view.x1, oy = g.view.y1;
  if (g_observer) {
    const ClipRect c = DrawClip();
    // The observer is told before the pixels change, with the clip the line is drawn under.
    if (g.writeMode == kCopyPut)
      g_observer->LineDrawn(x1 + ox, y1 + oy, x2 + ox, y2 + oy, Mask(g.colour), g.linePattern, g.line.thickness,
                            c.x1, c.y1, c.x2, c.y2);
    else
      g_observer->LineXored(x1 + ox, y1 + oy, x2 + ox, y2 + oy, Mask(g.colour), g.linePattern, g.line.thickness,
                            c.x1, c.y1, c.x2, c.y2);
  }
  // Patterned series lines: their pixels are told to the pixel observer.
  if (g_pixels && g.line.lineStyle == kUserBitLn && g.linePattern != 0xFFFF) g.patternNow = g.linePattern;
  // patternNow is set only around this one call and reset after it, so no other Plot reports
  // pattern pixels.
  DrawLine(x1 + ox, y1 + oy, x2 + ox, y2 + oy, g.linePattern, g.line.thickness, Mask(g.colour),
           g.writeMode, DrawClip());
  g.patternNow = 0;
}

// Fill colour of a pixel under the current fill style.
inline std::uint8_t FillAt(int x, int y, std::uint8_t fill) {
  // A user pattern is anchored to the screen: row y & 7 of userFill, bit 7 - (x & 7). Clear bits
  // write colour 0 rather than leaving the pixel as it was.
  switch (g.fillPattern) {
    case kEmptyFill: return 0;
    case kSolidFill: return fill;
    default: return (g.userFill[y & 7] & (0x80 >> (x & 7))) ? fill : 0;
  }
}

// Clamps the span to the clip, so callers may pass rows and columns beyond it.
void FillSpan(int y, int xa, int xb, const ClipRect& clip) {
  if (y < clip.y1 || y > clip.y2) return;
  xa = std::max(xa, clip.x1);
  xb = std::min(xb, clip.x2);
  if (xa > xb) return;
  CheckPixels(xa, xb, y);
  std::uint8_t* row = &g.pixels[static_cast<std::size_t>(y) * g.width];
  const std::uint8_t fill = Mask(g.fillColour);
  if (g.fillPattern == kSolidFill || g.fillPattern == kEmptyFill) {
    // Solid and empty fills write the whole span with one memset.
    std::memset(row + xa, g.fillPattern == kSolidFill ? fill : 0, xb - xa + 1);
    return;
  }
  for (int x = xa; x <= xb; ++x) row[x] = FillAt(x, y, fill);
}

// ---- Text -------------------------------------------------------------------

int CharSize() { return std::clamp(g.text.charSize, 1, 10); }

// 21 font units from the capital top to the base line: 7 pixels per size step.
double TriplexScale() { return CharSize() / 3.0; }

// Sums advance widths in font units; codes without a glyph add 0.
int TriplexAdvanceUnits(std::string_view text) {
  int units = 0;
  for (unsigned char ch : text) {
    const StrokeGlyph& gl = kTriplexGlyphs[ch];
    units += gl.right - gl.left;
  }
  return units;
}

// The triplex width is rounded once for the whole text. The bitmap font gives 8 pixels per
// character per size step, e.g. "ABC" at size 2 is 48.
int TextExtentAlong(std::string_view text) {
  if (g.text.font == kTriplexFont)
    return static_cast<int>(std::lround(TriplexAdvanceUnits(text) * TriplexScale()));
  return 8 * CharSize() * static_cast<int>(text.size());
}

// Triplex: 21 font units times the scale, so 7 pixels at size 1. Bitmap: 8 pixels per size step.
int TextExtentAcross() {
  if (g.text.font == kTriplexFont)
    return static_cast<int>(std::lround((kTriplexBaseLine - kTriplexCapTop) * TriplexScale()));
  return 8 * CharSize();
}

void DrawBitmapText(int x, int y, std::string_view text, const ClipRect& clip) {
  // Each glyph pixel becomes an n x n block, where n is the clamped character size.
  const int n = CharSize();
  const int w = TextExtentAlong(text), h = TextExtentAcross();
  const std::uint8_t c = Mask(g.colour);
  const bool vertical = g.text.direction == kVertDir;
  // Top left of the horizontal text, or (for vertical text) the left edge
  // and the bottom row where the text starts.
  int left, top;
  if (!vertical) {
    // Horizontal justification: kRightText ends the text just before x; kBottomText puts the last
    // row on y.
    left = g.text.horiz == kCenterText ? x - w / 2 : g.text.horiz == kRightText ? x - w : x;
    top = g.text.vert == kCenterText ? y - h / 2 : g.text.vert == kBottomText ? y - h + 1 : y;
  } else {
    left = g.text.horiz == kCenterText ? x - h / 2 : g.text.horiz == kRightText ? x - h : x;
    // Vertical text runs upwards from the bottom row; kTopText places its top row on y.
    top = g.text.vert == kCenterText ? y + w / 2 : g.text.vert == kTopText ? y + w - 1 : y;  // bottom row
  }
  // Text entirely inside: no per-pixel tests.
  const bool inside = vertical ? clip.Inside(left, top) && clip.Inside(left + h - 1, top - w + 1)
                               : clip.Inside(left, top) && clip.Inside(left + w - 1, top + h - 1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::uint8_t* glyph = kFont8x8[static_cast<unsigned char>(text[i])];
    std::vector<std::uint32_t> ink, paper;
    for (int gy = 0; gy < 8; ++gy) {
      const unsigned bits = glyph[gy];
      for (int gx = 0; gx < 8; ++gx) {
        // Each glyph row gy becomes a column to the right and each glyph column gx a row upwards,
        // so vertical text reads bottom to top.
        const bool on = bits & (0x80u >> gx);
        for (int a = 0; a < n; ++a)
          for (int b = 0; b < n; ++b) {
            int px, py;
            if (!vertical) {
              px = left + static_cast<int>(i) * 8 * n + gx * n + b;
              py = top + gy * n + a;
            } else {
              px = left + gy * n + a;
              py = top - static_cast<int>(i) * 8 * n - gx * n - b;
            }
            if (!inside && !clip.Inside(px, py)) continue;
            const auto at = static_cast<std::uint32_t>(py * g.width + px);
            // Ink lists every pixel set, while paper samples only one pixel per glyph block, and
            // only where the colour differs from the text's.
            if (on) {
              Plot(px, py, c, kCopyPut);
              if (g_pixels) ink.push_back(at);
            } else if (g_pixels && a == 0 && b == 0 && g.pixels[at] != c) {
              paper.push_back(at);
            }
          }
      }
    }
    // The character's box: an 8n square, moved along the text by i * 8n.
    const int cl = vertical ? left : left + static_cast<int>(i) * 8 * n;
    const int ct = vertical ? top - static_cast<int>(i + 1) * 8 * n + 1 : top;
    RecordTextChar(static_cast<unsigned char>(text[i]), cl, ct, 8 * n, 8 * n, c, std::move(ink),
                   std::move(paper));
  }
}

// Draws each glyph as straight strokes between successive points from the origin on the base line.
// The pen advances in font units by right minus left per glyph.
void DrawTriplexText(int x, int y, std::string_view text, const ClipRect& clip) {
  const double f = TriplexScale();
  const int w = TextExtentAlong(text), h = TextExtentAcross();
  const bool vertical = g.text.direction == kVertDir;
  const std::uint8_t c = Mask(g.colour);
  // Origin: start of the base line; along = direction of writing.
  double ox, oy;
  if (!vertical) {
    // For horizontal text, the base line lies h rows below a top-justified y and h/2 below a
    // centred one; h/2 and w/2 are integer halves.
    ox = g.text.horiz == kCenterText ? x - w / 2 : g.text.horiz == kRightText ? x - w : x;
    oy = g.text.vert == kCenterText ? y + h / 2 : g.text.vert == kTopText ? y + h : y;
  } else {
    // Rotated a quarter turn: the base line is the right edge.
    ox = g.text.horiz == kCenterText ? x + h / 2 : g.text.horiz == kLeftText ? x + h : x;
    // Vertical text grows upwards from oy, so kTopText moves the start w rows down.
    oy = g.text.vert == kCenterText ? y + w / 2 : g.text.vert == kTopText ? y + w : y;
  }
  double pen = 0;  // units along the base line
  for (unsigned char ch : text) {
    const StrokeGlyph& gl = kTriplexGlyphs[ch];
    bool down = false;
    int px = 0, py = 0;
    int bx1 = 1 << 30, by1 = 1 << 30, bx2 = -(1 << 30), by2 = -(1 << 30);
    for (int k = 0; k < gl.count; ++k) {
      const int ux = kTriplexPoints[2 * (gl.start + k)];
      const int uy = kTriplexPoints[2 * (gl.start + k) + 1];
      if (ux == -128) {
        down = false;
        continue;
      }
      // Subtracting gl.left puts the glyph's left edge at the pen position.
      const double along = (pen + ux - gl.left) * f;
      // A capital's top at uy -12 lands 21 units, or 21 times f pixels, above the base line.
      const double across = (uy - kTriplexBaseLine) * f;  // negative above the base line
      int sx, sy;
      if (!vertical) {
        sx = static_cast<int>(std::lround(ox + along));
        sy = static_cast<int>(std::lround(oy + across));
      } else {
        sx = static_cast<int>(std::lround(ox + across));
        sy = static_cast<int>(std::lround(oy - along));
      }
      // Only consecutive points with the pen down are joined; the first point after a lift only
      // moves.
      if (down) DrawLine(px, py, sx, sy, 0xFFFF, kNormWidth, c, kCopyPut, clip);
      px = sx;
      py = sy;
      down = true;
      bx1 = std::min(bx1, sx);
      by1 = std::min(by1, sy);
      bx2 = std::max(bx2, sx);
      by2 = std::max(by2, sy);
    }
    pen += gl.right - gl.left;
    // The ink: what carries the text colour in the glyph's box now.
    if (!g_pixels) continue;
    // Ink is every pixel in the text colour inside the box of the glyph's points, so earlier
    // drawing in that colour counts too. Paper is a sparse sample of the other pixels, those with
    // (x + y) % 4 == 0.
    std::vector<std::uint32_t> ink, paper;
    for (int y = std::max(by1, clip.y1); y <= std::min(by2, clip.y2); ++y)
      for (int x = std::max(bx1, clip.x1); x <= std::min(bx2, clip.x2); ++x) {
        const auto at = static_cast<std::uint32_t>(y * g.width + x);
        if (g.pixels[at] == c) ink.push_back(at);
        else if (((x + y) & 3) == 0) paper.push_back(at);
      }
    // A glyph with no points leaves the box empty and is not recorded.
    if (bx1 <= bx2) RecordTextChar(ch, bx1, by1, bx2 - bx1 + 1, by2 - by1 + 1, c, std::move(ink), std::move(paper));
  }
}

// The box of a text OutTextXY draws at (x, y) (screen coordinates).
DrawnText PlacedText(int x, int y, std::string_view text) {
  // Repeats the justification of the two text drawers so the observer gets the same box that was
  // drawn.
  DrawnText t;
  // Ascent is the rows from the box top to the base line: 7 of the 8 glyph rows for the bitmap
  // font.
  const int w = TextExtentAlong(text), h = TextExtentAcross();
  const bool triplex = g.text.font == kTriplexFont;
  // Rows from the top of the box to the base line.
  const int ascent = triplex ? h : 7 * CharSize();
  t.font = g.text.font;
  t.charSize = CharSize();
  t.vertical = g.text.direction == kVertDir;
  t.colour = Mask(g.colour);
  t.text = std::string(text);
  if (!t.vertical) {
    t.left = g.text.horiz == kCenterText ? x - w / 2 : g.text.horiz == kRightText ? x - w : x;
    if (triplex) {
      t.baseLine = g.text.vert == kCenterText ? y + h / 2 : g.text.vert == kTopText ? y + h : y;
      t.top = t.baseLine - h;
    } else {
      t.top = g.text.vert == kCenterText ? y - h / 2 : g.text.vert == kBottomText ? y - h + 1 : y;
      t.baseLine = t.top + ascent;
    }
    t.width = w;
    // A triplex box is reported 4/3 of the cap-to-base height, e.g. 21 becomes 28.
    t.height = triplex ? h * 4 / 3 : h;
  } else {
    t.left = g.text.horiz == kCenterText ? x - h / 2 : g.text.horiz == kRightText ? x - h : x;
    const int bottom = g.text.vert == kCenterText ? y + w / 2 : g.text.vert == kTopText ? y + w - 1 : y;
    t.top = bottom - w + 1;
    t.width = h;
    t.height = w;
    // For vertical text, baseLine is a column: left plus the ascent.
    t.baseLine = t.left + ascent;
  }
  return t;
}

}  // namespace

// One observer at a time; null stops the reports.
void SetDrawingObserver(DrawingObserver* observer) { g_observer = observer; }

void SetPixelObserver(PixelObserver* observer) { g_pixels = observer; }

// ---- Initialisation and status ------------------------------------------------

void SetOfferedGraph(int driver, int mode) {
  // Only recorded here; InitGraph with kDetect picks up these values through DetectGraph.
  g.offeredDriver = driver;
  g.offeredMode = mode;
}

void DetectGraph(int& driver, int& mode) {
  // Detection only checks that the offered pair is a known mode; on failure both driver and result
  // hold grNotDetected.
  if (!FindGraphMode(g.offeredDriver, g.offeredMode)) {
    driver = grNotDetected;
    g.result = grNotDetected;
    return;
  }
  driver = g.offeredDriver;
  mode = g.offeredMode;
}

void InitGraph(int& driver, int& mode, std::string_view /*searchPath*/) {
  // With kDetect, a negative driver left by DetectGraph ends the call with its result already set.
  if (driver == kDetect) {
    DetectGraph(driver, mode);
    if (driver < 0) return;
  }
  const GraphMode* info = FindGraphMode(driver, mode);
  if (!info) {
    // Errors go both into result and into driver, so a caller can check either.
    g.result = KnownDriver(driver) ? grInvalidMode : grInvalidDriver;
    driver = g.result;
    return;
  }
  std::vector<std::uint8_t> pixels;
  try {
    // The buffer is allocated before any state changes, so a failed allocation leaves the previous
    // screen as it was.
    pixels.assign(static_cast<std::size_t>(info->width) * info->height, 0);
  } catch (const std::bad_alloc&) {
    g.result = grNoLoadMem;
    driver = g.result;
    return;
  }
  // The old pixels move into the local vector and are freed when it goes out of scope.
  g.pixels.swap(pixels);
  if (g_pixels) g_pixels->ScreenCleared();
  g.active = true;
  g.driver = info->driver;
  g.mode = info->mode;
  g.width = info->width;
  g.height = info->height;
  g.maxColour = info->maxColour;
  g.result = grOk;
  // Must follow active = true, because GraphDefaults does nothing until Ready passes.
  GraphDefaults();
  Touch();
}

int GraphResult() {
  // Reading clears the error, so a second call returns grOk.
  const int r = g.result;
  g.result = grOk;
  return r;
}

std::string GraphErrorMsg(int code) {
  switch (code) {
    case grOk: return std::string("Kein Fehler"_cp);
    case grNoInitGraph: return std::string("Grafik nicht initialisiert"_cp);
    case grNotDetected: return std::string("Keine Grafikkarte gefunden"_cp);
    case grFileNotFound: return std::string("Grafiktreiber nicht gefunden"_cp);
    case grInvalidDriver: return std::string("Ungültiger Grafiktreiber"_cp);
    case grNoLoadMem: return std::string("Nicht genug Speicher für die Grafik"_cp);
    case grNoScanMem: return std::string("Nicht genug Speicher zum Füllen"_cp);
    case grNoFloodMem: return std::string("Nicht genug Speicher zum Flächenfüllen"_cp);
    case grFontNotFound: return std::string("Zeichensatz nicht gefunden"_cp);
    case grNoFontMem: return std::string("Nicht genug Speicher für den Zeichensatz"_cp);
    case grInvalidMode: return std::string("Ungültiger Grafikmodus"_cp);
    case grError: return std::string("Grafikfehler"_cp);
    case grIOerror: return std::string("Grafik-Ein/Ausgabefehler"_cp);
    case grInvalidFont: return std::string("Ungültiger Zeichensatz"_cp);
    case grInvalidFontNum: return std::string("Ungültige Zeichensatznummer"_cp);
    // Unknown codes get their number appended to the message.
    default: return std::string("Unbekannter Grafikfehler "_cp) + std::to_string(code);
  }
}

void CloseGraph() {
  if (!g.active) return;
  g.active = false;
  // Swapping with an empty vector releases the memory, which clear() alone would keep.
  std::vector<std::uint8_t>().swap(g.pixels);
  if (g_pixels) g_pixels->ScreenCleared();
  // With width and height 0, GetMaxX and GetMaxY return -1 until the next InitGraph.
  g.width = g.height = 0;
  Touch();
}

void GraphDefaults() {
  if (!Ready()) return;
  g.view = {0, 0, g.width - 1, g.height - 1, true};
  g.cpX = g.cpY = 0;
  // The drawing and fill colours default to the highest colour of the mode.
  g.colour = g.maxColour;
  g.bkColour = 0;
  g.palette = StandardPalette(g.driver);
  g.line = {kSolidLn, 0xFFFF, kNormWidth};
  g.linePattern = 0xFFFF;
  g.writeMode = kCopyPut;
  g.fillPattern = kSolidFill;
  g.fillColour = g.maxColour;
  g.userFill.fill(0xFF);
  g.text = {kDefaultFont, kHorizDir, 1, kLeftText, kTopText};
  Touch();
}

bool GraphActive() { return g.active; }
int GetGraphDriver() { return g.driver; }
int GetGraphMode() { return g.mode; }
int GetMaxX() { return g.width - 1; }
int GetMaxY() { return g.height - 1; }
int GetMaxColor() { return g.maxColour; }

void GetAspectRatio(int& xAsp, int& yAsp) {
  yAsp = 10000;
  // Pixel width against height relative to a 4:3 screen. Example: 640 x 480 gives 10000 (square
  // pixels); 640 x 350 gives 10000 * 1400 / 1920, rounded to 7292.
  xAsp = g.width > 0 ? static_cast<int>(std::lround(10000.0 * 4.0 * g.height / (3.0 * g.width))) : 10000;
}

// ---- Colours ------------------------------------------------------------------

void SetColor(int colour) { g.colour = colour & 15; }
// The colour is stored as four bits, which may be above maxColour; Mask narrows it when drawing.
int GetColor() { return g.colour; }

void SetBkColor(int colour) {
  g.bkColour = colour & 15;
  if (!g.active) return;
  // Only 16-colour modes show the background by changing palette entry 0; others only store the
  // number.
  if (g.maxColour == 15) g.palette[0] = StandardPalette(g.driver)[g.bkColour];
  Touch();
}

int GetBkColor() { return g.bkColour; }

// ---- Screen, viewport, position ------------------------------------------

void ClearDevice() {
  // Clears the whole screen, whatever the viewport, and moves the current position home.
  if (!Ready()) return;
  std::fill(g.pixels.begin(), g.pixels.end(), 0);
  if (g_pixels) g_pixels->ScreenCleared();
  g.cpX = g.cpY = 0;
  if (g_observer) g_observer->Filled(0, 0, g.width - 1, g.height - 1, 0);
  Touch();
}

void SetViewPort(int x1, int y1, int x2, int y2, bool clip) {
  if (!Ready()) return;
  // A viewport must lie on the screen with x1 <= x2 and y1 <= y2; otherwise grError is set and the
  // old one stays.
  if (x1 < 0 || y1 < 0 || x1 > x2 || y1 > y2 || x2 > g.width - 1 || y2 > g.height - 1) {
    g.result = grError;
    return;
  }
  g.view = {x1, y1, x2, y2, clip};
  g.cpX = g.cpY = 0;
}

void GetViewSettings(ViewPortType& view) { view = g.view; }

void ClearViewPort() {
  if (!Ready()) return;
  // Clears the whole viewport even when its clip flag is off.
  for (int y = g.view.y1; y <= g.view.y2; ++y) {
    CheckPixels(g.view.x1, g.view.x2, y);
    std::memset(&g.pixels[static_cast<std::size_t>(y) * g.width + g.view.x1], 0,
                g.view.x2 - g.view.x1 + 1);
  }
  if (g_observer) g_observer->Filled(g.view.x1, g.view.y1, g.view.x2, g.view.y2, 0);
  g.cpX = g.cpY = 0;
  Touch();
}

// No Ready check: the position may be set while inactive and is kept.
void MoveTo(int x, int y) {
  g.cpX = x;
  g.cpY = y;
}

void MoveRel(int dx, int dy) {
  g.cpX += dx;
  g.cpY += dy;
}

int GetX() { return g.cpX; }
int GetY() { return g.cpY; }

// ---- Lines ---------------------------------------------------------------------

void SetLineStyle(int lineStyle, std::uint16_t pattern, int thickness) {
  // Only the style is checked; any thickness other than kThickWidth draws one pixel wide.
  if (lineStyle < kSolidLn || lineStyle > kUserBitLn) {
    g.result = grError;
    return;
  }
  g.line = {lineStyle, pattern, thickness};
  g.linePattern = PatternOf(lineStyle, pattern);
}

void GetLineSettings(LineSettingsType& settings) { settings = g.line; }

// Any mode other than kXorPut means copy.
void SetWriteMode(int mode) { g.writeMode = mode == kXorPut ? kXorPut : kCopyPut; }

// Line leaves the current position where it was; LineTo moves it to the end point.
void Line(int x1, int y1, int x2, int y2) {
  if (!Ready()) return;
  StyledLine(x1, y1, x2, y2);
  Touch();
}

void LineTo(int x, int y) {
  if (!Ready()) return;
  StyledLine(g.cpX, g.cpY, x, y);
  g.cpX = x;
  g.cpY = y;
  Touch();
}

void LineRel(int dx, int dy) { LineTo(g.cpX + dx, g.cpY + dy); }

// Each corner pixel lies on two of the lines, so in XOR mode it is written twice.
void Rectangle(int x1, int y1, int x2, int y2) {
  if (!Ready()) return;
  StyledLine(x1, y1, x2, y1);
  StyledLine(x2, y1, x2, y2);
  StyledLine(x2, y2, x1, y2);
  StyledLine(x1, y2, x1, y1);
  Touch();
}

// Joins count points with count - 1 lines without closing the shape; fewer than two points draw
// nothing.
void DrawPoly(int count, const PointType* points) {
  if (!Ready()) return;
  for (int i = 1; i < count; ++i)
    StyledLine(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y);
  Touch();
}

// ---- Fills ---------------------------------------------------------------------

void SetFillStyle(int pattern, int colour) {
  // Only empty, solid and user fills are accepted; the others set grError and change nothing.
  if (pattern != kEmptyFill && pattern != kSolidFill && pattern != kUserFill) {
    g.result = grError;
    return;
  }
  g.fillPattern = pattern;
  g.fillColour = colour & 15;
}

void SetFillPattern(const std::array<std::uint8_t, 8>& pattern, int colour) {
  g.userFill = pattern;
  g.fillPattern = kUserFill;
  g.fillColour = colour & 15;
}

void GetFillSettings(FillSettingsType& settings) { settings = {g.fillPattern, g.fillColour}; }

// Fills only the inside, with no outline; reversed corners are swapped first.
void Bar(int x1, int y1, int x2, int y2) {
  if (!Ready()) return;
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  const ClipRect clip = DrawClip();
  const int ox = g.view.x1, oy = g.view.y1;
  for (int y = std::max(y1 + oy, clip.y1); y <= std::min(y2 + oy, clip.y2); ++y)
    FillSpan(y, x1 + ox, x2 + ox, clip);
  if (g_observer) {
    const int fx1 = std::max(x1 + ox, clip.x1), fy1 = std::max(y1 + oy, clip.y1);
    const int fx2 = std::min(x2 + ox, clip.x2), fy2 = std::min(y2 + oy, clip.y2);
    if (fx1 <= fx2 && fy1 <= fy2)
      g_observer->Filled(fx1, fy1, fx2, fy2, g.fillPattern == kEmptyFill ? 0 : Mask(g.fillColour));
  }
  Touch();
}

// Fills each pixel row between pairs of edge crossings, then draws the closed outline in the line
// style.
void FillPoly(int count, const PointType* points) {
  if (!Ready() || count < 2) return;
  const ClipRect clip = DrawClip();
  const int ox = g.view.x1, oy = g.view.y1;
  int ymin = points[0].y, ymax = points[0].y;
  for (int i = 1; i < count; ++i) {
    ymin = std::min(ymin, points[i].y);
    ymax = std::max(ymax, points[i].y);
  }
  // Scan lines through the pixel rows; an edge counts on [low y, high y),
  // spans run from the first to the last pixel centre inside.
  std::vector<double> xs;
  xs.reserve(count);
  // Example: a triangle (0,0) (4,0) (0,4) at y 2 crosses the edges at x 2 and x 0, so pixels 0..2
  // are filled. Row 4 lies on no edge's [low, high) range, so the outline alone draws it.
  for (int y = std::max(ymin, clip.y1 - oy); y <= std::min(ymax, clip.y2 - oy); ++y) {
    xs.clear();
    for (int i = 0; i < count; ++i) {
      const PointType& a = points[i];
      const PointType& b = points[(i + 1) % count];
      if (a.y == b.y) continue;
      const PointType& lo = a.y < b.y ? a : b;
      const PointType& hi = a.y < b.y ? b : a;
      if (y < lo.y || y >= hi.y) continue;
      xs.push_back(lo.x + static_cast<double>(y - lo.y) * (hi.x - lo.x) / (hi.y - lo.y));
    }
    std::sort(xs.begin(), xs.end());
    for (std::size_t k = 0; k + 1 < xs.size(); k += 2) {
      // The 1e-9 keeps a crossing that falls exactly on a pixel centre inside despite rounding.
      const int xa = static_cast<int>(std::ceil(xs[k] - 1e-9));
      const int xb = static_cast<int>(std::floor(xs[k + 1] + 1e-9));
      FillSpan(y + oy, xa + ox, xb + ox, clip);
    }
  }
  // A rectangle (the charts fill boxes so) is told as one.
  bool toldFilled = false;
  // The polygon counts as a rectangle when every point sits on a corner of its bounding box.
  if (g_observer && g.fillPattern != kEmptyFill) {
    const int xmin = std::min_element(points, points + count, [](auto& a, auto& b) { return a.x < b.x; })->x;
    const int xmax = std::max_element(points, points + count, [](auto& a, auto& b) { return a.x < b.x; })->x;
    const bool rectangle = std::all_of(points, points + count, [&](const PointType& p) {
      return (p.x == xmin || p.x == xmax) && (p.y == ymin || p.y == ymax);
    });
    const int fx1 = std::max(xmin + ox, clip.x1), fy1 = std::max(ymin + oy, clip.y1);
    const int fx2 = std::min(xmax + ox, clip.x2), fy2 = std::min(ymax + oy, clip.y2);
    if (rectangle && fx1 <= fx2 && fy1 <= fy2) {
      g_observer->Filled(fx1, fy1, fx2, fy2, Mask(g.fillColour));
      // Only a solid fill sets toldFilled; a patterned rectangle is reported as filled but its
      // outline is still reported as lines.
      toldFilled = g.fillPattern == kSolidFill;
    }
  }
  // The outline, closed. A thin solid outline in the colour of a solid
  // rectangle told as filled lies on its edge and adds nothing to it: it is
  // not told as lines of its own.
  const bool outlineInFill = toldFilled && Mask(g.colour) == Mask(g.fillColour) && g.linePattern == 0xFFFF &&
                             g.line.thickness == kNormWidth && g.writeMode == kCopyPut;
  // The last point joins the first, closing the outline. When the outline lies within the fill,
  // DrawLine is called directly so the observer gets no line reports.
  for (int i = 0; i < count; ++i) {
    const PointType& a = points[i];
    const PointType& b = points[(i + 1) % count];
    if (outlineInFill)
      DrawLine(a.x + ox, a.y + oy, b.x + ox, b.y + oy, 0xFFFF, kNormWidth, Mask(g.colour), kCopyPut, DrawClip());
    else
      StyledLine(a.x, a.y, b.x, b.y);
  }
  Touch();
}

// ---- Pixels ----------------------------------------------------------------------

void PutPixel(int x, int y, int colour) {
  // The coordinates are viewport-relative; a pixel outside the clip is dropped silently.
  if (!Ready()) return;
  x += g.view.x1;
  y += g.view.y1;
  if (!DrawClip().Inside(x, y)) return;
  Plot(x, y, Mask(colour), kCopyPut);
  if (g_observer) g_observer->Filled(x, y, x, y, Mask(colour));
  Touch();
}

int GetPixel(int x, int y) {
  // Reads through the viewport offset but tests only the screen edges; 0 when inactive or off
  // screen.
  if (!g.active) return 0;
  x += g.view.x1;
  y += g.view.y1;
  if (x < 0 || y < 0 || x >= g.width || y >= g.height) return 0;
  return g.pixels[static_cast<std::size_t>(y) * g.width + x];
}

// ---- Text ------------------------------------------------------------------------

void SetTextStyle(int font, int direction, int charSize) {
  // Only the default and triplex fonts are accepted; the direction falls back to horizontal and
  // the size is clamped to 1..10.
  if (font != kDefaultFont && font != kTriplexFont) {
    g.result = grInvalidFontNum;
    return;
  }
  g.text.font = font;
  g.text.direction = direction == kVertDir ? kVertDir : kHorizDir;
  g.text.charSize = charSize < 1 ? 1 : std::min(charSize, 10);
}

void SetTextJustify(int horiz, int vert) {
  // A value out of range sets grError and leaves both settings unchanged.
  if (horiz < kLeftText || horiz > kRightText || vert < kBottomText || vert > kTopText) {
    g.result = grError;
    return;
  }
  g.text.horiz = horiz;
  g.text.vert = vert;
}

void GetTextSettings(TextSettingsType& settings) { settings = g.text; }

int TextWidth(std::string_view text) { return TextExtentAlong(text); }

// The height does not depend on the text.
int TextHeight(std::string_view /*text*/) { return TextExtentAcross(); }

void OutTextXY(int x, int y, std::string_view text) {
  if (!Ready()) return;
  // The clip is taken before x and y become screen coordinates.
  const ClipRect clip = DrawClip();
  x += g.view.x1;
  y += g.view.y1;
  // The run counter rises even for empty text, which the observer never hears of.
  ++g.textRun;
  g.textRunChars = static_cast<int>(text.size());
  if (g.text.font == kTriplexFont)
    DrawTriplexText(x, y, text, clip);
  else
    DrawBitmapText(x, y, text, clip);
  if (g_observer && !text.empty()) g_observer->TextDrawn(PlacedText(x, y, text));
  Touch();
}

void OutText(std::string_view text) {
  OutTextXY(g.cpX, g.cpY, text);
  // Only left-justified horizontal text moves the current position, by the text's width.
  if (g.active && g.text.direction == kHorizDir && g.text.horiz == kLeftText)
    g.cpX += TextWidth(text);
}

// ---- Images ------------------------------------------------------------------------

std::size_t ImageSize(int x1, int y1, int x2, int y2) {
  // A 4-byte header plus one byte per pixel, e.g. (0,0)-(9,4) needs 4 + 50 = 54 bytes.
  const std::size_t w = static_cast<std::size_t>(std::abs(x2 - x1)) + 1;
  const std::size_t h = static_cast<std::size_t>(std::abs(y2 - y1)) + 1;
  return 4 + w * h;
}

void GetImage(int x1, int y1, int x2, int y2, void* buffer) {
  if (!Ready() || !buffer) return;
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  const int w = x2 - x1 + 1, h = y2 - y1 + 1;
  // The header stores width - 1 and height - 1 in 16 bits each, hence the limit of 65536.
  if (w > 65536 || h > 65536) {
    g.result = grError;
    return;
  }
  // The observer is told before the copy, with screen coordinates.
  if (g_observer) g_observer->ImageSaved(buffer, x1 + g.view.x1, y1 + g.view.y1, x2 + g.view.x1, y2 + g.view.y1);
  auto* out = static_cast<std::uint8_t*>(buffer);
  // Little-endian 16-bit width - 1, then height - 1.
  out[0] = static_cast<std::uint8_t>((w - 1) & 0xFF);
  out[1] = static_cast<std::uint8_t>((w - 1) >> 8);
  out[2] = static_cast<std::uint8_t>((h - 1) & 0xFF);
  out[3] = static_cast<std::uint8_t>((h - 1) >> 8);
  out += 4;
  // The copy ignores the clip; pixels off the screen are stored as 0.
  const int sx = x1 + g.view.x1, sy = y1 + g.view.y1;
  for (int r = 0; r < h; ++r) {
    const int y = sy + r;
    for (int c = 0; c < w; ++c) {
      const int x = sx + c;
      const bool on = x >= 0 && y >= 0 && x < g.width && y < g.height;
      *out++ = on ? g.pixels[static_cast<std::size_t>(y) * g.width + x] : 0;
    }
  }
}

void PutImage(int x, int y, const void* buffer, int op) {
  if (!Ready() || !buffer) return;
  const auto* in = static_cast<const std::uint8_t*>(buffer);
  // The size comes from the buffer's own header as written by GetImage.
  const int w = (in[0] | (in[1] << 8)) + 1;
  const int h = (in[2] | (in[3] << 8)) + 1;
  in += 4;
  const ClipRect clip = DrawClip();
  const int sx = x + g.view.x1, sy = y + g.view.y1;
  const int m = g.maxColour;
  // Only copy puts are reported to the observer.
  if (g_observer && op == kCopyPut) g_observer->ImagePut(buffer, sx, sy, sx + w - 1, sy + h - 1);
  // Rows and columns outside the clip are skipped, starting at the first row and column inside it.
  for (int r = std::max(0, clip.y1 - sy); r < h && sy + r <= clip.y2; ++r) {
    std::uint8_t* row = &g.pixels[static_cast<std::size_t>(sy + r) * g.width];
    const std::uint8_t* src = in + static_cast<std::size_t>(r) * w;
    const int c0 = std::max(0, clip.x1 - sx);
    const int c1 = std::min(w - 1, clip.x2 - sx);
    if (c0 <= c1) CheckPixels(sx + c0, sx + c1, sy + r);
    for (int c = c0; c <= c1; ++c) {
      std::uint8_t& p = row[sx + c];
      const std::uint8_t s = src[c];
      switch (op) {
        case kXorPut: p = static_cast<std::uint8_t>((p ^ s) & m); break;
        case kOrPut: p = static_cast<std::uint8_t>((p | s) & m); break;
        case kAndPut: p = static_cast<std::uint8_t>(p & s & m); break;
        // kNotPut writes the inverted source and ignores the pixel underneath.
        case kNotPut: p = static_cast<std::uint8_t>(~s & m); break;
        default: p = static_cast<std::uint8_t>(s & m); break;
      }
    }
  }
  Touch();
}

// ---- Framebuffer access --------------------------------------------------------------

int GraphWidth() { return g.width; }
int GraphHeight() { return g.height; }
// Null while no screen is active.
const std::uint8_t* GraphPixels() { return g.active ? g.pixels.data() : nullptr; }
const std::array<RgbColour, 16>& GraphPalette() { return g.palette; }

std::array<RgbColour, 16> StandardPalette(int driver) {
  std::array<RgbColour, 16> p{};
  // Example: i = 9 has the intensity and blue bits, giving (0x55, 0x55, 0xFF).
  if (driver == kEga || driver == kVga) {
    // The sixteen EGA/VGA colours: intensity bit adds 0x55 to each channel,
    // colour 6 is brown rather than dark yellow.
    for (int i = 0; i < 16; ++i) {
      const int hi = (i & 8) ? 0x55 : 0;
      auto ch = [&](int bit) { return static_cast<std::uint8_t>(((i & bit) ? 0xAA : 0) + hi); };
      p[i] = {ch(4), ch(2), ch(1)};
    }
    p[6] = {0xAA, 0x55, 0x00};
  } else {
    // Other drivers get black for 0 and white for every other colour.
    for (int i = 1; i < 16; ++i) p[i] = {0xFF, 0xFF, 0xFF};
  }
  return p;
}

std::uint64_t GraphFrameCounter() { return g.frames; }

// Reads and clears the dirty flag in one call, so each change is reported once.
bool TakeGraphDirty() {
  const bool d = g.dirty;
  g.dirty = false;
  return d;
}

}  // namespace zov
