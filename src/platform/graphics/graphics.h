// The graphics screen of the charts: a BGI-style drawing library over an
// in-memory framebuffer of one colour index per pixel. Back ends (headless,
// terminal, window) read the framebuffer and the palette to show it.
//
// Coordinates are pixels, x to the right, y downwards, (0, 0) top left of
// the current viewport. Every primitive clips once against the viewport (or
// the screen when clipping is off), then writes rows directly.
//
// Results follow the library's status convention: GraphResult() reports the
// code of the last failing operation (0 ok, negative errors) and resets it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zov {

// ---- Drivers, modes and status codes ----------------------------------

inline constexpr int kDetect = 0;     // driver: detect what the back end offers
inline constexpr int kCga = 1;        // CGA, mode kCgaHi: 640 x 200, 2 colours
inline constexpr int kEga = 3;        // EGA/VGA driver, mode kEgaHi: 640 x 350, 16 colours
inline constexpr int kHercMono = 7;   // Hercules, mode kHercMonoHi: 720 x 348, 2 colours
inline constexpr int kVga = 9;        // EGA/VGA driver, mode kVgaHi: 640 x 480, 16 colours

inline constexpr int kCgaHi = 4;
inline constexpr int kEgaHi = 1;
inline constexpr int kHercMonoHi = 0;
inline constexpr int kVgaHi = 2;

inline constexpr int grOk = 0;
inline constexpr int grNoInitGraph = -1;     // graphics not initialised
inline constexpr int grNotDetected = -2;     // no graphics hardware
inline constexpr int grFileNotFound = -3;
inline constexpr int grInvalidDriver = -4;
inline constexpr int grNoLoadMem = -5;       // no memory for the screen
inline constexpr int grNoScanMem = -6;
inline constexpr int grNoFloodMem = -7;
inline constexpr int grFontNotFound = -8;
inline constexpr int grNoFontMem = -9;
inline constexpr int grInvalidMode = -10;
inline constexpr int grError = -11;          // general error (bad argument)
inline constexpr int grIOerror = -12;
inline constexpr int grInvalidFont = -13;
inline constexpr int grInvalidFontNum = -14;

// ---- Style constants ---------------------------------------------------

// Line styles. kDottedLn uses the pattern 0xCCCC; kUserBitLn the pattern
// given to SetLineStyle. Bit 15 is the first pixel, the 16 bits repeat
// along the line from its start point.
inline constexpr int kSolidLn = 0;
inline constexpr int kDottedLn = 1;
inline constexpr int kCenterLn = 2;
inline constexpr int kDashedLn = 3;
inline constexpr int kUserBitLn = 4;
inline constexpr int kNormWidth = 1;  // any thickness other than 3 draws 1 pixel wide
inline constexpr int kThickWidth = 3;

// Fill patterns: empty (background colour), solid, or the 8 x 8 pattern
// given to SetFillPattern (bit 7 of each byte is the leftmost pixel).
inline constexpr int kEmptyFill = 0;
inline constexpr int kSolidFill = 1;
inline constexpr int kUserFill = 12;

// Write operations for PutImage (all) and SetWriteMode (copy and xor).
inline constexpr int kCopyPut = 0;
inline constexpr int kXorPut = 1;
inline constexpr int kOrPut = 2;
inline constexpr int kAndPut = 3;
inline constexpr int kNotPut = 4;

// Fonts, text direction and justification.
inline constexpr int kDefaultFont = 0;  // 8 x 8 bitmap font, all 256 CP437 codes
inline constexpr int kTriplexFont = 1;  // stroked triplex roman, CP437 32..126 and ä ö ü Ä Ö Ü ß
inline constexpr int kHorizDir = 0;
inline constexpr int kVertDir = 1;      // text runs upwards, rotated a quarter turn
inline constexpr int kLeftText = 0;
inline constexpr int kCenterText = 1;
inline constexpr int kRightText = 2;
inline constexpr int kBottomText = 0;
inline constexpr int kTopText = 2;

// ---- Records -------------------------------------------------------------

struct PointType {
  int x;
  int y;
};

struct ViewPortType {
  int x1, y1, x2, y2;  // screen coordinates, both corners included
  bool clip;
};

struct LineSettingsType {
  int lineStyle;
  std::uint16_t pattern;
  int thickness;
};

struct FillSettingsType {
  int pattern;
  int colour;
};

struct TextSettingsType {
  int font;
  int direction;
  int charSize;
  int horiz;
  int vert;
};

struct RgbColour {
  std::uint8_t r, g, b;
};

// ---- Initialisation and status -------------------------------------------

// What the current back end offers for detection (driver and mode). The
// default is VGA 640 x 480; a back end (or a test) may choose another, or
// kDetect with any mode to report "no graphics hardware".
void SetOfferedGraph(int driver, int mode);

