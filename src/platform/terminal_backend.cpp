/*
 * Runs the program in a curses terminal: the 80 x 25 text screen memory is drawn cell by cell,
 * curses input becomes PC key bytes, scan codes and mouse-driver events, and the graphics screen
 * is drawn as half-block cells. StartTerminalBackend creates one static backend, runs Start
 * (terminal modes, colour pairs, signal handlers), sets up the mouse driver and the offered
 * graphics modes, registers the backend and arranges Shutdown at exit. Present redraws only the
 * cells whose cached key changed; the graphics view writes colour sequences past curses and keeps
 * its own per-cell cache. g_terminalActive is shared by Shutdown and the signal handlers, so the
 * terminal is restored once.
 */
#include "platform/terminal_backend.h"

#ifndef _XOPEN_SOURCE_EXTENDED
#define _XOPEN_SOURCE_EXTENDED 1
#endif
#include <curses.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <csignal>
#include <cstring>

#include "platform/backend.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/graphics.h"
#include "platform/mouse_driver.h"

namespace zov {
namespace {

termios g_savedTermios;
bool g_haveSavedTermios = false;
// sig_atomic_t, because the signal handlers read and clear it.
volatile sig_atomic_t g_terminalActive = 0;

// Puts the terminal back with async-signal-safe calls only.
void EmergencyRestore() {
  // The flag is cleared first, so a second signal or a later Shutdown does nothing more.
  if (!g_terminalActive) return;
  g_terminalActive = 0;
  // Turns off the mouse reporting modes, resets attributes, shows the cursor and leaves the
  // alternate screen.
  static const char kReset[] =
      "\033[?1000l\033[?1002l\033[?1003l\033[?1006l\033[0m\033[?25h\033[?1049l\r\n";
  ssize_t ignored = write(STDOUT_FILENO, kReset, sizeof(kReset) - 1);
  (void)ignored;
  if (g_haveSavedTermios) tcsetattr(STDIN_FILENO, TCSANOW, &g_savedTermios);
}

void OnFatalSignal(int sig) {
  EmergencyRestore();
  // The default action is restored and the signal raised again, so the process still ends by that
  // signal.
  signal(sig, SIG_DFL);
  raise(sig);
}

void OnTerminate(int) {
  EmergencyRestore();
  // _exit skips the atexit handlers; the terminal was already restored just above.
  _exit(1);
}

// PC colour numbers put blue in bit 0, curses puts red there.
int CursesColour(int pc) {
  // Bits 0 and 2 swap and bit 1 stays: PC 1 (blue) gives 4 and PC 4 gives 1. The intensity bit is
  // dropped and added by the caller.
  int base = ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2);
  return base;
}

class TerminalBackend final : public Backend {
 public:
  explicit TerminalBackend(bool withMouse) : mouseWanted_(withMouse) {}

