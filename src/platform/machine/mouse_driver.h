// The mouse driver services by their standard function numbers. Positions
// are the driver's virtual pixels (text mode: 640 x 200, 8 x 8 per cell).
#pragma once

#include <array>
#include <cstdint>
#include <functional>

namespace zov {

// The driver's graphics pointer: 16 words screen mask, 16 words cursor
// mask, hot spot x and y.
struct PointerShape {
  std::array<std::uint16_t, 16> screenMask{};
  std::array<std::uint16_t, 16> cursorMask{};
  std::int16_t hotX = 0;
  std::int16_t hotY = 0;
};

// Event routine: (event mask, button state, x, y).
using MouseEventRoutine = std::function<void(int, int, int, int)>;

// 0: reset. Result: true when a mouse is installed; hides the pointer,
// centres it, clears counts, ranges to the full screen.
bool MouseDrvReset(int* buttons = nullptr);
void MouseDrvShow();                                   // 1
void MouseDrvHide();                                   // 2
void MouseDrvStatus(int& x, int& y, int& buttons);     // 3
void MouseDrvSetPos(int x, int y);                     // 4
// 5: press count since the last query and the position of the last press.
int MouseDrvPressInfo(int button, int& count, int& x, int& y);    // returns button state
int MouseDrvReleaseInfo(int button, int& count, int& x, int& y);  // 6
void MouseDrvXRange(int minX, int maxX);               // 7
void MouseDrvYRange(int minY, int maxY);               // 8
void MouseDrvSetGraphicsCursor(const PointerShape& s); // 9
void MouseDrvSetHandler(int mask, MouseEventRoutine routine);  // 12

// Driver state the back ends draw from.
bool MouseDrvPointerVisible();
const PointerShape& MouseDrvCurrentShape();
void MouseDrvPosition(int& x, int& y);

// Back ends: enable the driver (a mouse exists) and feed it. The position
// is clamped to the ranges; presses and releases are counted and the
// event routine runs for the events in its mask.
void MouseDrvInstall(bool present);
void MouseDrvInput(int x, int y, int buttons);
// The virtual screen the back end maps the device onto.
void MouseDrvSetVirtualScreen(int width, int height);
int MouseDrvVirtualWidth();
int MouseDrvVirtualHeight();

}  // namespace zov
