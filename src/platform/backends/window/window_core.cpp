// The parts of the window back end that need no display and live in the
// program itself: the picture of the screen, the window's layout and the
// translation of SDL's keys (only its key names are used, never the library).
#include "platform/backends/window/window_backend.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "base/cp437.h"
#include "platform/files/result_codes.h"
#include "platform/graphics/fonts/font8x16.h"
#include "platform/graphics/graphics.h"
#include "platform/machine/backend.h"
#include "platform/machine/console.h"
#include "platform/machine/mouse_driver.h"
#include "platform/backends/window/window_module_entry.h"

namespace zov {

namespace {

std::uint32_t Rgb(const RgbColour& c) {
  return (static_cast<std::uint32_t>(c.r) << 16) | (static_cast<std::uint32_t>(c.g) << 8) | c.b;
}

// Built once on first call from the VGA standard palette. Text mode always uses these 16 colours,
// while ComposeGraphics reads GraphPalette on every call.
const std::array<std::uint32_t, 16>& TextPalette() {
  static const std::array<std::uint32_t, 16> palette = [] {
    std::array<std::uint32_t, 16> p{};
    auto standard = StandardPalette(kVga);
    for (int i = 0; i < 16; ++i) p[static_cast<std::size_t>(i)] = Rgb(standard[static_cast<std::size_t>(i)]);
    return p;
  }();
  return palette;
}

// Where the text pointer and the cursor are, and the cursor's scan lines.
struct TextLook {
  // -1 matches no cell, so with no pointer or cursor nothing is inverted or overdrawn.
  int pointerCol = -1, pointerRow = -1;
  int cursorCol = -1, cursorRow = -1, cursorStart = 0, cursorEnd = -1;
};

// The pointer cell comes from the driver's virtual position scaled to 80 x 25: with a 640 x 200
// virtual screen, (320, 100) gives col 40, row 12. The std::max(1, ...) keeps a zero virtual size
// from dividing by zero.
TextLook CurrentTextLook(bool cursorOn) {
  TextLook l;
  if (MouseDrvPointerVisible()) {
    int x, y;
    MouseDrvPosition(x, y);
    int vw = std::max(1, MouseDrvVirtualWidth()), vh = std::max(1, MouseDrvVirtualHeight());
    l.pointerCol = x * kScreenCols / vw;
    l.pointerRow = y * kScreenRows / vh;
  }
  if (!cursorOn) return l;
  // The high byte is the first scan line and the low byte the last; a start past 15 or after the
  // end hides the cursor.
  int start = CursorScanLines() >> 8, end = CursorScanLines() & 0xFF;
  if (start > 15 || start > end) return l;
  // Scan lines count in 8-line cells; the 16-line cell doubles them.
  if (end <= 7) {
    // For example 6..7 becomes 12..15 and 0..7 becomes 0..15. An end above 7 is taken as 16-line
    // values and capped at 15.
    start *= 2;
    end = end * 2 + 1;
  }
  l.cursorStart = start;
  l.cursorEnd = std::min(end, 15);
  // The console's cursor position is 1-based, the cells here 0-based.
  l.cursorCol = CursorScreenX() - 1;
  l.cursorRow = CursorScreenY() - 1;
  return l;
}

// Everything that decides the pixels of one cell.
std::uint64_t CellKey(const TextLook& l, int col, int row, bool blinkOn) {
  const std::uint8_t* mem = ScreenMemory();
  std::uint8_t c = mem[row * 160 + col * 2];
  std::uint8_t raw = mem[row * 160 + col * 2 + 1];
  std::uint8_t a = raw;
  // The text pointer keeps character and blink, inverts the colours.
  if (col == l.pointerCol && row == l.pointerRow) a = static_cast<std::uint8_t>(a ^ 0x77);
  // Attribute bit 7 is blink: the character vanishes in the off half of the blink period.
  bool hidden = (a & 0x80) && !blinkOn;
  bool cursor = col == l.cursorCol && row == l.cursorRow;
  // Bits 0-7 hold the character and 8-15 the attribute after the pointer's inversion. Bit 16 is
  // set while blinking hides the foreground, and bit 17 marks the cursor cell. Bits 18-21 hold the
  // cursor colour from the raw attribute, 22-26 its first scan line and 27 up its last, so any
  // change to the cell's pixels changes the key.
  std::uint64_t key = c | (static_cast<std::uint64_t>(a) << 8) | (static_cast<std::uint64_t>(hidden) << 16);
  if (cursor)
    key |= (1ULL << 17) | (static_cast<std::uint64_t>(raw & 15) << 18) |
           (static_cast<std::uint64_t>(l.cursorStart) << 22) | (static_cast<std::uint64_t>(l.cursorEnd) << 27);
  return key;
}

// Writes 16 rows of 8 pixels into a picture kTextWidth wide. The background takes only bits 4-6,
// so bit 7 blinks instead of brightening. The foreground equals the background while blinking
// hides it.
void DrawCell(std::vector<std::uint32_t>& out, const TextLook& l, int col, int row, bool blinkOn) {
  const auto& pal = TextPalette();
  const std::uint8_t* mem = ScreenMemory();
  std::uint8_t c = mem[row * 160 + col * 2];
  std::uint8_t a = mem[row * 160 + col * 2 + 1];
  if (col == l.pointerCol && row == l.pointerRow) a = static_cast<std::uint8_t>(a ^ 0x77);
  std::uint32_t bg = pal[(a >> 4) & 7];
  std::uint32_t fg = ((a & 0x80) && !blinkOn) ? bg : pal[a & 15];
  const std::uint8_t* glyph = kFont8x16[c];
  for (int r = 0; r < 16; ++r) {
    std::uint32_t* dst = &out[static_cast<std::size_t>((row * 16 + r) * kTextWidth + col * 8)];
    std::uint8_t bits = glyph[r];
    for (int px = 0; px < 8; ++px) dst[px] = (bits & (0x80 >> px)) ? fg : bg;
  }
  if (col != l.cursorCol || row != l.cursorRow) return;
  // The cursor's colour uses the raw attribute, not the pointer-inverted one, matching CellKey's
  // raw & 15.
  std::uint32_t colour = pal[mem[row * 160 + col * 2 + 1] & 15];
  for (int r = l.cursorStart; r <= l.cursorEnd; ++r)
    for (int px = 0; px < 8; ++px)
      out[static_cast<std::size_t>((row * 16 + r) * kTextWidth + col * 8 + px)] = colour;
}

// out must already hold kTextWidth x kTextHeight pixels; ComposeScreen sizes it.
void ComposeText(std::vector<std::uint32_t>& out, bool blinkOn, bool cursorOn) {
  TextLook l = CurrentTextLook(cursorOn);
  for (int row = 0; row < kScreenRows; ++row)
    for (int col = 0; col < kScreenCols; ++col) DrawCell(out, l, col, row, blinkOn);
}

void ComposeGraphics(std::vector<std::uint32_t>& out, int w, int h) {
  const std::uint8_t* src = GraphPixels();
  const auto& gp = GraphPalette();
  std::array<std::uint32_t, 16> pal{};
  for (std::size_t i = 0; i < 16; ++i) pal[i] = Rgb(gp[i]);
  for (std::size_t i = 0, n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h); i < n; ++i)
    out[i] = pal[src[i] & 15];
  if (!MouseDrvPointerVisible()) return;
  // The driver's graphics pointer: AND with the screen mask, then XOR with
  // the cursor mask, on the colour bits of each pixel.
  int x, y;
  MouseDrvPosition(x, y);
  int vw = std::max(1, MouseDrvVirtualWidth()), vh = std::max(1, MouseDrvVirtualHeight());
  // The driver's virtual position scaled to framebuffer pixels.
  int px = x * w / vw, py = y * h / vh;
  const PointerShape& shape = MouseDrvCurrentShape();
  // GetMaxColor serves as the mask of colour bits. With 15, a pixel of colour 3 outside the screen
  // mask becomes 0, and a set cursor-mask bit then XORs it to 15.
  int all = std::max(1, GetMaxColor());
  for (int r = 0; r < 16; ++r) {
    int sy = py - shape.hotY + r;
    if (sy < 0 || sy >= h) continue;
    for (int b = 0; b < 16; ++b) {
      int sx = px - shape.hotX + b;
      if (sx < 0 || sx >= w) continue;
      std::uint16_t bit = static_cast<std::uint16_t>(0x8000 >> b);
      int colour = src[sy * w + sx] & all;
      if (!(shape.screenMask[static_cast<std::size_t>(r)] & bit)) colour = 0;
      if (shape.cursorMask[static_cast<std::size_t>(r)] & bit) colour ^= all;
      out[static_cast<std::size_t>(sy * w + sx)] = pal[static_cast<std::size_t>(colour & 15)];
    }
  }
}

// Ctrl-C does not reach the key buffer; it raises the break instead.
void PushCtrl(std::uint8_t code) {
  if (code == key::kCtrlC) SignalBreak();  // Ctrl-C, as Ctrl-Break
  else PushKeyByte(code);
}

// Empty until a test sets it; WindowIdleRoutine returns it as is.
std::function<void()> g_idleRoutine;

}  // namespace