// Reports the driver and mode that InitGraph with kDetect would choose;
// driver becomes grNotDetected when nothing is offered.
void DetectGraph(int& driver, int& mode);

// Switches to the graphics screen. driver kDetect detects (driver and mode
// are set to the result). searchPath is accepted for compatibility; the
// drivers and fonts are built in. On failure GraphResult() holds the code,
// driver is set to it, and the text mode stays.
void InitGraph(int& driver, int& mode, std::string_view searchPath);

// Code of the last failing operation (grOk when none); reading resets it.
[[nodiscard]] int GraphResult();

// German error text for a code (CP437).
std::string GraphErrorMsg(int code);

// Leaves the graphics screen (back to text mode) and frees the framebuffer.
void CloseGraph();

// Resets viewport, colours, styles, text settings and current position
// to the defaults without clearing the screen.
void GraphDefaults();

bool GraphActive();      // true between a successful InitGraph and CloseGraph
int GetGraphDriver();    // driver in use (kCga, kEga, kHercMono, kVga)
int GetGraphMode();
int GetMaxX();           // largest x of the screen
int GetMaxY();           // largest y of the screen
int GetMaxColor();      // 1 on the two-colour screens, 15 on EGA/VGA

// Pixel aspect: xAsp / yAsp is a pixel's width divided by its height on a
// 4:3 display (yAsp is 10000). VGA gives 10000 / 10000.
void GetAspectRatio(int& xAsp, int& yAsp);

// ---- Colours -------------------------------------------------------------

// Colour numbers are masked to the screen's colours (on the two-colour
// screens only bit 0 counts, so 15 draws and 8 is black).
void SetColor(int colour);
int GetColor();
// Background: on EGA/VGA palette entry 0 shows this colour of the standard
// palette; on the two-colour screens it stays black.
void SetBkColor(int colour);
int GetBkColor();

// ---- Screen, viewport, position ----------------------------------------

void ClearDevice();  // whole screen to colour 0, position (0, 0); the viewport stays
// Viewport in screen coordinates, corners included; later coordinates are
// relative to (x1, y1). clip limits drawing to it. Bad corners: grError.
void SetViewPort(int x1, int y1, int x2, int y2, bool clip);
void GetViewSettings(ViewPortType& view);
void ClearViewPort();  // viewport to colour 0, position (0, 0)

void MoveTo(int x, int y);
void MoveRel(int dx, int dy);
int GetX();
int GetY();

// ---- Lines ---------------------------------------------------------------

void SetLineStyle(int lineStyle, std::uint16_t pattern, int thickness);
void GetLineSettings(LineSettingsType& settings);
// kCopyPut or kXorPut for Line, LineTo, LineRel, Rectangle and DrawPoly.
void SetWriteMode(int mode);

void Line(int x1, int y1, int x2, int y2);  // both end points drawn
void LineTo(int x, int y);                  // from the position; moves it
void LineRel(int dx, int dy);
void Rectangle(int x1, int y1, int x2, int y2);
void DrawPoly(int count, const PointType* points);  // open polyline

// ---- Fills ---------------------------------------------------------------

void SetFillStyle(int pattern, int colour);
void SetFillPattern(const std::array<std::uint8_t, 8>& pattern, int colour);
void GetFillSettings(FillSettingsType& settings);
// Filled rectangle, both edges included, no outline.
void Bar(int x1, int y1, int x2, int y2);
// Filled polygon: the interior in the fill style, then the outline with the
// current line style and colour (so with a solid outline in the fill colour
// the area includes its edges). The polygon is closed automatically.
void FillPoly(int count, const PointType* points);

// ---- Pixels ----------------------------------------------------------------

void PutPixel(int x, int y, int colour);
int GetPixel(int x, int y);  // 0 outside the screen

// ---- Text ------------------------------------------------------------------

// font kDefaultFont or kTriplexFont; charSize 1..10 (0 counts as 1). The
// 8 x 8 font at size n draws each dot as n x n pixels; the triplex font at
// size n has capitals 7 x n pixels high (28 at size 4).
void SetTextStyle(int font, int direction, int charSize);
void SetTextJustify(int horiz, int vert);
void GetTextSettings(TextSettingsType& settings);
// Extents of a CP437 text in the current font and size (for kVertDir the
// same values, measured along and across the text).
int TextWidth(std::string_view text);
int TextHeight(std::string_view text);
// Text at the position / at (x, y), justified: horizontally by the left
// edge, centre or right edge; vertically by the bottom row (8 x 8 font:
// the cell's last row; triplex: the base line), centre or top.
void OutText(std::string_view text);  // moves the position when left-justified
void OutTextXY(int x, int y, std::string_view text);

// ---- Images ----------------------------------------------------------------