  // Must succeed before any other method is used; it returns "" on success or the message to show.
  std::string Start() {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
      return "zov: kein Terminal gefunden. ZOV läuft in einem Terminal (oder mit --window in einem Fenster).";
    // The locale comes from the environment before newterm, so wide characters reach the screen
    // and the input.
    std::setlocale(LC_ALL, "");
    if (tcgetattr(STDIN_FILENO, &g_savedTermios) == 0) g_haveSavedTermios = true;
    if (!newterm(nullptr, stdout, stdin)) return "zov: das Terminal lässt sich nicht einrichten (TERM?).";
    g_terminalActive = 1;
    // In raw mode Ctrl-C arrives as byte 3 and is turned into a break in Handle instead of SIGINT;
    // nonl lets Enter arrive as '\r'.
    raw();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    meta(stdscr, TRUE);
    // A short Esc delay lets a lone Esc through quickly while Esc followed by a key is still read
    // as Alt in Handle.
    set_escdelay(25);
    curs_set(0);
    colour_ = has_colors();
    if (colour_) {
      start_color();
      bright_ = COLORS >= 16;
      for (int bg = 0; bg < 8; ++bg)
        for (int fg = 0; fg < 16; ++fg) {
          // Pair 1 + bg * 16 + fg covers 8 backgrounds and 16 foregrounds, e.g. bg 1 and fg 14
          // give pair 31; pairs past COLOR_PAIRS are skipped and DrawCell then uses pair 0.
          int pair = 1 + bg * 16 + fg;
          if (pair >= COLOR_PAIRS) continue;
          // Bright foregrounds get the upper eight colours only when the terminal has 16;
          // otherwise DrawCell shows them bold.
          int cfg = CursesColour(fg) + ((bright_ && (fg & 8)) ? 8 : 0);
          init_pair(static_cast<short>(pair), static_cast<short>(cfg), static_cast<short>(CursesColour(bg)));
        }
    }
    if (mouseWanted_) {
      mousemask(BUTTON1_PRESSED | BUTTON1_RELEASED | BUTTON3_PRESSED | BUTTON3_RELEASED |
                    REPORT_MOUSE_POSITION,
                nullptr);
      // No click detection, so presses and releases come at once as separate events.
      mouseinterval(0);
      // Motion while a button is held, so drags reach the driver.
      std::fputs("\033[?1002h", stdout);
      std::fflush(stdout);
    }
    // Installed only after curses has changed the terminal, so a crash or kill puts it back.
    signal(SIGSEGV, OnFatalSignal);
    signal(SIGABRT, OnFatalSignal);
    signal(SIGBUS, OnFatalSignal);
    signal(SIGFPE, OnFatalSignal);
    signal(SIGTERM, OnTerminate);
    signal(SIGHUP, OnTerminate);
    signal(SIGINT, OnTerminate);
    // Every slot holds 0xFFFF, and Present draws each cell whose key differs from its slot.
    shown_.fill(0xFFFF);
    return "";
  }

  // The first read waits up to waitMs; after that the timeout is 0, so queued input is drained
  // without waiting, at most 64 events per call.
  void PollInput(int waitMs) override {
    wtimeout(stdscr, waitMs);
    wint_t ch;
    int rc = wget_wch(stdscr, &ch);
    int guard = 0;
    while (rc != ERR && guard++ < 64) {
      Handle(rc, ch);
      wtimeout(stdscr, 0);
      rc = wget_wch(stdscr, &ch);
    }
  }

  void Present() override {
    if (GraphActive()) {
      PresentGraphicsInTerminal();
      return;
    }
    if (graphicsShown_) LeaveGraphicsView();
    // The message is drawn once; the cache is reset so the whole screen is drawn again once the
    // terminal is large enough.
    if (LINES < kScreenRows || COLS < kScreenCols) {
      if (!tooSmallShown_) {
        erase();
        const char* msg = "Bitte das Terminal auf mindestens 80 x 25 Zeichen vergrößern.";
        mvaddstr(LINES / 2, 0, msg);
        refresh();
        tooSmallShown_ = true;
        shown_.fill(0xFFFF);
      }
      return;
    }
    if (tooSmallShown_) {
      erase();
      tooSmallShown_ = false;
    }
    const std::uint8_t* mem = ScreenMemory();
    int mx = -1, my = -1;
    bool pointer = MouseDrvPointerVisible();
    if (pointer) {
      int px, py;
      MouseDrvPosition(px, py);
      // The driver reports 8 units per text cell: pointer x 100 falls in column 12.
      mx = px / 8;
      my = py / 8;
    }
    // Blinking cells are hidden in every second half-second.
    bool blinkOn = (NowMs() / 500) % 2 == 0;
    bool changed = false;
    for (int y = 0; y < kScreenRows; ++y) {
      for (int x = 0; x < kScreenCols; ++x) {
        // Each row is 160 bytes: 80 cells of character and attribute.
        std::uint8_t c = mem[y * 160 + x * 2];
        std::uint8_t a = mem[y * 160 + x * 2 + 1];
        // XOR 0x77 swaps the three colour bits of foreground and background alike, keeping blink
        // and intensity.
        if (x == mx && y == my) a = static_cast<std::uint8_t>(a ^ 0x77);  // the text pointer inverts its cell
        std::uint16_t key = static_cast<std::uint16_t>((a << 8) | c);
        // Flipping bits 15 and 14 gives the hidden phase its own key: attribute 0x87 with 'A' is
        // 0x8741 shown and 0x4741 hidden, so each phase change redraws the cell.
        if ((a & 0x80) && !blinkOn) key ^= 0x8000 ^ 0x4000;  // blinking cells redraw with the phase
        std::size_t idx = static_cast<std::size_t>(y * kScreenCols + x);
        if (shown_[idx] == key) continue;
        shown_[idx] = key;
        DrawCell(x, y, c, a, (a & 0x80) && !blinkOn);
        changed = true;
      }
    }
    std::uint16_t shape = CursorScanLines();
    int start = shape >> 8, end = shape & 0xFF;
    // Start above 15 or past end hides the cursor; three or more scan lines give the block cursor
    // (2), fewer the underline (1): 0x0607 gives 1, 0x000F gives 2.
    int want = (start > 15 || start > end) ? 0 : (end - start >= 3 ? 2 : 1);
    if (want != cursor_) {
      curs_set(want);
      cursor_ = want;
      changed = true;
    }
    // The terminal blinks the cursor itself: it moves only when it must.
    int cy = CursorScreenY() - 1, cx = CursorScreenX() - 1;
    // Drawing cells moves curses' cursor, so it is put back whenever anything was drawn.
    if (want && (changed || cy != cursorY_ || cx != cursorX_)) {
      move(cy, cx);
      cursorY_ = cy;
      cursorX_ = cx;
      changed = true;
    }
    if (changed) refresh();
  }

