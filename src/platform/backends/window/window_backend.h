// The window back end: the whole program in one window that behaves like
// the PC's screen (SDL2). Text mode is the 80 x 25 buffer drawn with the
// 8 x 16 font (640 x 400), graphics modes show the framebuffer at their own
// size; both are scaled by whole numbers and letterboxed in the window. The
// window opens at 1280 x 960 where the display holds it; Alt-Enter switches
// to the full screen and back.
// Built only when SDL2 is there (ZOV_HAVE_SDL2). The back end itself is a
// module (libzov_window.so) loaded when a window is asked for: a run in the
// terminal never loads SDL2.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zov {

// True when a graphical display can be expected (an X or Wayland session).
bool WindowDisplayAvailable();

// Starts the window back end and installs it. Result: "" on success,
// otherwise a message for the user (no display, built without SDL2, ...).
std::string StartWindowBackend(bool withMouse);

// ---- Pieces of the back end that work without a display -----------------

// Where the picture sits in the window: the picture's pixel (x, y) covers
// the window pixels from offsetX + x * scaleX on, scaleX wide (same for y).
struct WindowLayout {
  double scaleX = 1, scaleY = 1;
  int offsetX = 0, offsetY = 0;
  int width = 0, height = 0;  // of the picture in window pixels
};

// Picture size of what the screen shows now: 640 x 400 in text mode, the
// framebuffer's size in graphics mode.
void ScreenPictureSize(int& width, int& height);

// The size the window opens at on a display with usableW x usableH pixels:
// 1280 x 960 (the VGA graphics screen twice) where it fits, else the
// largest 4:3 size that fits.
void WindowStartSize(int usableW, int usableH, int& width, int& height);

// Whole-number scaling, letterboxed. 200-line pictures are shown with each
// row doubled as the VGA did. A window smaller than the picture shrinks it
// by a fraction instead.
WindowLayout ComputeWindowLayout(int windowW, int windowH, int pictureW, int pictureH);

// A window position to the mouse driver's virtual pixels (text mode: 8 x 8
// per cell; graphics: framebuffer pixels), clamped to the picture.
void WindowToDriver(const WindowLayout& layout, int pictureW, int pictureH, int wx, int wy,
                    int& x, int& y);

// Draws what the screen shows now (text screen or graphics framebuffer,
// the mouse pointer, the text cursor) as 0xRRGGBB pixels.
void ComposeScreen(std::vector<std::uint32_t>& pixels, int& width, int& height, bool blinkOn,
                   bool cursorOn);
// The text screen cell by cell (0-based col, row): a key per cell that
// changes whenever the cell's pixels do, and drawing one cell into a
// 640 x 400 picture made by ComposeScreen. A window shows a blinking cursor
// by drawing only the cells that changed.
void TextCellKeys(std::vector<std::uint64_t>& keys, bool blinkOn, bool cursorOn);
void ComposeTextCell(std::vector<std::uint32_t>& pixels, int col, int row, bool blinkOn, bool cursorOn);

// Key from the window (an SDL key code and modifier bits) into the key
// buffer as PC scan codes. Result true when the key was taken; the typed
// character that follows it is then not delivered again.
bool DecodeWindowKey(std::int32_t keycode, std::uint16_t mod);
// Characters typed (UTF-8) into the key buffer as CP437.
void DecodeWindowText(const char* utf8);

// ---- For tests and screenshots --------------------------------------------

// Called each time the program waits for input with the screen up to date.
void SetWindowIdleRoutine(std::function<void()> routine);
const std::function<void()>& WindowIdleRoutine();
// Writes what the window shows now as an RGB PNG file (osPath). Result 0,
// or -1 without a window, grIOerror-like 5 when the file cannot be written.
[[nodiscard]] int SaveWindowScreenshot(const std::string& osPath);
// Window size in window pixels (0 x 0 without a window).
void WindowSize(int& width, int& height);
// Sets the window size as the user would by dragging its border.
void ResizeWindow(int width, int height);
// Alt-Enter: full screen on or off; whether it is on.
void ToggleWindowFullScreen();
bool WindowFullScreen();

}  // namespace zov