// Bytes needed to save the rectangle (a 4-byte header with width - 1 and
// height - 1 as 16-bit values, then one byte per pixel, row by row).
std::size_t ImageSize(int x1, int y1, int x2, int y2);
// Saves the rectangle (viewport coordinates, corners included) into buffer;
// pixels outside the screen are saved as 0.
void GetImage(int x1, int y1, int x2, int y2, void* buffer);
// Puts a saved image with its top left corner at (x, y), combining each
// pixel by op (kCopyPut, kXorPut, kOrPut, kAndPut, kNotPut); clipped to the
// viewport when clipping is on, else to the screen.
void PutImage(int x, int y, const void* buffer, int op);

// ---- Framebuffer access for the back ends ---------------------------------

int GraphWidth();    // pixels per row (0 in text mode)
int GraphHeight();   // rows (0 in text mode)
const std::uint8_t* GraphPixels();  // width x height colour indices, row by row; null in text mode
// The 16 colours in use (entry 0 shows the background colour).
const std::array<RgbColour, 16>& GraphPalette();
// The standard palette of a driver (EGA/VGA colours, or black and white
// for the two-colour screens).
std::array<RgbColour, 16> StandardPalette(int driver);
// Counts every change of the screen (drawing, clearing, palette, mode).
std::uint64_t GraphFrameCounter();
// True when the screen changed since the last call; clears the flag.
bool TakeGraphDirty();

// ---- Watching the drawing ----------------------------------------------------

// A text as OutTextXY placed it (screen pixels): its box, the row of its
// base line, the font and size, CP437 characters.
struct DrawnText {
  int left = 0, top = 0, width = 0, height = 0;
  int baseLine = 0;
  int font = 0;
  int charSize = 1;
  bool vertical = false;  // written upwards from the box's bottom
  std::uint8_t colour = 0;
  std::string text;
};

// Told of every drawing operation as it happens, in screen coordinates
// (the viewport applied), so that another picture of the same drawing can
// be made at another resolution. Operations that change single pixels by
// their colour (recolouring) are not told.
class DrawingObserver {
 public:
  virtual ~DrawingObserver() = default;
  // A solid rectangle, both corners included (clearing: colour 0).
  virtual void Filled(int x1, int y1, int x2, int y2, std::uint8_t colour) = 0;
  // A line through both end points with its 16-bit pattern and thickness,
  // drawn only inside the clip rectangle.
  virtual void LineDrawn(int x1, int y1, int x2, int y2, std::uint8_t colour, std::uint16_t pattern,
                         int thickness, int clipX1, int clipY1, int clipX2, int clipY2) = 0;
  // A line drawn in exclusive-or mode: a second one over it takes it away.
  virtual void LineXored(int x1, int y1, int x2, int y2, std::uint8_t colour, std::uint16_t pattern,
                         int thickness, int clipX1, int clipY1, int clipX2, int clipY2) {
    (void)x1, (void)y1, (void)x2, (void)y2, (void)colour, (void)pattern, (void)thickness;
    (void)clipX1, (void)clipY1, (void)clipX2, (void)clipY2;
  }
  virtual void TextDrawn(const DrawnText& text) = 0;
  // A rectangle saved into buffer, and a saved buffer put back.
  virtual void ImageSaved(const void* buffer, int x1, int y1, int x2, int y2) = 0;
  virtual void ImagePut(const void* buffer, int x1, int y1, int x2, int y2) = 0;
};
// The observer of the drawing (null: none); the caller keeps it alive.
void SetDrawingObserver(DrawingObserver* observer);

// ---- Watching the pixels ------------------------------------------------------

// One character of a text set on the graphics screen: its CP437 code, its
// box (screen pixels), its colour, the pixels its glyph set (ink) and a
// sample of those it left (paper), as indices into the pixels.
struct DrawnChar {
  unsigned char ch = 0;
  std::uint8_t colour = 0;
  int left = 0, top = 0, width = 0, height = 0;
  std::uint64_t run = 0;  // the characters of one text share it
  int runChars = 0;       // the length of that text
  bool vertical = false;
  std::vector<std::uint32_t> ink, paper;
};

// Told of the pixels themselves, where a DrawingObserver is told of the
// operations: for a picture made from the screen's own pixels.
class PixelObserver {
 public:
  virtual ~PixelObserver() = default;
  // The screen opened, cleared or closed: no pixel is set.
  virtual void ScreenCleared() = 0;
  // A character of a text drawn.
  virtual void CharDrawn(DrawnChar&& c) = 0;
  // A pixel (index into the pixels) of a line drawn with a user pattern
  // other than solid, and the colour it has now.
  virtual void PatternPixel(std::size_t at, std::uint16_t pattern, std::uint8_t colour) = 0;
};
// The observer of the pixels (null: none); the caller keeps it alive.
void SetPixelObserver(PixelObserver* observer);

}  // namespace zov