  int RedrawDueMs() override {
    if (GraphActive() || !HasBlinkingCells()) return -1;
    // The time to the next blink phase: at NowMs 1234 the result is 266; -1 asks for no timed
    // redraw.
    return static_cast<int>(500 - NowMs() % 500);
  }

  void Tone(int) override {}  // click tones stay silent in a terminal
  void Bell() override { beep(); }
  std::uint64_t NowMs() override {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // The monotonic clock is not moved by changes to the wall-clock time.
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000 + static_cast<std::uint64_t>(ts.tv_nsec / 1000000);
  }
  void Sleep(int ms) override {
    if (ms <= 0) return;
    // 1500 ms becomes 1 s and 500000000 ns.
    timespec ts{ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&ts, nullptr);
  }
  bool HasMouse() const override { return mouseWanted_; }
  bool HasColour() const override { return colour_; }
  // Does nothing once the terminal was restored, here or by a signal handler; drag reporting is
  // switched off before endwin.
  void Shutdown() override {
    if (!g_terminalActive) return;
    std::fputs("\033[?1002l", stdout);
    std::fflush(stdout);
    endwin();
    g_terminalActive = 0;
    if (g_haveSavedTermios) tcsetattr(STDIN_FILENO, TCSANOW, &g_savedTermios);
  }

 private:
  void DrawCell(int x, int y, std::uint8_t c, std::uint8_t a, bool blankForBlink) {
    // Character 0 and a blinking cell in its hidden phase show as a blank.
    wchar_t wc[2] = {static_cast<wchar_t>(kCp437ToUnicode[c]), 0};
    if (c == 0 || blankForBlink) wc[0] = L' ';
    // Only three background bits are used, since bit 7 is the blink bit.
    int fg = a & 0x0F, bg = (a >> 4) & 0x07;
    attr_t attrs = A_NORMAL;
    short pair = 0;
    if (colour_) {
      // Without 16 colours the pair takes the dark form of the foreground and the bright bit
      // becomes bold.
      int p = 1 + bg * 16 + (bright_ ? fg : (fg & 7));
      if (p < COLOR_PAIRS) pair = static_cast<short>(p);
      if (!bright_ && (fg & 8)) attrs |= A_BOLD;
    } else {
      // Monochrome: light background shows reversed, bright text bold.
      if (bg >= 4 || bg == 7) attrs |= A_REVERSE;
      if (fg & 8) attrs |= A_BOLD;
    }
    cchar_t cc;
    setcchar(&cc, wc, attrs, pair, nullptr);
    mvadd_wch(y, x, &cc);
  }