void ScreenPictureSize(int& width, int& height) {
  if (GraphActive()) {
    width = GraphWidth();
    height = GraphHeight();
  } else {
    width = kTextWidth;
    height = kTextHeight;
  }
}

void WindowStartSize(int usableW, int usableH, int& width, int& height) {
  // The VGA graphics screen twice (the text screen then shows at the same
  // scale), or the largest 4:3 window the display holds.
  if (usableW >= 1280 && usableH >= 960) {
    width = 1280;
    height = 960;
    return;
  }
  // A display of 1024 x 700 gives f = min(1.6, 1.458) = 1.458, so 933 x 700. The size never goes
  // below half the text picture, 320 x 200.
  const double f = std::min(usableW / 640.0, usableH / 480.0);
  width = std::max(kTextWidth / 2, static_cast<int>(640 * f));
  height = std::max(kTextHeight / 2, static_cast<int>(480 * f));
}

WindowLayout ComputeWindowLayout(int windowW, int windowH, int pictureW, int pictureH) {
  WindowLayout l;
  if (pictureW <= 0 || pictureH <= 0 || windowW <= 0 || windowH <= 0) return l;
  // Pictures of at most 240 lines have every row shown twice. For example, 640 x 200 in 1280 x 960
  // gives fullH 400 and scale 2, so scaleX 2, scaleY 4, a 1280 x 800 picture and offsetY 80.
  int rowFactor = pictureH <= 240 ? 2 : 1;  // double-scanned 200-line modes
  int fullH = pictureH * rowFactor;
  int scale = std::min(windowW / pictureW, windowH / fullH);
  if (scale >= 1) {
    l.scaleX = scale;
    l.scaleY = scale * rowFactor;
  } else {
    // A 500 x 400 window with a 640 x 400 picture has scale 0, so f = 0.78125. The picture becomes
    // 500 x 313 (312.5 rounded) at offsetY 43.
    double f = std::min(static_cast<double>(windowW) / pictureW, static_cast<double>(windowH) / fullH);
    l.scaleX = f;
    l.scaleY = f * rowFactor;
  }
  l.width = static_cast<int>(std::lround(pictureW * l.scaleX));
  l.height = static_cast<int>(std::lround(pictureH * l.scaleY));
  l.offsetX = (windowW - l.width) / 2;
  l.offsetY = (windowH - l.height) / 2;
  return l;
}

