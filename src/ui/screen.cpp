/*
 * Writes straight into text screen memory, 160 bytes per row and two per cell (character, then
 * attribute), and wraps the mouse driver for the dialogs. The single Machine record holds the
 * shared state: the pointer-shown flag, the last shape sent, and MouseEvent and BreakFlag, which
 * MouseHandler and the Ctrl-Break hook raise between polls. The polling routines clear MouseEvent
 * as they take an event.
 */
#include "ui/screen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/machine/clock.h"
#include "platform/machine/console.h"
#include "platform/print/printer_port.h"
#include "platform/graphics/graphics.h"
#include "base/strings.h"

namespace zov {

// Only kEga and kVga get the colour roles; every other adapter kind gets the monochrome set.
void ChooseScreenPalette(int adapterKind) {
  TheMachine().ScreenPalette = (adapterKind == kEga || adapterKind == kVga) ? kColourSet : kMonochromeSet;
}

void DrawFrame(int x1, int y1, int x2, int y2, int style) {
  const bool single = style == 0;
  const char tl = static_cast<char>(single ? 218 : 201), hz = static_cast<char>(single ? 196 : 205),
             tr = static_cast<char>(single ? 191 : 187), vt = static_cast<char>(single ? 179 : 186),
             bl = static_cast<char>(single ? 192 : 200), br = static_cast<char>(single ? 217 : 188);
  // The horizontal run fills the gap between the corners: x1 10 and x2 20 give 9 characters, and a
  // frame with x2 - x1 of 1 or less gets none.
  std::string line(static_cast<std::size_t>(std::max(0, x2 - x1 - 1)), hz);
  GotoXY(x1, y1);
  WriteChar(tl);
  Write(line);
  WriteChar(tr);
  for (int y = y1 + 1; y < y2; ++y) {
    GotoXY(x1, y);
    WriteChar(vt);
    GotoXY(x2, y);
    WriteChar(vt);
  }
  GotoXY(x1, y2);
  WriteChar(bl);
  Write(line);
  GotoXY(x2, y2);
  // A corner in the window's last cell is poked so the window does not scroll.
  int sx = CursorScreenX(), sy = CursorScreenY();
  // The cursor position is turned into absolute screen coordinates. Screen cell (80, 25) lands at
  // offset 24*160 + 79*2 = 3998, and its attribute byte gets the current text colour.
  std::uint8_t* cell = ScreenMemory() + (sy - 1) * 160 + (sx - 1) * 2;
  cell[0] = static_cast<std::uint8_t>(br);
  cell[1] = TextAttr();
  MaybePresent();
}

// Only the attribute bytes change, so the characters stay. Background 1 and foreground 14 give
// 1*16 + 14 = 30. The rectangle is clipped to the screen, and an inverted one paints nothing.
void PaintAttr(int x1, int y1, int x2, int y2, int background, int foreground) {
  std::uint8_t attr = static_cast<std::uint8_t>((background % 16) * 16 + (foreground % 16));
  std::uint8_t* mem = ScreenMemory();
  for (int y = std::max(1, y1); y <= std::min(kScreenRows, y2); ++y)
    for (int x = std::max(1, x1); x <= std::min(kScreenCols, x2); ++x) mem[(y - 1) * 160 + (x - 1) * 2 + 1] = attr;
}

// Foreground comes before background here, the reverse of PaintAttr; a cell off the screen is
// ignored.
void SetAttr(int x, int y, int foreground, int background) {
  if (x < 1 || x > kScreenCols || y < 1 || y > kScreenRows) return;
  ScreenMemory()[(y - 1) * 160 + (x - 1) * 2 + 1] =
      static_cast<std::uint8_t>((background % 16) * 16 + (foreground % 16));
}

// The window found before is not put back: afterwards the whole 80x25 screen is always the window.
void ClearArea(int x1, int y1, int x2, int y2, int background) {
  Window(x1, y1, x2, y2);
  TextBackground(background);
  ClrScr();
  Window(1, 1, 80, 25);
}

void SaveScreen(ScreenCopy& out) {
  out.reset(new (std::nothrow) std::uint8_t[kScreenBytes]);
  if (out) std::memcpy(out.get(), ScreenMemory(), kScreenBytes);
}

void RestoreScreen(const ScreenCopy& buffer) {
  if (!buffer) return;
  std::memcpy(ScreenMemory(), buffer.get(), kScreenBytes);
  MaybePresent();
}

void FreeScreen(ScreenCopy& buffer) { buffer.reset(); }

void SetCursorShape(std::uint16_t scanLines) { SetCursorScanLines(scanLines); }

// ---- Mouse.

const MouseShape kArrowShape = {
    {0x3FFF, 0x1FFF, 0x0FFF, 0x07FF, 0x03FF, 0x01FF, 0x00FF, 0x007F, 0x003F, 0x001F, 0x01FF, 0x10FF, 0x30FF,
     0xF87F, 0xF87F, 0xFC3F},
    {0x0000, 0x4000, 0x6000, 0x7000, 0x7800, 0x7C00, 0x7E00, 0x7F00, 0x7F80, 0x7FC0, 0x7C00, 0x4600, 0x0600,
     0x0300, 0x0300, 0x0180},
    0, 0};
const MouseShape kCheckShape = {
    {0xFFF0, 0xFFE0, 0xFFC0, 0xFF81, 0xFF03, 0x0607, 0x000F, 0x001F, 0xC03F, 0xF07F, 0xFFFF, 0xFFFF, 0xFFFF,
     0xFFFF, 0xFFFF, 0xFFFF},
    {0x0000, 0x0006, 0x000C, 0x0018, 0x0030, 0x0060, 0x70C0, 0x1D80, 0x0700, 0x0000, 0x0000, 0x0000, 0x0000,
     0x0000, 0x0000, 0x0000},
    6, 7};
const MouseShape kHandShape = {
    {0xE1FF, 0xE1FF, 0xE1FF, 0xE1FF, 0xE1FF, 0xE000, 0xE000, 0xE000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,
     0x0000, 0x0000, 0x0000},
    {0x1E00, 0x1200, 0x1200, 0x1200, 0x1200, 0x13FF, 0x1249, 0x1249, 0xF249, 0x9001, 0x9001, 0x9001, 0x8001,
     0x8001, 0x8001, 0xFFFF},
    5, 0};
const MouseShape kHourglassShape = {
    {0x0000, 0x0000, 0x0000, 0x0000, 0x8001, 0xC003, 0xE007, 0xF00F, 0xE007, 0xC003, 0x8001, 0x0000, 0x0000,
     0x0000, 0x0000, 0xFFFF},
    {0x0000, 0x7FFE, 0x6006, 0x300C, 0x1818, 0x0C30, 0x0660, 0x03C0, 0x0660, 0x0C30, 0x1998, 0x33CC, 0x67E6,
     0x7FFE, 0x0000, 0x0000},
    7, 7};

Machine& TheMachine() {
  static Machine machine;
  return machine;
}

void Machine::Reset() {
  // The emulated PC as at power-on: text mode with a cleared screen and
  // keyboard, the adapter the detection offers, no mouse driver, an idle
  // printer port and the real date.
  if (GraphActive()) CloseGraph();
  SetOfferedGraph(kVga, kVgaHi);
  (void)PrinterPortFinish(0);
  (void)SetPrinterTarget("");
  ResetTextScreen();
  MouseDrvInstall(false);
  ClearTodayOverride();
  *this = Machine{};
}

namespace {
bool SameShape(const MouseShape& a, const MouseShape& b) {
  return a.screenMask == b.screenMask && a.cursorMask == b.cursorMask && a.hotX == b.hotX && a.hotY == b.hotY;
}

// Runs on every MousePosition call, so a Ctrl-Break during a pointer-polling loop halts the
// program there, after closing graphics and stopping sound.
void BreakCheck() {
  if (!TheMachine().BreakFlag) return;
  if (GraphActive()) CloseGraph();
  NoSound();
  HaltWithMessage(1, "Break");
}

// Acts only when the BIOS mode is 7. It becomes 6 while graphics is open in graph mode 0 and 7
// otherwise, then the driver is reset.
void HerculesAdjustment() {
  if (BiosVideoMode() != 7) return;
  BiosVideoMode() = (GraphActive() && GetGraphMode() == 0) ? 6 : 7;
  MouseDrvReset();
}

void ModeChangeStep() {
  if (BiosVideoMode() == 7 && TheMachine().MouseModeChanged) {
    HerculesAdjustment();
    MouseSetHandler(10, MouseHandler);
    TheMachine().MouseModeChanged = false;
  }
}
}  // namespace

void MouseReset() { TheMachine().MousePresent = MouseDrvReset(); }
void MouseShowPointer() { MouseDrvShow(); }
void MouseHidePointer() { MouseDrvHide(); }

void MousePosition(int& x, int& y) {
  int b;
  MouseDrvStatus(x, y, b);
  BreakCheck();
}

bool MouseLeftDown() {
  int x, y, b;
  MouseDrvStatus(x, y, b);
  return (b & 1) != 0;
}

bool MouseRightDown() {
  int x, y, b;
  MouseDrvStatus(x, y, b);
  return (b & 2) != 0;
}

void MouseSetPos(int x, int y) { MouseDrvSetPos(std::min(x, TheMachine().LargestX), std::min(y, TheMachine().LargestY)); }

bool MousePressInfo(int button, int& count, int& x, int& y) {
  int state = MouseDrvPressInfo(button, count, x, y);
  // The driver's button state is a bit mask, bit 0 left and bit 1 right; the result is true when
  // the asked button is down now.
  return (state & (1 << button)) != 0;
}

bool MouseReleaseInfo(int button, int& count, int& x, int& y) {
  int state = MouseDrvReleaseInfo(button, count, x, y);
  return (state & (1 << button)) == 0;
}

void MouseXRange(int minX, int maxX) { MouseDrvXRange(std::min(minX, TheMachine().LargestX), std::min(maxX, TheMachine().LargestX)); }
void MouseYRange(int minY, int maxY) { MouseDrvYRange(std::min(minY, TheMachine().LargestY), std::min(maxY, TheMachine().LargestY)); }

void MouseSetShape(const MouseShape& shape) {
  // The driver is called only when the shape differs from the one last sent. HaveShape stops the
  // very first call from being compared against the empty LastShape.
  if (TheMachine().HaveShape && SameShape(shape, TheMachine().LastShape)) return;
  TheMachine().LastShape = shape;
  TheMachine().HaveShape = true;
  MouseDrvSetGraphicsCursor(shape);
}

void MouseSetHandler(int mask, MouseEventRoutine routine) { MouseDrvSetHandler(mask, std::move(routine)); }

// MouseEvent is cleared before the driver is asked, so each event is taken once even when it
// yields no press. Left is tried first and wins. A count above 0 counts as a press even when the
// button is already up.
MousePress TakeMousePress(const MousePressRule& rule) {
  MousePress p;
  if (!TheMachine().MouseEvent) return p;
  TheMachine().MouseEvent = false;
  int count = 0;
  if (rule.left) {
    const bool down = MousePressInfo(kLeftButton, count, p.X, p.Y);
    if (count > 0 || (down && rule.heldLeft != MousePressRule::Held::No)) {
      if (count == 0 && rule.heldLeft == MousePressRule::Held::AtPointer) MousePosition(p.X, p.Y);
      p.Pressed = MousePress::Button::Left;
      return p;
    }
  }
  // Right is asked only when left gave nothing. Press needs a count above 0; PressOrHeld also
  // accepts the button held down.
  if (rule.right != MousePressRule::Right::No) {
    const bool down = MousePressInfo(kRightButton, count, p.X, p.Y);
    if (count > 0 || (down && rule.right == MousePressRule::Right::PressOrHeld))
      p.Pressed = MousePress::Button::Right;
  }
  return p;
}

// With MouseFirst, an event whose mouseKey is 0 is used up and the pass falls through to the
// keyboard. With KeyFirst, a waiting key returns at once and leaves MouseEvent pending for a later
// pass.
KeyOrMouse PollKeyOrMouse(InputOrder order, const MousePressRule& rule,
                          const std::function<int(const MousePress&)>& mouseKey) {
  KeyOrMouse in;
  auto fromMouse = [&] {
    if (!TheMachine().MouseEvent) return false;
    in.Code = mouseKey(TakeMousePress(rule));
    in.FromMouse = in.Code != 0;
    return in.FromMouse;
  };
  if (order == InputOrder::MouseFirst && fromMouse()) return in;
  if (KeyPressed()) {
    in.Code = ReadKeyCode();
    return in;
  }
  if (order == InputOrder::KeyFirst) fromMouse();
  return in;
}

// A waiting key wins and leaves any mouse event pending. Otherwise a left press, or the left
// button still held at its press position, is a click; the right button never is.
KeyOrClick PollKeyOrLeftClick() {
  KeyOrClick in;
  if (KeyPressed()) {
    in.Key = ReadKeyCode();
  } else {
    const MousePress p = TakeMousePress({.left = true, .heldLeft = MousePressRule::Held::AtPress});
    in.Click = p.Pressed == MousePress::Button::Left;
    in.X = p.X;
    in.Y = p.Y;
  }
  return in;
}

int UpperFoldedKey(int code) {
  if (key::IsExtended(code)) return key::Folded(code);
  return static_cast<unsigned char>(UpCaseChar(static_cast<char>(code)));
}

// The corners may come in either order, and the right and bottom edges are excluded: with x1 10
// and x2 20 the pointer counts at x 10 to 19.
bool MouseInRect(int x1, int y1, int x2, int y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  int x, y;
  MousePosition(x, y);
  return x >= x1 && x <= x2 - 1 && y >= y1 && y <= y2 - 1;
}

// The PointerShown flag stops show and hide from stacking, and without a mouse both do nothing.
// Clearing MouseEvent here drops a click from before the pointer appeared.
void ShowMouse() {
  if (!TheMachine().MousePresent || TheMachine().PointerShown) return;
  ModeChangeStep();
  MouseDrvShow();
  TheMachine().PointerShown = true;
  TheMachine().MouseEvent = false;
}

void HideMouse() {
  if (!TheMachine().MousePresent || !TheMachine().PointerShown) return;
  ModeChangeStep();
  MouseDrvHide();
  TheMachine().PointerShown = false;
}

bool MouseShown() { return TheMachine().PointerShown; }

// Values 1 and 2 raise MouseEvent and 3 only beeps. Each value has its own pitch, held briefly
// before the sound stops.
void MouseHandler(int, int buttons, int, int) {
  switch (buttons) {
    case 1: Sound(440); TheMachine().MouseEvent = true; break;
    case 2: TheMachine().MouseEvent = true; Sound(880); break;
    case 3: Sound(990); break;
    default: break;
  }
  Delay(5);
  NoSound();
}

void StartToolkit() {
  TheMachine().PointerShown = false;
  TheMachine().HaveShape = false;
  TheMachine().MouseEvent = false;
  TheMachine().BreakFlag = false;
  TheMachine().MouseModeChanged = false;
  MouseReset();
  // Without a mouse no break hook is installed, so BreakFlag stays false and BreakCheck never
  // halts.
  if (TheMachine().MousePresent) {
    AddExitHandler([] {
      MouseDrvReset();
      NoSound();
      if (TheMachine().HerculesFlag) BiosVideoMode() = 7;
    });
    SetBreakHook([] { TheMachine().BreakFlag = true; });
  }
}

}  // namespace zov