  static bool HasBlinkingCells() {
    const std::uint8_t* mem = ScreenMemory();
    // Attributes sit at the odd offsets of screen memory.
    for (int i = 1; i < kScreenBytes; i += 2)
      if (mem[i] & 0x80) return true;
    return false;
  }

  void PresentGraphicsInTerminal();
  void LeaveGraphicsView();
  void DrawHalfBlocksCurses(const std::vector<std::uint8_t>& top, const std::vector<std::uint8_t>& bot);

  void Handle(int rc, wint_t ch) {
    // KEY_CODE_YES means ch is a curses key code, not a character.
    if (rc == KEY_CODE_YES) {
      HandleKeyCode(static_cast<int>(ch));
      return;
    }
    // Digits map to the Alt digit scan codes (1 to 9, then 0 as the tenth), other ASCII through
    // AltLetter; Esc Esc gives one Esc, and a character with no Alt code is taken without a key.
    if (ch == 27) {
      // Esc followed at once by a character is Alt with that key.
      wtimeout(stdscr, 0);
      wint_t next;
      int rc2 = wget_wch(stdscr, &next);
      if (rc2 == OK) {
        std::uint8_t s = 0;
        if (next >= '1' && next <= '9') s = static_cast<std::uint8_t>(scan::kAlt1 + (next - '1'));
        else if (next == '0') s = static_cast<std::uint8_t>(scan::kAlt1 + 9);
        else if (next < 128) s = scan::AltLetter(static_cast<char>(next));
        if (s) PushExtendedKey(s);
        else if (next == 27) PushKeyByte(27);
        return;
      }
      // Esc followed by a function or cursor key counts as that key alone.
      if (rc2 == KEY_CODE_YES) {
        HandleKeyCode(static_cast<int>(next));
        return;
      }
      // Nothing followed: a plain Esc.
      PushKeyByte(27);
      return;
    }
    if (ch == 3) {
      SignalBreak();
      return;
    }
    if (ch == '\n' || ch == '\r') { PushKeyByte(13); return; }
    // DEL and BS both reach the program as backspace 8.
    if (ch == 127 || ch == 8) { PushKeyByte(8); return; }
    if (ch < 128) { PushKeyByte(static_cast<std::uint8_t>(ch)); return; }
    // A character with no CP437 form gives no key.
    int c = UnicodeToCp437(static_cast<char32_t>(ch));
    if (c > 0) PushKeyByte(static_cast<std::uint8_t>(c));
  }