void WindowToDriver(const WindowLayout& l, int pictureW, int pictureH, int wx, int wy, int& x, int& y) {
  // floor makes points left of or above the picture negative, and the clamp below pulls them to
  // the edge.
  int px = static_cast<int>(std::floor((wx - l.offsetX) / l.scaleX));
  int py = static_cast<int>(std::floor((wy - l.offsetY) / l.scaleY));
  px = std::clamp(px, 0, std::max(0, pictureW - 1));
  py = std::clamp(py, 0, std::max(0, pictureH - 1));
  int vw = MouseDrvVirtualWidth(), vh = MouseDrvVirtualHeight();
  // For example, in text mode with a 640 x 200 virtual screen, picture row 399 becomes driver row
  // 199.
  x = pictureW > 0 ? px * vw / pictureW : 0;
  y = pictureH > 0 ? py * vh / pictureH : 0;
}

void ComposeScreen(std::vector<std::uint32_t>& pixels, int& width, int& height, bool blinkOn, bool cursorOn) {
  ScreenPictureSize(width, height);
  // Zero-filled first so the size always matches width x height before drawing.
  pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  if (GraphActive()) ComposeGraphics(pixels, width, height);
  else ComposeText(pixels, blinkOn, cursorOn);
}

void TextCellKeys(std::vector<std::uint64_t>& keys, bool blinkOn, bool cursorOn) {
  TextLook l = CurrentTextLook(cursorOn);
  keys.resize(static_cast<std::size_t>(kScreenCols * kScreenRows));
  for (int row = 0; row < kScreenRows; ++row)
    for (int col = 0; col < kScreenCols; ++col)
      keys[static_cast<std::size_t>(row * kScreenCols + col)] = CellKey(l, col, row, blinkOn);
}

