// Direct text-screen access, colour roles, the mouse and Ctrl-Break:
// the lowest layer every dialog uses.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/graphics/graphics.h"
#include "platform/machine/mouse_driver.h"

namespace zov {

// ---- Colour roles.
struct ScreenPaletteRecord {
  std::uint8_t MenuBack, SelectBack, MenuText, SelectText, MenuHotKey, SelectHotKey, MenuFrame,
      DeskFrame, DeskBack, ShadowBack, FieldText, DeskText, FieldBack, PanelBack;
};
inline constexpr ScreenPaletteRecord kColourSet = {7, 0, 0, 15, 4, 12, 0, 15, 9, 0, 0, 14, 11, 11};
inline constexpr ScreenPaletteRecord kMonochromeSet = {0, 7, 7, 0, 15, 15, 7, 7, 0, 0, 0, 7, 15, 0};
// The colour set for adapter kinds 3 and 9, the monochrome set otherwise.
void ChooseScreenPalette(int adapterKind);

// ---- Screen.
// A saved rectangle of the graphics screen (GetImage layout); empty when
// memory ran out.
struct ScreenImage {
  std::unique_ptr<std::uint8_t[]> Buffer;
  std::size_t Size = 0;
  int Left = 0, Top = 0;
  explicit operator bool() const { return Buffer != nullptr; }
};

// The lines of a message box on the graphics screen.
struct GraphicsMessageText {
  std::string Line1, Line2;
};

// The message box of the graphics screen: the background it covers while
// it stays, and the lines of the box shown last.
struct GraphicsMessageRecord {
  ScreenImage Background;
  bool Saved = false;
  GraphicsMessageText Last;
};

void DrawFrame(int x1, int y1, int x2, int y2, int style);
void PaintAttr(int x1, int y1, int x2, int y2, int background, int foreground);
void SetAttr(int x, int y, int foreground, int background);
// Clears a rectangle to a background through the text library and leaves
// the whole screen as the window.
void ClearArea(int x1, int y1, int x2, int y2, int background);

// A copy of the whole screen memory; null when it could not be allocated
// (restoring a null copy leaves the screen as it is).
using ScreenCopy = std::unique_ptr<std::uint8_t[]>;
void SaveScreen(ScreenCopy& out);
void RestoreScreen(const ScreenCopy& buffer);
void FreeScreen(ScreenCopy& buffer);
void SetCursorShape(std::uint16_t scanLines);
inline constexpr std::uint16_t kCursorHidden = 0x1000;
inline constexpr std::uint16_t kCursorUnderline = 0x0607;
inline constexpr std::uint16_t kCursorHalfBlock = 0x0307;

// ---- Mouse.
using MouseShape = PointerShape;
extern const MouseShape kArrowShape;
extern const MouseShape kCheckShape;
extern const MouseShape kHandShape;
extern const MouseShape kHourglassShape;

// The machine the dialogs run on: adapter, screen size and colours, mouse,
// Ctrl-Break and the keyboard's insert mode. One instance serves the run.
struct Machine {
  // The display adapter the program chose at start-up (kCga, kHercMono,
  // kVga, ...; kDetect before the choice): the charts open the graphics
  // screen with this driver and size their grids by it.
  int AdapterKind = kDetect;
  ScreenPaletteRecord ScreenPalette = kColourSet;
  MouseShape CurrentMouseShape = kArrowShape;
  bool MousePresent = false;
  volatile bool MouseEvent = false;
  volatile bool BreakFlag = false;
  bool MouseModeChanged = false;  // set by the chart engine after a mode switch
  int LargestX = 639;             // graphics screen size chosen by the shell
  int LargestY = 199;
  bool HerculesFlag = false;      // the shell's adapter is Hercules
  bool InsertMode = false;        // false: overwrite; Ins and Ctrl-V toggle it in any field
  bool PointerShown = false;      // the toolkit's own count of ShowMouse/HideMouse
  bool HaveShape = false;         // LastShape went to the driver
  MouseShape LastShape{};
  GraphicsMessageRecord GraphicsMessage;
  std::uint8_t PrinterStatus = 0;  // the printer's status at its last failure

  // Back to the state at start, the emulated PC's devices with it.
  void Reset();
};

// The machine of the run.
Machine& TheMachine();

inline constexpr int kLeftButton = 0;
inline constexpr int kRightButton = 1;

void MouseReset();
void MouseShowPointer();
void MouseHidePointer();
void MousePosition(int& x, int& y);
bool MouseLeftDown();
bool MouseRightDown();
void MouseSetPos(int x, int y);
bool MousePressInfo(int button, int& count, int& x, int& y);
bool MouseReleaseInfo(int button, int& count, int& x, int& y);
void MouseXRange(int minX, int maxX);
void MouseYRange(int minY, int maxY);
void MouseSetShape(const MouseShape& shape);
void MouseSetHandler(int mask, MouseEventRoutine routine);
bool MouseInRect(int x1, int y1, int x2, int y2);
// The pending mouse event (MouseEvent, which is cleared) as a button press.
// A left press counts when `left`; the left button still held counts too by
// heldLeft (at the press position or at the pointer now); the right button
// by `right` (a press, or a press or the button held). Left comes first.
struct MousePressRule {
  enum class Held { No, AtPress, AtPointer };
  enum class Right { No, Press, PressOrHeld };
  bool left = true;
  Held heldLeft = Held::No;
  Right right = Right::No;
};
struct MousePress {
  enum class Button { None, Left, Right };
  Button Pressed = Button::None;
  int X = 0, Y = 0;
};
MousePress TakeMousePress(const MousePressRule& rule);
// One pass of a wait loop that takes a key or the mouse as a key: the
// waiting key (KeyCode) or, after a mouse event, mouseKey of its press (0
// for no key). Which is looked at first is the dialog's choice; with the
// mouse first, a mouse event that gives no key leaves the pass to a key.
// Code 0: neither.
enum class InputOrder { KeyFirst, MouseFirst };
struct KeyOrMouse {
  int Code = 0;
  bool FromMouse = false;
};
KeyOrMouse PollKeyOrMouse(InputOrder order, const MousePressRule& rule,
                          const std::function<int(const MousePress&)>& mouseKey);
// One pass of a wait loop that takes a key or a left click: a waiting key
// (as its KeyCode, platform/machine/keys.h) comes first; else, after a mouse event,
// a left button press, or the left button still being down, is a click at
// the press position. Neither: Key 0 and Click false.
struct KeyOrClick {
  int Key = 0;
  bool Click = false;
  int X = 0, Y = 0;
};
KeyOrClick PollKeyOrLeftClick();
// A KeyCode as the text-screen dialogs compare it: an ordinary key its
// character upper-cased, an extended key its bare scan code.
int UpperFoldedKey(int code);
void ShowMouse();
void HideMouse();
bool MouseShown();
// Clicks beep and raise MouseEvent.
void MouseHandler(int eventMask, int buttons, int x, int y);

// Start-up of the toolkit: mouse reset, program-end handler and the
// Ctrl-Break hook when a mouse is present.
void StartToolkit();

}  // namespace zov