  void HandleKeyCode(int k) {
    if (k == KEY_MOUSE) {
      HandleMouse();
      return;
    }
    // A resize drops both caches and repaints the whole screen.
    if (k == KEY_RESIZE) {
      shown_.fill(0xFFFF);
      tooSmallShown_ = false;
      clearok(stdscr, TRUE);
      RequestRedraw();
      return;
    }
    if (k >= KEY_F(1) && k <= KEY_F(10)) { PushExtendedKey(static_cast<std::uint8_t>(scan::kF1 + (k - KEY_F(1)))); return; }
    // Modified function keys come as function numbers past F12; each block of ten maps onto
    // consecutive scan codes, e.g. KEY_F(15) gives 86.
    if (k >= KEY_F(13) && k <= KEY_F(22)) { PushExtendedKey(static_cast<std::uint8_t>(84 + (k - KEY_F(13)))); return; }
    if (k >= KEY_F(25) && k <= KEY_F(34)) { PushExtendedKey(static_cast<std::uint8_t>(94 + (k - KEY_F(25)))); return; }
    if (k >= KEY_F(49) && k <= KEY_F(58)) { PushExtendedKey(static_cast<std::uint8_t>(scan::kAltF1 + (k - KEY_F(49)))); return; }
    switch (k) {
      case KEY_UP: PushExtendedKey(scan::kUp); return;
      case KEY_DOWN: PushExtendedKey(scan::kDown); return;
      case KEY_LEFT: PushExtendedKey(scan::kLeft); return;
      case KEY_RIGHT: PushExtendedKey(scan::kRight); return;
      case KEY_HOME: PushExtendedKey(scan::kHome); return;
      case KEY_END: PushExtendedKey(scan::kEnd); return;
      case KEY_PPAGE: PushExtendedKey(scan::kPgUp); return;
      case KEY_NPAGE: PushExtendedKey(scan::kPgDn); return;
      case KEY_IC: PushExtendedKey(scan::kIns); return;
      case KEY_DC: PushExtendedKey(scan::kDel); return;
      case KEY_BTAB: PushExtendedKey(scan::kShiftTab); return;
      case KEY_BACKSPACE: PushKeyByte(8); return;
      case KEY_ENTER: PushKeyByte(13); return;
      default: break;
    }
    // Ctrl with the cursor keys, as xterm names them.
    const char* name = keyname(k);
    if (!name) return;
    static const struct { const char* name; std::uint8_t scan; } kCtrl[] = {
        {"kLFT5", 115}, {"kRIT5", 116}, {"kEND5", 117}, {"kNXT5", 118}, {"kHOM5", 119}, {"kPRV5", 132},
        {"kUP5", 141},  {"kDN5", 145},
    };
    for (const auto& e : kCtrl)
      if (std::strcmp(name, e.name) == 0) { PushExtendedKey(e.scan); return; }
  }

  void HandleMouse() {
    MEVENT ev;
    // All queued events are read; buttons_ keeps bit 0 for the left and bit 1 for the right button
    // across events, so motion reports carry the held buttons.
    while (getmouse(&ev) == OK) {
      if (ev.bstate & BUTTON1_PRESSED) buttons_ |= 1;
      if (ev.bstate & BUTTON1_RELEASED) buttons_ &= ~1;
      if (ev.bstate & BUTTON3_PRESSED) buttons_ |= 2;
      if (ev.bstate & BUTTON3_RELEASED) buttons_ &= ~2;
      int x, y;
      MapMouse(ev.x, ev.y, x, y);
      MouseDrvInput(x, y, buttons_);
    }
  }

  void MapMouse(int col, int row, int& x, int& y);

  bool mouseWanted_;
  bool colour_ = false;
  bool bright_ = false;
  bool tooSmallShown_ = false;
  int cursor_ = -1;
  int cursorX_ = -1, cursorY_ = -1;
  int buttons_ = 0;
  // The key last drawn for each text cell, as built in Present.
  std::array<std::uint16_t, kScreenCols * kScreenRows> shown_{};
  // Graphics view geometry in the terminal (cells per graphics pixel).
  int gfxCols_ = 0, gfxRows_ = 0;
  bool graphicsShown_ = false;
  int gfxMode_ = 0;  // 0 not chosen, 1 true colour, 2 256 colours, 3 curses colours
  std::uint64_t gfxFrame_ = 0;
  std::vector<std::uint64_t> gfxCells_;  // colours last sent per cell (top << 24 | bottom)
  friend struct TerminalGraphics;
};

// Set only after Start succeeded; the atexit handler uses it.
TerminalBackend* g_terminal = nullptr;

}  // namespace

// ---- The graphics screen in the terminal -----------------------------------
//
// Each cell shows two graphics rows as an upper-half block: the upper row in
// the foreground, the lower one in the background colour. True colour and
// 256-colour terminals get direct colour sequences written past curses;
// others the nearest of the sixteen text colours through curses pairs.