void ComposeTextCell(std::vector<std::uint32_t>& pixels, int col, int row, bool blinkOn, bool cursorOn) {
  // Ignored when pixels is smaller than a text picture, for example after a graphics picture was
  // composed.
  if (pixels.size() < static_cast<std::size_t>(kTextWidth * kTextHeight)) return;
  DrawCell(pixels, CurrentTextLook(cursorOn), col, row, blinkOn);
}

// Alt takes precedence over Ctrl, and Ctrl over Shift, in every scan-code choice. A true result
// swallows the SDL_TEXTINPUT that follows.
bool DecodeWindowKey(std::int32_t key, std::uint16_t mod) {
  bool shift = (mod & KMOD_SHIFT) != 0;
  bool ctrl = (mod & KMOD_CTRL) != 0;
  // Only the left Alt: right Alt is AltGr on most European layouts and
  // types characters.
  bool alt = (mod & KMOD_LALT) != 0;
  bool numLock = (mod & KMOD_NUM) != 0;
  auto ext = [](int s) {
    if (s > 0) PushExtendedKey(static_cast<std::uint8_t>(s));
    return true;
  };
  if (key >= SDLK_F1 && key <= SDLK_F10) {
    int n = key - SDLK_F1;
    // F1..F10 are plain 59.., Shift 84.., Ctrl 94.., Alt 104..; Shift-F3 gives 86.
    return ext((alt ? 104 : ctrl ? 94 : shift ? 84 : 59) + n);
  }
  if (key == SDLK_F11 || key == SDLK_F12) {
    int n = key == SDLK_F12 ? 1 : 0;
    // F11 and F12 sit apart: plain 133/134, Shift 135/136, Ctrl 137/138, Alt 139/140.
    return ext((alt ? 139 : ctrl ? 137 : shift ? 135 : 133) + n);
  }
  // Without Num Lock the keypad digits act as the cursor block; keypad 5 is taken and gives
  // nothing.
  if (!numLock) {
    switch (key) {
      case SDLK_KP_8: key = SDLK_UP; break;
      case SDLK_KP_2: key = SDLK_DOWN; break;
      case SDLK_KP_4: key = SDLK_LEFT; break;
      case SDLK_KP_6: key = SDLK_RIGHT; break;
      case SDLK_KP_7: key = SDLK_HOME; break;
      case SDLK_KP_1: key = SDLK_END; break;
      case SDLK_KP_9: key = SDLK_PAGEUP; break;
      case SDLK_KP_3: key = SDLK_PAGEDOWN; break;
      case SDLK_KP_0: key = SDLK_INSERT; break;
      case SDLK_KP_PERIOD: key = SDLK_DELETE; break;
      case SDLK_KP_5: return true;
      default: break;
    }
  }
  // Cursor block: plain, Ctrl and Alt scan codes.
  static const struct {
    std::int32_t key;
    int plain, ctrl, alt;
  } kNav[] = {
      {SDLK_UP, 72, 141, 152},     {SDLK_DOWN, 80, 145, 160},     {SDLK_LEFT, 75, 115, 155},
      {SDLK_RIGHT, 77, 116, 157},  {SDLK_HOME, 71, 119, 151},     {SDLK_END, 79, 117, 159},
      {SDLK_PAGEUP, 73, 132, 153}, {SDLK_PAGEDOWN, 81, 118, 161}, {SDLK_INSERT, 82, 146, 162},
      {SDLK_DELETE, 83, 147, 163},
  };
  for (const auto& n : kNav)
    if (n.key == key) return ext(alt ? n.alt : ctrl ? n.ctrl : n.plain);
  switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      // Ctrl-Enter gives a line feed instead of Enter.
      PushKeyByte(ctrl ? key::kLineFeed : key::kEnter);
      return true;
    case SDLK_BACKSPACE:
      if (alt) return ext(14);
      PushKeyByte(ctrl ? key::kRubout : key::kBackspace);
      return true;
    case SDLK_TAB:
      // Alt-Tab is swallowed without a key.
      if (alt) return true;
      if (shift) return ext(scan::kShiftTab);
      if (ctrl) return ext(148);
      PushKeyByte(key::kTab);
      return true;
    case SDLK_ESCAPE:
      if (alt) return ext(1);
      PushKeyByte(key::kEsc);
      return true;
    case SDLK_PAUSE:
      // Plain Pause is taken and does nothing.
      if (ctrl) SignalBreak();
      return true;
    default: break;
  }
  // Ctrl with a letter gives codes 1..26, so Ctrl-C (3) goes to PushCtrl as a break. Ctrl with any
  // other key returns false, so its typed character is still delivered.
  if (ctrl && !alt) {
    if (key >= SDLK_a && key <= SDLK_z) {
      PushCtrl(static_cast<std::uint8_t>(key - SDLK_a + 1));
      return true;
    }
    return false;
  }
  // SDLK_a..SDLK_z are the lowercase ASCII letters. An unlisted Alt key in printable ASCII returns
  // true, which suppresses its typed character.
  if (alt && !ctrl) {
    if (key >= SDLK_a && key <= SDLK_z) return ext(scan::AltLetter(static_cast<char>(key)));
    if (key >= SDLK_1 && key <= SDLK_9) return ext(scan::kAlt1 + (key - SDLK_1));
    if (key == SDLK_0) return ext(scan::kAlt1 + 9);
    if (key == SDLK_MINUS) return ext(130);
    if (key == SDLK_EQUALS) return ext(131);
    // Other Alt combinations type nothing.
    return key < 128 && key >= 32;
  }
  // A key without a listed meaning leaves its character to the text event.
  return false;
}

// DecodeUtf8 advances i past each character. Control characters and DEL are skipped, and
// characters UnicodeToCp437 gives no positive code for are dropped.
void DecodeWindowText(const char* utf8) {
  std::string_view s(utf8);
  std::size_t i = 0;
  while (i < s.size()) {
    char32_t cp = DecodeUtf8(s, i);
    if (cp < 32 || cp == 127) continue;
    int c = UnicodeToCp437(cp);
    if (c > 0) PushKeyByte(static_cast<std::uint8_t>(c));
  }
}

void SetWindowIdleRoutine(std::function<void()> routine) { g_idleRoutine = std::move(routine); }

const std::function<void()>& WindowIdleRoutine() { return g_idleRoutine; }

}  // namespace zov
