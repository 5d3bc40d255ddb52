// Text screen, text library, keyboard, speaker and program end: the
// services a PC program finds in its screen memory, BIOS and runtime.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/machine/keys.h"

namespace zov {

// ---- Screen memory: 80 x 25 cells of character and attribute bytes.
inline constexpr int kScreenCols = 80;
inline constexpr int kScreenRows = 25;
inline constexpr int kScreenBytes = kScreenCols * kScreenRows * 2;

// The 4000 bytes of the text screen; cell (x, y) at (y-1)*160 + (x-1)*2.
std::uint8_t* ScreenMemory();
// Clears the screen memory to blanks on light grey, resets window,
// colours and cursor (used at start and by tests).
void ResetTextScreen();

// ---- Text library (window-relative, 1-based coordinates).
void Window(int x1, int y1, int x2, int y2);
void GetWindow(int& x1, int& y1, int& x2, int& y2);
void GotoXY(int x, int y);   // window-relative; ignored outside the window
int WhereX();                // window-relative
int WhereY();
void TextColor(int colour);       // 0..15, +128 for blinking
void TextBackground(int colour);  // only the low three bits are kept
std::uint8_t TextAttr();
void SetTextAttr(std::uint8_t attr);
void ClrScr();
void ClrEol();
void InsLine();
void DelLine();
// Writes CP437 text at the cursor with the current attribute; wraps at
// the window's right edge and scrolls the window at its bottom. CR, LF,
// BS and BEL act as control codes.
void Write(std::string_view cp437);
void WriteChar(char c);
void WriteAt(int x, int y, std::string_view cp437);  // GotoXY + Write
// Cursor shape word: start scan line in the high byte, end in the low one.
// Start line 16 (or greater than the end line) hides the cursor.
void SetCursorScanLines(std::uint16_t shape);
std::uint16_t CursorScanLines();
int CursorScreenX();  // absolute 1-based cursor column
int CursorScreenY();

// The video BIOS's current-mode byte (3 colour text, 7 monochrome text).
std::uint8_t& BiosVideoMode();

// ---- Keyboard: 0 then the scan code for extended keys.
bool KeyPressed();
char ReadKey();
// Waits for one key and gives it as a KeyCode (platform/machine/keys.h).
int ReadKeyCode();
// Puts bytes into the key buffer (back ends).
void PushKeyByte(std::uint8_t b);
void PushExtendedKey(std::uint8_t scan);
void ClearKeyBuffer();
// Throws away the keys typed so far (not those still to come).
void DiscardTypeAhead();


// ---- Time and speaker.
void Delay(int ms);
void Sound(int hz);
void NoSound();
std::uint64_t MillisecondsNow();

// ---- Break, memory and program end.
// The Ctrl-Break hook (program's routine); null restores the default,
// which ends the program with "Break" and exit code 1.
void SetBreakHook(std::function<void()> hook);
// Called by back ends when the user presses Ctrl-C / Ctrl-Break.
void SignalBreak();
// Free memory in bytes as the program reports it.
long long FreeMemoryBytes();
// Program-end handlers run in reverse order of installation.
void AddExitHandler(std::function<void()> handler);
// Ends the program: runs the exit handlers, gives the terminal back and
// exits with code (headless: unwinds to the test with ProgramHalt).
[[noreturn]] void Halt(int code);
// Halt that writes a line on the standard output once the terminal is
// given back ("Break").
[[noreturn]] void HaltWithMessage(int code, const char* line);

struct ProgramHalt {
  int code;
};

// Brings the visible screen up to date if it is due (about 30 times a
// second at most); waiting for input always draws. Only a changed picture
// (or a due blink phase) is drawn.
void MaybePresent();
void PresentNow();
// Takes in pending input without waiting (mouse reads); the time it takes
// does not count as the program's work for the idle detection.
void PollPendingInput();
// The device lost what it showed (resized, exposed): the next presentation
// draws even an unchanged screen.
void RequestRedraw();

}  // namespace zov
