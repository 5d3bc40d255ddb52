/*
 * Emulates a two-button mouse driver around one shared record. Back ends enable it with
 * MouseDrvInstall and feed positions and button bits through MouseDrvInput, which clamps the
 * position to the current ranges, counts press and release edges per button and calls the
 * program's event routine for the events in its mask. The program reads that state through the
 * status, press and release queries, each of which first takes in pending input with
 * PollPendingInput when a mouse is installed. Reset re-centres and hides the pointer, and a
 * counter makes it visible only at 0.
 */
#include "platform/machine/mouse_driver.h"

#include <algorithm>

#include "platform/machine/backend.h"
#include "platform/machine/console.h"

namespace zov {
namespace {

// The presses (or releases) of each button since they were last asked
// for, with the place of the last one.
struct ButtonEvents {
  // Index 0 is the button of bit 1 in the button state, index 1 the button of bit 2. Counts grow
  // until TakeButtonEvents hands them out.
  int count[2] = {0, 0};
  int x[2] = {0, 0}, y[2] = {0, 0};

  // Each edge raises the count and overwrites the place, so only the last press or release of a
  // button is remembered. The button must be 0 or 1.
  void Note(int button, int atX, int atY) {
    ++count[button];
    x[button] = atX;
    y[button] = atY;
  }
};

// MouseDrvInstall replaces this record whole, so the routine, shape, ranges and virtual screen all
// return to these defaults.
struct DriverState {
  bool installed = false;
  int x = 320, y = 100;
  int buttons = 0;
  ButtonEvents presses, releases;
  int minX = 0, maxX = 639, minY = 0, maxY = 199;
  // Hide lowers the counter without bound, but Show raises it only up to 0. From -1, two Hides
  // give -3, and two Shows then reach -1, still hidden.
  int visibility = -1;  // shown when 0
  int handlerMask = 0;
  MouseEventRoutine handler;
  PointerShape shape;
  int virtualWidth = 640, virtualHeight = 200;
} g_mouse;

void Pump() {
  if (g_mouse.installed) PollPendingInput();
}

}  // namespace

// A second install also drops the counts, handler and ranges set earlier.
void MouseDrvInstall(bool present) {
  g_mouse = DriverState{};
  g_mouse.installed = present;
}

// Ranges return to the whole virtual screen: after MouseDrvSetVirtualScreen(640, 480) the pointer
// sits at 320, 240, with y limited to 0..479. Counts and handler are cleared, while the stored
// last places and the held button bits stay.
bool MouseDrvReset(int* buttons) {
  if (!g_mouse.installed) {
    if (buttons) *buttons = 0;
    return false;
  }
  g_mouse.visibility = -1;
  g_mouse.x = g_mouse.virtualWidth / 2;
  g_mouse.y = g_mouse.virtualHeight / 2;
  g_mouse.minX = 0;
  g_mouse.maxX = g_mouse.virtualWidth - 1;
  g_mouse.minY = 0;
  g_mouse.maxY = g_mouse.virtualHeight - 1;
  for (int b = 0; b < 2; ++b) g_mouse.presses.count[b] = g_mouse.releases.count[b] = 0;
  g_mouse.handlerMask = 0;
  g_mouse.handler = nullptr;
  if (buttons) *buttons = 2;
  return true;
}

void MouseDrvShow() {
  if (g_mouse.installed && g_mouse.visibility < 0) ++g_mouse.visibility;
}
void MouseDrvHide() {
  if (g_mouse.installed) --g_mouse.visibility;
}

// The position is given even without a mouse (the defaults), but the buttons then read 0.
void MouseDrvStatus(int& x, int& y, int& buttons) {
  Pump();
  x = g_mouse.x;
  y = g_mouse.y;
  buttons = g_mouse.installed ? g_mouse.buttons : 0;
}

// The new position is clamped, counts as no event and calls no routine.
void MouseDrvSetPos(int x, int y) {
  if (!g_mouse.installed) return;
  g_mouse.x = std::clamp(x, g_mouse.minX, g_mouse.maxX);
  g_mouse.y = std::clamp(y, g_mouse.minY, g_mouse.maxY);
}

namespace {

// Hands out a button's events and counts them from 0 again; the buttons
// held now.
int TakeButtonEvents(ButtonEvents& events, int button, int& count, int& x, int& y) {
  Pump();
  count = x = y = 0;
  // A bad button index or a missing driver gives zeros and returns 0. Reading clears only the
  // count; the place of the last event stays.
  if (!g_mouse.installed || button < 0 || button > 1) return 0;
  count = events.count[button];
  x = events.x[button];
  y = events.y[button];
  events.count[button] = 0;
  return g_mouse.buttons;
}

}  // namespace

int MouseDrvPressInfo(int button, int& count, int& x, int& y) {
  return TakeButtonEvents(g_mouse.presses, button, count, x, y);
}

int MouseDrvReleaseInfo(int button, int& count, int& x, int& y) {
  return TakeButtonEvents(g_mouse.releases, button, count, x, y);
}

// Reversed limits are swapped, so XRange(600, 100) sets 100..600, and the current position is
// pulled inside at once. This works even without a mouse installed.
void MouseDrvXRange(int minX, int maxX) {
  if (minX > maxX) std::swap(minX, maxX);
  g_mouse.minX = minX;
  g_mouse.maxX = maxX;
  g_mouse.x = std::clamp(g_mouse.x, minX, maxX);
}

void MouseDrvYRange(int minY, int maxY) {
  if (minY > maxY) std::swap(minY, maxY);
  g_mouse.minY = minY;
  g_mouse.maxY = maxY;
  g_mouse.y = std::clamp(g_mouse.y, minY, maxY);
}

void MouseDrvSetGraphicsCursor(const PointerShape& s) { g_mouse.shape = s; }

// The mask selects from the bits MouseDrvInput builds: 1 move, 2 and 4 left press and release, 8
// and 16 right press and release. Mask 0 or an empty routine stops the calls.
void MouseDrvSetHandler(int mask, MouseEventRoutine routine) {
  g_mouse.handlerMask = mask;
  g_mouse.handler = std::move(routine);
}

bool MouseDrvPointerVisible() { return g_mouse.installed && g_mouse.visibility >= 0; }
const PointerShape& MouseDrvCurrentShape() { return g_mouse.shape; }
void MouseDrvPosition(int& x, int& y) {
  x = g_mouse.x;
  y = g_mouse.y;
}

// Events come from comparing with the last fed state, so one call that both moves and presses the
// left button gives mask 3. A press and release between two calls are never seen. Only bits 0 and
// 1 of buttons are kept.
void MouseDrvInput(int x, int y, int buttons) {
  if (!g_mouse.installed) return;
  int nx = std::clamp(x, g_mouse.minX, g_mouse.maxX);
  int ny = std::clamp(y, g_mouse.minY, g_mouse.maxY);
  int events = (nx != g_mouse.x || ny != g_mouse.y) ? 1 : 0;
  g_mouse.x = nx;
  g_mouse.y = ny;
  int old = g_mouse.buttons;
  g_mouse.buttons = buttons & 3;
  for (int b = 0; b < 2; ++b) {
    int bit = 1 << b;
    if ((g_mouse.buttons & bit) && !(old & bit)) {
      g_mouse.presses.Note(b, nx, ny);
      events |= b == 0 ? 2 : 8;
    } else if (!(g_mouse.buttons & bit) && (old & bit)) {
      g_mouse.releases.Note(b, nx, ny);
      events |= b == 0 ? 4 : 16;
    }
  }
  // The routine gets the new state and only the events it asked for: with mask 2, a move alone
  // does not call it.
  if (g_mouse.handler && (events & g_mouse.handlerMask)) {
    g_mouse.handler(events & g_mouse.handlerMask, g_mouse.buttons, nx, ny);
  }
}

void MouseDrvSetVirtualScreen(int width, int height) {
  g_mouse.virtualWidth = width;
  g_mouse.virtualHeight = height;
}
int MouseDrvVirtualWidth() { return g_mouse.virtualWidth; }
int MouseDrvVirtualHeight() { return g_mouse.virtualHeight; }

}  // namespace zov