namespace {

int Square(int v) { return v * v; }

// The nearest colour of the xterm 256 palette, from the 6 x 6 x 6 cube or the grey ramp, whichever
// is closer: (128,128,128) has cube level 2 (135, distance 147) and grey 244 (128, distance 0), so
// 244.
int Xterm256(RgbColour c) {
  static const int kSteps[6] = {0, 95, 135, 175, 215, 255};
  // Below 48 is level 0, below 115 level 1, else (v - 35) / 40: 255 gives 5.
  auto level = [](int v) { return v < 48 ? 0 : v < 115 ? 1 : (v - 35) / 40; };
  int r = level(c.r), g = level(c.g), b = level(c.b);
  int cubeDist = Square(c.r - kSteps[r]) + Square(c.g - kSteps[g]) + Square(c.b - kSteps[b]);
  int grey = (c.r + c.g + c.b) / 3;
  // Grey steps are 8 + 10 * gi; anything above 238 takes the last step, 23.
  int gi = grey > 238 ? 23 : std::max(0, (grey - 3) / 10);
  int gv = 8 + 10 * gi;
  int greyDist = Square(c.r - gv) + Square(c.g - gv) + Square(c.b - gv);
  return greyDist < cubeDist ? 232 + gi : 16 + 36 * r + 6 * g + b;
}

int NearestTextColour(RgbColour c) {
  // Built once from the VGA palette; the first of equally near colours wins.
  static const std::array<RgbColour, 16> kText = StandardPalette(kVga);
  int best = 0, bestDist = 1 << 30;
  for (int i = 0; i < 16; ++i) {
    const RgbColour& t = kText[static_cast<std::size_t>(i)];
    int d = Square(c.r - t.r) + Square(c.g - t.g) + Square(c.b - t.b);
    if (d < bestDist) {
      bestDist = d;
      best = i;
    }
  }
  return best;
}

bool TerminalHasTrueColour() {
  const char* ct = std::getenv("COLORTERM");
  if (ct && (std::strcmp(ct, "truecolor") == 0 || std::strcmp(ct, "24bit") == 0)) return true;
  // COLORTERM is looked at first, then the terminfo flag RGB.
  return tigetflag(const_cast<char*>("RGB")) > 0;
}

// The colour index a block of pixels shows: thin lines must survive the
// shrinking, so any drawn pixel wins over the background, the most
// frequent colour among the drawn ones.
int BlockColour(const std::uint8_t* px, int w, int x1, int x2, int y1, int y2) {
  // Index 0 is the background and wins only when no other colour occurs; among the others the most
  // frequent wins, ties to the lower index. Six pixels of 0 and one of 3 give 3.
  int counts[16] = {};
  for (int y = y1; y < y2; ++y)
    for (int x = x1; x < x2; ++x) ++counts[px[y * w + x] & 15];
  int best = 0;
  for (int i = 1; i < 16; ++i)
    if (counts[i] > 0 && (best == 0 || counts[i] > counts[best])) best = i;
  return best;
}

}  // namespace

void TerminalBackend::MapMouse(int col, int row, int& x, int& y) {
  if (graphicsShown_ && GraphActive() && gfxCols_ > 0 && gfxRows_ > 0) {
    int w = GraphWidth(), h = GraphHeight();
    // The middle of the cell, in pixels, then in the driver's units.
    int gx = std::clamp((2 * col + 1) * w / (2 * gfxCols_), 0, w - 1);
    int gy = std::clamp((2 * row + 1) * h / (2 * gfxRows_), 0, h - 1);
    x = gx * MouseDrvVirtualWidth() / w;
    y = gy * MouseDrvVirtualHeight() / h;
    return;
  }
  // In text the driver counts 8 units per cell, matching the 640 x 200 virtual screen.
  x = col * 8;
  y = row * 8;
}

void TerminalBackend::LeaveGraphicsView() {
  graphicsShown_ = false;
  gfxCols_ = gfxRows_ = 0;
  gfxCells_.clear();
  // Back to the text screen's 640 x 200 virtual screen, matching MapMouse.
  MouseDrvSetVirtualScreen(640, 200);
  // The terminal no longer shows what curses believes: draw every cell anew.
  shown_.fill(0xFFFF);
  cursor_ = -1;
  tooSmallShown_ = false;
  // The chart went out past curses; clear the terminal the same way, so no
  // block survives outside the 80 x 25 text screen.
  std::fflush(stdout);
  static const char kClear[] = "\033[0m\033[H\033[2J";
  ssize_t ignored = write(STDOUT_FILENO, kClear, sizeof kClear - 1);
  (void)ignored;
  // erase and clearok make the next refresh repaint the whole text screen.
  erase();
  clearok(stdscr, TRUE);
}

void TerminalBackend::PresentGraphicsInTerminal() {
  int cols = COLS, rows = LINES;
  int w = GraphWidth(), h = GraphHeight();
  // Nothing is drawn while the terminal or the graphics screen has no size.
  if (cols < 1 || rows < 1 || w <= 0 || h <= 0) return;
  if (!graphicsShown_) {
    graphicsShown_ = true;
    gfxCols_ = gfxRows_ = 0;
    if (cursor_ != 0) {
      curs_set(0);
      cursor_ = 0;
    }
  }
  // The virtual screen takes the pixel size, so mouse positions come in graphics pixels.
  if (MouseDrvVirtualWidth() != w || MouseDrvVirtualHeight() != h) MouseDrvSetVirtualScreen(w, h);
  // Chosen on the first graphics frame and kept from then on.
  if (gfxMode_ == 0) gfxMode_ = !colour_ ? 3 : TerminalHasTrueColour() ? 1 : COLORS >= 256 ? 2 : 3;
  // Also true on entering the view, since gfxCols_ was set to 0 above.
  bool resized = cols != gfxCols_ || rows != gfxRows_;
  if (resized) {
    gfxCols_ = cols;
    gfxRows_ = rows;
    erase();
    refresh();
    // All bits set, so every cell differs and is sent.
    gfxCells_.assign(static_cast<std::size_t>(cols) * rows, ~0ULL);
  }
  std::uint64_t frame = GraphFrameCounter();
  // An unchanged frame counter means nothing new to show.
  if (!resized && frame == gfxFrame_) return;
  gfxFrame_ = frame;
  TakeGraphDirty();
  const std::uint8_t* px = GraphPixels();
  const auto& pal = GraphPalette();
  std::vector<std::uint8_t> top(gfxCells_.size()), bot(gfxCells_.size());
  for (int r = 0; r < rows; ++r) {
    // Each cell row covers 1/rows of the height, split into two halves: h 480, rows 24 and r 0
    // give 0, 10, 20.
    int y0 = 2 * r * h / (2 * rows), y1 = (2 * r + 1) * h / (2 * rows), y2 = (2 * r + 2) * h / (2 * rows);
    for (int c = 0; c < cols; ++c) {
      // A cell is at least one pixel wide, also when there are more columns than pixels.
      int x1 = c * w / cols, x2 = std::max(x1 + 1, (c + 1) * w / cols);
      std::size_t i = static_cast<std::size_t>(r * cols + c);
      top[i] = static_cast<std::uint8_t>(BlockColour(px, w, x1, x2, y0, std::max(y0 + 1, y1)));
      // Both halves read at least one pixel row, and the lower one never starts below the last
      // row.
      bot[i] = static_cast<std::uint8_t>(BlockColour(px, w, x1, x2, std::min(y1, h - 1), std::max(y1 + 1, y2)));
    }
  }
  if (gfxMode_ == 3) {
    DrawHalfBlocksCurses(top, bot);
    return;
  }
  auto rgb = [&](int idx) {
    const RgbColour& k = pal[static_cast<std::size_t>(idx)];
    return (static_cast<std::uint64_t>(k.r) << 16) | (static_cast<std::uint64_t>(k.g) << 8) | k.b;
  };
  // The cursor stays hidden while the cells are written.
  std::string out = "\033[?25l";
  char buf[64];
  std::uint64_t lastFg = ~0ULL, lastBg = ~0ULL;
  int curR = -1, curC = -1;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      std::size_t i = static_cast<std::size_t>(r * cols + c);
      std::uint64_t fg = rgb(top[i]), bg = rgb(bot[i]);
      // Packs both colours for the cache; top and bottom take 24 bits each.
      std::uint64_t key = (fg << 24) | bg;
      if (gfxCells_[i] == key) continue;
      gfxCells_[i] = key;
      // A position is sent only when the cell does not follow the last one written.
      if (curR != r || curC != c) {
        std::snprintf(buf, sizeof buf, "\033[%d;%dH", r + 1, c + 1);
        out += buf;
      }
      // Colour sequences go out only when either colour changes.
      if (fg != lastFg || bg != lastBg) {
        if (gfxMode_ == 1)
          std::snprintf(buf, sizeof buf, "\033[38;2;%d;%d;%d;48;2;%d;%d;%dm", int(fg >> 16), int((fg >> 8) & 255),
                        int(fg & 255), int(bg >> 16), int((bg >> 8) & 255), int(bg & 255));
        else
          std::snprintf(buf, sizeof buf, "\033[38;5;%d;48;5;%dm", Xterm256(pal[top[i]]), Xterm256(pal[bot[i]]));
        out += buf;
        lastFg = fg;
        lastBg = bg;
      }
      // The upper half block: foreground on top, background below.
      out += "\u2580";
      curR = r;
      curC = c + 1 < cols ? c + 1 : -1;  // the last column leaves the cursor undefined
    }
  }
  out += "\033[0m";
  // Curses and stdio output go out first, so the raw sequences are not mixed into them.
  refresh();
  std::fflush(stdout);
  const char* p = out.data();
  std::size_t left = out.size();
  // Writes until all is out, repeating after EINTR; any other failure gives up the rest.
  while (left > 0) {
    ssize_t n = write(STDOUT_FILENO, p, left);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      break;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

// The fallback for terminals without direct colour: each half takes the nearest of the sixteen
// text colours, and the cache key fg << 4 | bg stays below 256.
void TerminalBackend::DrawHalfBlocksCurses(const std::vector<std::uint8_t>& top, const std::vector<std::uint8_t>& bot) {
  const auto& pal = GraphPalette();
  int cols = gfxCols_, rows = gfxRows_;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      std::size_t i = static_cast<std::size_t>(r * cols + c);
      int fg = NearestTextColour(pal[top[i]]), bg = NearestTextColour(pal[bot[i]]);
      std::uint64_t key = static_cast<std::uint64_t>(fg << 4 | bg);
      if (gfxCells_[i] == key) continue;
      gfxCells_[i] = key;
      attr_t attrs = A_NORMAL;
      short pair = 0;
      wchar_t wc[2] = {L'\u2580', 0};
      if (colour_) {
        // The pair table holds eight background colours: the lower half
        // shows the dark form of a bright colour.
        int p = 1 + (bg & 7) * 16 + (bright_ ? fg : (fg & 7));
        if (p < COLOR_PAIRS) pair = static_cast<short>(p);
        if (!bright_ && (fg & 8)) attrs |= A_BOLD;
      } else {
        // Two colours: lit pixels as a full, half or no block.
        bool t = fg != 0, b = bg != 0;
        // Index 0 counts as unlit: both halves lit give a full block, one the matching half, none
        // a blank.
        wc[0] = t && b ? L'\u2588' : t ? L'\u2580' : b ? L'\u2584' : L' ';
      }
      cchar_t cc;
      setcchar(&cc, wc, attrs, pair, nullptr);
      mvadd_wch(r, c, &cc);
    }
  }
  refresh();
}

std::string StartTerminalBackend(bool withMouse) {
  // A function-local static: only the first call's withMouse reaches the constructor.
  static TerminalBackend backend(withMouse);
  std::string err = backend.Start();
  if (!err.empty()) return err;
  g_terminal = &backend;
  // The text screen's virtual size; the graphics view changes it later.
  MouseDrvSetVirtualScreen(640, 200);
  MouseDrvInstall(withMouse);
  if (backend.HasColour()) SetOfferedGraph(kVga, kVgaHi);
  else SetOfferedGraph(kHercMono, kHercMonoHi);
  SetBackend(&backend);
  // Shutdown runs on a normal exit; the signal handlers cover the rest.
  std::atexit([] { if (g_terminal) g_terminal->Shutdown(); });
  return "";
}

}  // namespace zov
