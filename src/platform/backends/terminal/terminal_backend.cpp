#include "platform/backends/terminal/terminal_backend.h"

#ifndef _XOPEN_SOURCE_EXTENDED
#define _XOPEN_SOURCE_EXTENDED 1
#endif
#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <strings.h>
#include <sys/ioctl.h>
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
#include <map>
#include <memory>
#include <span>

#include "platform/machine/backend.h"
#include "platform/machine/console.h"
#include "base/cp437.h"
#include "platform/graphics/graphics.h"
#include "platform/machine/mouse_driver.h"
#include "platform/files/settings.h"
#include "platform/backends/terminal/terminal_art.h"
#include "platform/backends/terminal/terminal_braille.h"
#include "platform/backends/terminal/terminal_entry.h"
#include "platform/backends/terminal/terminal_image.h"
#include "platform/backends/terminal/terminal_keys.h"
#include "platform/backends/terminal/terminal_plain.h"
#include "platform/graphics/vector_picture.h"

namespace zov {
namespace {

// Splits a UTF-8 text at blanks into lines of at most width characters
// (a longer word is cut).
std::vector<std::string> WrapWords(const std::string& text, int width) {
  std::vector<std::string> lines;
  std::string line, word;
  int lineLen = 0, wordLen = 0;
  auto flushWord = [&] {
    if (wordLen == 0) return;
    if (lineLen > 0 && lineLen + 1 + wordLen > width) {
      lines.push_back(line);
      line.clear();
      lineLen = 0;
    }
    if (lineLen > 0) {
      line += ' ';
      ++lineLen;
    }
    line += word;
    lineLen += wordLen;
    word.clear();
    wordLen = 0;
  };
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == ' ') {
      flushWord();
      continue;
    }
    const bool start = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
    if (start && wordLen == width) {  // a word longer than the line
      flushWord();
    }
    word += text[i];
    if (start) ++wordLen;
  }
  if (lineLen > 0) lines.push_back(line);
  return lines;
}

termios g_savedTermios;
bool g_haveSavedTermios = false;
volatile sig_atomic_t g_terminalActive = 0;

// Puts the terminal back with async-signal-safe calls only.
void EmergencyRestore() {
  if (!g_terminalActive) return;
  g_terminalActive = 0;
  static const char kReset[] =
      "\033[?1000l\033[?1002l\033[?1003l\033[?1006l\033[?1036r\033[0m\033[?25h\033[?1049l\r\n";
  ssize_t ignored = write(STDOUT_FILENO, kReset, sizeof(kReset) - 1);
  (void)ignored;
  if (g_haveSavedTermios) tcsetattr(STDIN_FILENO, TCSANOW, &g_savedTermios);
}

void OnFatalSignal(int sig) {
  EmergencyRestore();
  signal(sig, SIG_DFL);
  raise(sig);
}

void OnTerminate(int) {
  EmergencyRestore();
  _exit(1);
}

// PC colour numbers put blue in bit 0, curses puts red there.
int CursesColour(int pc) {
  int base = ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2);
  return base;
}

class TerminalBackend final : public Backend {
 public:
  explicit TerminalBackend(bool withMouse) : mouseWanted_(withMouse) {}

  std::string Start() {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
      return "zov: kein Terminal gefunden. ZOV läuft in einem Terminal (oder mit --window in einem Fenster).";
    std::setlocale(LC_ALL, "");
    const char* codeset = nl_langinfo(CODESET);
    utf8_ = codeset && (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "utf8") == 0);
    if (tcgetattr(STDIN_FILENO, &g_savedTermios) == 0) g_haveSavedTermios = true;
    if (!OpenTerminal()) return "zov: das Terminal lässt sich nicht einrichten (TERM?).";
    g_terminalActive = 1;
    raw();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    meta(stdscr, TRUE);
    set_escdelay(25);
    // xterm's Alt as Esc and the key ("meta sends escape"), as it was
    // before once the program ends: saved here, restored at every exit.
    std::fputs("\033[?1036s\033[?1036h", stdout);
    std::fflush(stdout);
    curs_set(0);
    colour_ = has_colors();
    if (colour_) {
      start_color();
      bright_ = COLORS >= 16;
      for (int bg = 0; bg < 8; ++bg)
        for (int fg = 0; fg < (bright_ ? 16 : 8); ++fg) {
          int pair = PairIndex(fg, bg);
          if (pair >= COLOR_PAIRS) continue;
          int cfg = CursesColour(fg) + ((bright_ && (fg & 8)) ? 8 : 0);
          init_pair(static_cast<short>(pair), static_cast<short>(cfg), static_cast<short>(CursesColour(bg)));
        }
    }
    if (mouseWanted_) {
      mousemask(BUTTON1_PRESSED | BUTTON1_RELEASED | BUTTON3_PRESSED | BUTTON3_RELEASED |
                    REPORT_MOUSE_POSITION,
                nullptr);
      mouseinterval(0);
      // Motion while a button is held, so drags reach the driver.
      std::fputs("\033[?1002h", stdout);
      std::fflush(stdout);
    }
    signal(SIGSEGV, OnFatalSignal);
    signal(SIGABRT, OnFatalSignal);
    signal(SIGBUS, OnFatalSignal);
    signal(SIGFPE, OnFatalSignal);
    signal(SIGTERM, OnTerminate);
    signal(SIGHUP, OnTerminate);
    signal(SIGINT, OnTerminate);
    shown_.fill(0xFFFF);
    // Ask the terminal about pictures now, before the user types.
    ChoosePictureMode();
    return "";
  }

  void PollInput(int waitMs) override {
    wtimeout(stdscr, waitMs);
    TerminalRead reads[2];
    for (int guard = 0; guard < 64 && Read(reads[0]); ++guard) {
      wtimeout(stdscr, 0);
      std::size_t count = 1;
      // Esc takes the character that follows it at once.
      if (TerminalReadIsEsc(reads[0]) && !TooSmall() && Read(reads[1])) count = 2;
      events_.clear();
      DecodeTerminalKey(std::span<const TerminalRead>(reads, count), TooSmall(), events_);
      for (const TerminalKeyEvent& e : events_) Apply(e);
    }
  }

  void Present() override {
    if (GraphActive() && !TooSmall()) {
      PresentGraphicsInTerminal();
      return;
    }
    if (graphicsShown_) LeaveGraphicsView();
    if (TooSmall()) {
      if (!tooSmallShown_) {
        erase();
        // Word-wrapped, and never up to the last column, where the
        // terminal would wrap the last character to the next line.
        const std::vector<std::string> lines =
            WrapWords("Bitte das Terminal auf mindestens 80 x 25 Zeichen vergrößern.", std::max(1, COLS - 1));
        int row = std::max(0, (LINES - static_cast<int>(lines.size())) / 2);
        for (const std::string& line : lines) {
          if (row >= LINES) break;
          mvaddstr(row++, 0, line.c_str());
        }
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
    if (!utf8_) {
      // The locale carries no more than ASCII: letters spelt out, frames
      // from the terminal's line-drawing set.
      for (int y = 0; y < kScreenRows; ++y) PlainTextRow(mem + y * 160, kScreenCols, plain_.data() + y * 160);
      mem = plain_.data();
    }
    int mx = -1, my = -1;
    bool pointer = MouseDrvPointerVisible();
    if (pointer) {
      int px, py;
      MouseDrvPosition(px, py);
      mx = px / 8;
      my = py / 8;
    }
    bool blinkOn = (NowMs() / 500) % 2 == 0;
    bool changed = false;
    for (int y = 0; y < kScreenRows; ++y) {
      for (int x = 0; x < kScreenCols; ++x) {
        std::uint8_t c = mem[y * 160 + x * 2];
        std::uint8_t a = mem[y * 160 + x * 2 + 1];
        if (x == mx && y == my) a = static_cast<std::uint8_t>(a ^ 0x77);  // the text pointer inverts its cell
        std::uint16_t key = static_cast<std::uint16_t>((a << 8) | c);
        if ((a & 0x80) && !blinkOn) key ^= 0x8000 ^ 0x4000;  // blinking cells redraw with the phase
        std::size_t idx = static_cast<std::size_t>(y * kScreenCols + x);
        if (shown_[idx] == key) continue;
        shown_[idx] = key;
        DrawCell(x + OffsetX(), y + OffsetY(), c, a, (a & 0x80) && !blinkOn);
        changed = true;
      }
    }
    std::uint16_t shape = CursorScanLines();
    int start = shape >> 8, end = shape & 0xFF;
    int want = (start > 15 || start > end) ? 0 : (end - start >= 3 ? 2 : 1);
    if (want != cursor_) {
      curs_set(want);
      cursor_ = want;
      changed = true;
    }
    // The terminal blinks the cursor itself: it moves only when it must.
    int cy = CursorScreenY() - 1, cx = CursorScreenX() - 1;
    if (want && (changed || cy != cursorY_ || cx != cursorX_)) {
      move(cy + OffsetY(), cx + OffsetX());
      cursorY_ = cy;
      cursorX_ = cx;
      changed = true;
    }
    if (changed) refresh();
  }

  int RedrawDueMs() override {
    if (GraphActive() || !HasBlinkingCells()) return -1;
    return static_cast<int>(500 - NowMs() % 500);
  }

  void Tone(int) override {}  // click tones stay silent in a terminal
  void Bell() override { beep(); }
  std::uint64_t NowMs() override {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000 + static_cast<std::uint64_t>(ts.tv_nsec / 1000000);
  }
  void Sleep(int ms) override {
    if (ms <= 0) return;
    timespec ts{ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&ts, nullptr);
  }
  bool HasMouse() const override { return mouseWanted_; }
  bool HasColour() const override { return colour_; }
  void Shutdown() override {
    if (!g_terminalActive) return;
    std::fputs("\033[?1002l\033[?1036r", stdout);
    std::fflush(stdout);
    endwin();
    g_terminalActive = 0;
    if (g_haveSavedTermios) tcsetattr(STDIN_FILENO, TCSANOW, &g_savedTermios);
  }

 private:
  void DrawCell(int x, int y, std::uint8_t c, std::uint8_t a, bool blankForBlink) {
    wchar_t wc[2] = {static_cast<wchar_t>(kCp437ToUnicode[c]), 0};
    if (c == 0 || blankForBlink) wc[0] = L' ';
    int fg = a & 0x0F, bg = (a >> 4) & 0x07;
    attr_t attrs = A_NORMAL;
    short pair = 0;
    if (colour_) {
      int p = PairIndex(fg, bg);
      if (p < COLOR_PAIRS) pair = static_cast<short>(p);
      if (!bright_ && (fg & 8)) attrs |= A_BOLD;
    } else {
      // Monochrome: light background shows reversed, bright text bold.
      if (bg >= 4 || bg == 7) attrs |= A_REVERSE;
      if (fg & 8) attrs |= A_BOLD;
    }
    if (!utf8_ && (c < 32 || c >= 127) && c != 0 && !blankForBlink) {
      const char letter = LineDrawingLetter(c);
      const chtype glyph = letter ? NCURSES_ACS(letter) : static_cast<chtype>('?');
      mvaddch(y, x, glyph | attrs | static_cast<chtype>(COLOR_PAIR(pair)));
      return;
    }
    cchar_t cc;
    setcchar(&cc, wc, attrs, pair, nullptr);
    mvadd_wch(y, x, &cc);
  }

  // The terminal by its TERM; a TERM this machine has no description of
  // (kitty's xterm-kitty over SSH) gets the closest common one, said once
  // on standard error before the screen is taken.
  static bool OpenTerminal() {
    const char* term = std::getenv("TERM");
    const std::string entry = UsableTerminalEntry(term);
    if (entry.empty()) return false;
    if (!term || entry != term) {
      std::fprintf(stderr, "zov: TERM=%s ist hier unbekannt, ZOV nimmt %s.\n", term ? term : "", entry.c_str());
      std::fflush(stderr);
    }
    return newterm(entry.c_str(), stdout, stdin) != nullptr;
  }

  static bool HasBlinkingCells() {
    const std::uint8_t* mem = ScreenMemory();
    for (int i = 1; i < kScreenBytes; i += 2)
      if (mem[i] & 0x80) return true;
    return false;
  }

  // One cell of the character art: a half block or a text character.
  struct ArtCell {
    char32_t ch = 0;
    std::uint32_t fg = 0, bg = 0;  // 0xRRGGBB
    std::uint8_t fgIndex = 0, bgIndex = 0;
    bool operator==(const ArtCell& o) const { return ch == o.ch && fg == o.fg && bg == o.bg; }
  };

  void PresentGraphicsInTerminal();
  TermImageLayout PictureLayout(int cols, int rows, int w, int h) const;
  void PresentPicture(int cols, int rows, int w, int h, const TermImageLayout& l);
  void ChoosePictureMode();
  void LeaveGraphicsView();
  void ComposeArt(int cols, int rows, std::vector<ArtCell>& cells);
  void ComposeBrailleArt(int cols, int rows, std::vector<ArtCell>& cells);
  void DrawArtCurses(const std::vector<ArtCell>& cells);
  // For a locale without the art's characters: ASCII in every cell; a
  // half block shows its upper colour over the whole cell.
  static void PlainArt(std::vector<ArtCell>& cells) {
    for (ArtCell& cell : cells) {
      if (cell.ch == 0x2580) {
        cell = ArtCell{U' ', cell.fg, cell.fg, cell.fgIndex, cell.fgIndex};
        continue;
      }
      cell.ch = static_cast<unsigned char>(PlainArtChar(cell.ch));
    }
  }
  // Calls draw(row, column, cell) for each cell that differs from what the
  // terminal shows, in screen order, and takes it as shown.
  template <class Draw>
  void ForChangedArtCells(const std::vector<ArtCell>& cells, Draw&& draw) {
    for (int r = 0; r < gfxRows_; ++r)
      for (int c = 0; c < gfxCols_; ++c) {
        const std::size_t i = static_cast<std::size_t>(r * gfxCols_ + c);
        if (gfxCells_[i] == cells[i]) continue;
        gfxCells_[i] = cells[i];
        draw(r, c, cells[i]);
      }
  }
  static void WriteOut(const std::string& out);

  // The colour pair of a text colour on a background colour: sixteen text
  // colours where the terminal has them, else eight (bright ones bold), so
  // that the 64 pairs of an eight-colour terminal hold every combination.
  int PairIndex(int fg, int bg) const { return bright_ ? 1 + bg * 16 + fg : 1 + bg * 8 + (fg & 7); }

  // The text screen does not fit, or a chart could not show its texts
  // whole: the program shows the request to enlarge the terminal instead,
  // and takes no input meant for the hidden screen.
  static bool TooSmall() { return LINES < kScreenRows || COLS < kScreenCols; }
  // The text screen sits in the middle of a larger terminal.
  static int OffsetX() { return std::max(0, (COLS - kScreenCols) / 2); }
  static int OffsetY() { return std::max(0, (LINES - kScreenRows) / 2); }

  static bool Read(TerminalRead& read) {
    wint_t ch;
    const int rc = wget_wch(stdscr, &ch);
    if (rc == ERR) return false;
    read.keyCode = rc == KEY_CODE_YES;
    read.value = static_cast<std::uint32_t>(ch);
    read.name = read.keyCode ? keyname(static_cast<int>(ch)) : nullptr;
    return true;
  }

  void Apply(const TerminalKeyEvent& e) {
    using Kind = TerminalKeyEvent::Kind;
    switch (e.kind) {
      case Kind::Byte: PushKeyByte(e.value); return;
      case Kind::Extended: PushExtendedKey(e.value); return;
      case Kind::Break: SignalBreak(); return;
      case Kind::Mouse: HandleMouse(); return;
      case Kind::DropMouse: {
        MEVENT ev;
        while (getmouse(&ev) == OK) {
        }
        return;
      }
      case Kind::Resize:
        shown_.fill(0xFFFF);
        tooSmallShown_ = false;
        if (!graphicsShown_) erase();  // the text screen moves to the new middle
        clearok(stdscr, TRUE);
        RequestRedraw();
        return;
    }
  }

  void HandleMouse() {
    MEVENT ev;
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
  bool utf8_ = true;  // the locale carries the code page's characters
  std::array<std::uint8_t, kScreenBytes> plain_{};
  bool colour_ = false;
  bool bright_ = false;
  bool tooSmallShown_ = false;
  int cursor_ = -1;
  int cursorX_ = -1, cursorY_ = -1;
  int buttons_ = 0;
  std::vector<TerminalKeyEvent> events_;
  std::array<std::uint16_t, kScreenCols * kScreenRows> shown_{};
  // Graphics view geometry in the terminal (cells per graphics pixel).
  int gfxCols_ = 0, gfxRows_ = 0;
  bool graphicsShown_ = false;
  int gfxMode_ = 0;  // 0 not chosen, 1 true colour, 2 256 colours, 3 curses colours
  std::uint64_t gfxFrame_ = 0;
  std::vector<ArtCell> gfxCells_;  // what each cell shows now
  std::vector<std::uint8_t> art_;
  std::vector<const GraphTextChar*> texts_;
  // The texts and line tints of the graphics screen, kept for the art.
  ArtRecorder artRecord_;
  // Pictures: chosen the first time a chart shows.
  bool pictureChosen_ = false;
  bool picture_ = false;
  bool artInstead_ = false;  // a picture mode, but the terminal's pixels are too few for the chart
  int cellW_ = 0, cellH_ = 0;
  std::unique_ptr<TermImageEncoder> encoder_;
  // Braille art: the drawing as it happens (null with half blocks or pictures).
  std::unique_ptr<DrawingRecorder> drawing_;
  TermImageLayout pictureLayout_;
  friend struct TerminalGraphics;
};

TerminalBackend* g_terminal = nullptr;

}  // namespace

// ---- The graphics screen in the terminal -----------------------------------
//
// Terminals that show pictures (kitty, sixel, iTerm2; asked of the terminal
// when the program starts, or forced by the setting GRAPHICS) get the
// screen as a picture at full resolution. Others get character art drawn
// from the recorded drawing (terminal_braille.h): lines as Braille dots at
// the terminal's own resolution, texts as characters. With GRAPHICS=blocks
// each cell shows two graphics rows sampled from the pixels as an
// upper-half block (upper row in the foreground, lower one in the
// background colour), and every text the chart drew is written as a real
// character at its cell over the art.
// True colour and 256-colour terminals get direct colour sequences written
// past curses; others the nearest of the sixteen text colours through
// curses pairs.

namespace {

int Square(int v) { return v * v; }

int Xterm256(RgbColour c) {
  static const int kSteps[6] = {0, 95, 135, 175, 215, 255};
  auto level = [](int v) { return v < 48 ? 0 : v < 115 ? 1 : (v - 35) / 40; };
  int r = level(c.r), g = level(c.g), b = level(c.b);
  int cubeDist = Square(c.r - kSteps[r]) + Square(c.g - kSteps[g]) + Square(c.b - kSteps[b]);
  int grey = (c.r + c.g + c.b) / 3;
  int gi = grey > 238 ? 23 : std::max(0, (grey - 3) / 10);
  int gv = 8 + 10 * gi;
  int greyDist = Square(c.r - gv) + Square(c.g - gv) + Square(c.b - gv);
  return greyDist < cubeDist ? 232 + gi : 16 + 36 * r + 6 * g + b;
}

int NearestTextColour(RgbColour c) {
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
  return tigetflag(const_cast<char*>("RGB")) > 0;
}

constexpr int kArtColours = 23;  // 16 colours and 7 tints of patterned lines

// The colour index a block of pixels shows: thin lines must survive the
// shrinking, so any drawn pixel wins over the background, the most
// frequent colour among the drawn ones.
int BlockColour(const std::uint8_t* px, int w, int x1, int x2, int y1, int y2) {
  int counts[kArtColours] = {};
  for (int y = y1; y < y2; ++y)
    for (int x = x1; x < x2; ++x) ++counts[px[y * w + x] % kArtColours];
  int best = 0;
  for (int i = 1; i < kArtColours; ++i)
    if (counts[i] > 0 && (best == 0 || counts[i] > counts[best])) best = i;
  return best;
}

// The background under a text in a block: its most frequent colour other
// than the text's own.
int PaperColour(const std::uint8_t* px, int w, int x1, int x2, int y1, int y2, int ink) {
  int counts[kArtColours] = {};
  for (int y = y1; y < y2; ++y)
    for (int x = x1; x < x2; ++x) ++counts[px[y * w + x] % kArtColours];
  counts[ink] = -1;
  int best = ink == 0 ? 1 : 0;
  for (int i = 0; i < kArtColours; ++i)
    if (counts[i] > counts[best]) best = i;
  return counts[best] > 0 ? best : (ink == 0 ? 7 : 0);
}

}  // namespace

void TerminalBackend::MapMouse(int col, int row, int& x, int& y) {
  if (graphicsShown_ && GraphActive()) {
    int w = GraphWidth(), h = GraphHeight();
    int gx, gy;
    if (picture_ && !artInstead_) {
      const TermImageLayout& l = pictureLayout_;
      // The middle of the cell, in picture pixels, then in framebuffer pixels.
      double px = ((col - l.col) * l.cellW + l.cellW / 2.0) / l.scaleX;
      double py = ((row - l.row) * l.cellH + l.cellH / 2.0) / l.scaleY;
      gx = std::clamp(static_cast<int>(px), 0, w - 1);
      gy = std::clamp(static_cast<int>(py), 0, h - 1);
    } else if (gfxCols_ > 0 && gfxRows_ > 0) {
      gx = std::clamp((2 * col + 1) * w / (2 * gfxCols_), 0, w - 1);
      gy = std::clamp((2 * row + 1) * h / (2 * gfxRows_), 0, h - 1);
    } else {
      gx = gy = 0;
    }
    x = gx * MouseDrvVirtualWidth() / w;
    y = gy * MouseDrvVirtualHeight() / h;
    return;
  }
  x = std::clamp(col - OffsetX(), 0, kScreenCols - 1) * 8;
  y = std::clamp(row - OffsetY(), 0, kScreenRows - 1) * 8;
}

void TerminalBackend::WriteOut(const std::string& out) {
  std::fflush(stdout);
  const char* p = out.data();
  std::size_t left = out.size();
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

void TerminalBackend::LeaveGraphicsView() {
  graphicsShown_ = false;
  gfxCols_ = gfxRows_ = 0;
  gfxCells_.clear();
  if (encoder_) encoder_->Reset();
  MouseDrvSetVirtualScreen(640, 200);
  // The terminal no longer shows what curses believes: draw every cell anew.
  shown_.fill(0xFFFF);
  cursor_ = -1;
  tooSmallShown_ = false;
  // The chart went out past curses; clear the terminal the same way, so no
  // block or picture survives outside the 80 x 25 text screen.
  std::string clear = "\033[0m\033[H\033[2J";
  if (picture_ && encoder_ && encoder_->Mode() == TermGraphics::kKitty) clear += "\033_Ga=d,d=a\033\\";
  WriteOut(clear);
  erase();
  clearok(stdscr, TRUE);
}

void TerminalBackend::ChoosePictureMode() {
  pictureChosen_ = true;
  TermGraphics wanted = TermGraphics::kAuto;
  // A setting that is not known leaves the choice to the terminal.
  (void)ParseTermGraphics(SettingValue("GRAPHICS"), wanted);
  const bool inTmux = std::getenv("TMUX") != nullptr;
  TermImageSupport support;
  if (wanted != TermGraphics::kText && wanted != TermGraphics::kBlocks) {
    std::fflush(stdout);
    std::string typed;
    support = QueryTerminalImages(STDIN_FILENO, STDOUT_FILENO, 250, inTmux, &typed);
    // Keys typed while the terminal answered go back to curses, the last
    // first, so that they are read in their order.
    for (auto it = typed.rbegin(); it != typed.rend(); ++it) ungetch(static_cast<unsigned char>(*it));
  }
  cellW_ = support.cellW;
  cellH_ = support.cellH;
  TermGraphics mode = ChooseTermGraphics(wanted, support);
  picture_ = mode != TermGraphics::kText && mode != TermGraphics::kBlocks;
  // Pictures record the drawing as well: a terminal whose pixels cannot
  // hold the chart at its size gets the character art instead.
  if (mode != TermGraphics::kBlocks) drawing_ = std::make_unique<DrawingRecorder>();
  if (picture_) {
    encoder_ = std::make_unique<TermImageEncoder>(mode);
    encoder_->SetTmuxPassthrough(inTmux);
  }
}

void TerminalBackend::PresentGraphicsInTerminal() {
  int cols = COLS, rows = LINES;
  int w = GraphWidth(), h = GraphHeight();
  if (cols < 1 || rows < 1 || w <= 0 || h <= 0) return;
  if (!pictureChosen_) ChoosePictureMode();
  if (!graphicsShown_) {
    graphicsShown_ = true;
    gfxCols_ = gfxRows_ = 0;
    if (cursor_ != 0) {
      curs_set(0);
      cursor_ = 0;
    }
  }
  if (MouseDrvVirtualWidth() != w || MouseDrvVirtualHeight() != h) MouseDrvSetVirtualScreen(w, h);
  if (picture_) {
    const TermImageLayout l = PictureLayout(cols, rows, w, h);
    const bool fits = l.imageW >= w && l.imageH >= h;
    if (fits) {
      if (artInstead_) {  // the art goes, the picture comes
        artInstead_ = false;
        gfxCols_ = gfxRows_ = 0;
      }
      PresentPicture(cols, rows, w, h, l);
      return;
    }
    if (!artInstead_) {  // the picture goes, the art comes
      artInstead_ = true;
      gfxCols_ = gfxRows_ = 0;
      pictureLayout_ = TermImageLayout{};
      encoder_->Reset();
      std::string clear = "\033[0m\033[H\033[2J";
      if (encoder_->Mode() == TermGraphics::kKitty) clear += "\033_Ga=d,d=a\033\\";
      WriteOut(clear);
    }
  }
  if (gfxMode_ == 0) gfxMode_ = !colour_ ? 3 : TerminalHasTrueColour() ? 1 : COLORS >= 256 ? 2 : 3;
  bool resized = cols != gfxCols_ || rows != gfxRows_;
  if (resized) {
    gfxCols_ = cols;
    gfxRows_ = rows;
    erase();
    refresh();
    gfxCells_.assign(static_cast<std::size_t>(cols) * rows, ArtCell{});
  }
  std::uint64_t frame = GraphFrameCounter();
  if (!resized && frame == gfxFrame_) return;
  gfxFrame_ = frame;
  TakeGraphDirty();
  std::vector<ArtCell> cells;
  ComposeArt(cols, rows, cells);
  if (!utf8_) PlainArt(cells);
  if (gfxMode_ == 3) {
    DrawArtCurses(cells);
    return;
  }
  std::string out = "\033[?25l";
  char buf[64];
  std::uint32_t lastFg = ~0U, lastBg = ~0U;
  int curR = -1, curC = -1;
  ForChangedArtCells(cells, [&](int r, int c, const ArtCell& cell) {
    if (curR != r || curC != c) {
      std::snprintf(buf, sizeof buf, "\033[%d;%dH", r + 1, c + 1);
      out += buf;
    }
    std::uint32_t fg = cell.fg, bg = cell.bg;
    if (fg != lastFg || bg != lastBg) {
      RgbColour f{static_cast<std::uint8_t>(fg >> 16), static_cast<std::uint8_t>(fg >> 8), static_cast<std::uint8_t>(fg)};
      RgbColour b{static_cast<std::uint8_t>(bg >> 16), static_cast<std::uint8_t>(bg >> 8), static_cast<std::uint8_t>(bg)};
      if (gfxMode_ == 1)
        std::snprintf(buf, sizeof buf, "\033[38;2;%d;%d;%d;48;2;%d;%d;%dm", f.r, f.g, f.b, b.r, b.g, b.b);
      else
        std::snprintf(buf, sizeof buf, "\033[38;5;%d;48;5;%dm", Xterm256(f), Xterm256(b));
      out += buf;
      lastFg = fg;
      lastBg = bg;
    }
    AppendUtf8(out, cell.ch);
    curR = r;
    curC = c + 1 < cols ? c + 1 : -1;  // the last column leaves the cursor undefined
  });
  out += "\033[0m";
  refresh();
  WriteOut(out);
}

TermImageLayout TerminalBackend::PictureLayout(int cols, int rows, int w, int h) const {
  int cw = cellW_, ch = cellH_;
  winsize ws{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_xpixel > 0 && ws.ws_ypixel > 0 && ws.ws_col > 0 &&
      ws.ws_row > 0) {
    cw = ws.ws_xpixel / ws.ws_col;
    ch = ws.ws_ypixel / ws.ws_row;
  }
  if (cw <= 0 || ch <= 0) {
    cw = 10;  // a common cell when the terminal does not tell
    ch = 20;
  }
  return ComputeTermImageLayout(cols, rows, cw, ch, w, h);
}

void TerminalBackend::PresentPicture(int cols, int rows, int w, int h, const TermImageLayout& l) {
  bool resized = cols != gfxCols_ || rows != gfxRows_ || l.cellW != pictureLayout_.cellW ||
                 l.cellH != pictureLayout_.cellH;
  if (resized) {
    gfxCols_ = cols;
    gfxRows_ = rows;
    erase();
    refresh();
    std::string clear = "\033[0m\033[H\033[2J";
    if (encoder_->Mode() == TermGraphics::kKitty) clear += "\033_Ga=d,d=a\033\\";
    WriteOut(clear);
    encoder_->Reset();
  }
  pictureLayout_ = l;
  std::uint64_t frame = GraphFrameCounter();
  if (!resized && frame == gfxFrame_) return;
  gfxFrame_ = frame;
  TakeGraphDirty();
  std::string out = encoder_->Update(l, GraphPixels(), w, h, GraphPalette());
  if (!out.empty()) WriteOut("\033[?25l" + out);
}

void TerminalBackend::ComposeBrailleArt(int cols, int rows, std::vector<ArtCell>& cells) {
  const auto& pal = GraphPalette();
  auto rgbOf = [&](int idx) {
    const RgbColour k = pal[static_cast<std::size_t>(idx & 15)];
    return (static_cast<std::uint32_t>(k.r) << 16) | (static_cast<std::uint32_t>(k.g) << 8) | k.b;
  };
  const std::vector<BrailleCell> art = RenderBrailleArt(drawing_->Ops(), GraphWidth(), GraphHeight(), cols, rows);
  cells.assign(art.size(), ArtCell{});
  for (std::size_t i = 0; i < art.size(); ++i) {
    const BrailleCell& a = art[i];
    ArtCell& c = cells[i];
    c.ch = a.ch;
    c.bg = rgbOf(a.bg);
    c.bgIndex = a.bg;
    if (a.fg == kArtGridColour) {
      c.fg = 0x5C5C5C;  // dim grey: the grid never looks like a series
      c.fgIndex = 8;
    } else {
      c.fg = rgbOf(a.fg);
      c.fgIndex = a.fg;
    }
  }
}

void TerminalBackend::ComposeArt(int cols, int rows, std::vector<ArtCell>& cells) {
  if (drawing_) {
    ComposeBrailleArt(cols, rows, cells);
    return;
  }
  const int w = GraphWidth(), h = GraphHeight();
  artRecord_.ArtPixels(art_);
  const std::uint8_t* px = art_.data();
  const auto& pal = GraphPalette();
  auto rgbOf = [&](int idx) {
    RgbColour k = idx < 16 ? pal[static_cast<std::size_t>(idx)] : ArtTintColour(idx - 15);
    return (static_cast<std::uint32_t>(k.r) << 16) | (static_cast<std::uint32_t>(k.g) << 8) | k.b;
  };
  cells.assign(static_cast<std::size_t>(cols) * rows, ArtCell{});
  std::vector<std::uint8_t> top(cells.size()), bot(cells.size());
  auto rowSpan = [&](int r, int& y0, int& y2) {
    y0 = r * h / rows;
    y2 = std::max(y0 + 1, (r + 1) * h / rows);
  };
  auto colSpan = [&](int c, int& x1, int& x2) {
    x1 = c * w / cols;
    x2 = std::max(x1 + 1, (c + 1) * w / cols);
  };
  for (int r = 0; r < rows; ++r) {
    int y0 = 2 * r * h / (2 * rows), y1 = (2 * r + 1) * h / (2 * rows), y2 = (2 * r + 2) * h / (2 * rows);
    for (int c = 0; c < cols; ++c) {
      int x1, x2;
      colSpan(c, x1, x2);
      std::size_t i = static_cast<std::size_t>(r * cols + c);
      top[i] = static_cast<std::uint8_t>(BlockColour(px, w, x1, x2, y0, std::max(y0 + 1, y1)));
      bot[i] = static_cast<std::uint8_t>(BlockColour(px, w, x1, x2, std::min(y1, h - 1), std::max(y1 + 1, y2)));
      cells[i] = ArtCell{0x2580, rgbOf(top[i]), rgbOf(bot[i]), static_cast<std::uint8_t>(top[i]),
                         static_cast<std::uint8_t>(bot[i])};
    }
  }
  // The texts over the art, each at the cell of its middle. A text line
  // (the horizontal texts of one height) whose row already holds another
  // line moves to the nearest free row, so that lines closer together than
  // a cell stay readable.
  // Single characters (the crosses and noughts of Point & Figure, marks)
  // stay at their own row under the texts and move no text line.
  artRecord_.VisibleText(texts_);
  auto isMark = [](const GraphTextChar* t) { return t->runChars < 2; };
  std::map<int, int> lineShift;  // middle row in pixels -> rows moved
  {
    std::map<int, std::vector<const GraphTextChar*>> lines;
    for (const GraphTextChar* t : texts_)
      if (!t->vertical && !isMark(t)) lines[t->y].push_back(t);
    std::vector<int> owner(cells.size(), -1);
    for (const auto& [y, chars] : lines) {
      int shift = 0;
      for (int k = 0; k <= 24; ++k) {
        const int t = (k & 1) ? (k + 1) / 2 : -(k / 2);  // 0, 1, -1, 2, -2, ...
        bool free = true;
        for (const GraphTextChar* ch : chars) {
          int r = ch->y * rows / h + t, c = std::clamp(ch->x * cols / w, 0, cols - 1);
          if (r < 0 || r >= rows || (owner[static_cast<std::size_t>(r * cols + c)] >= 0 &&
                                     owner[static_cast<std::size_t>(r * cols + c)] != y)) {
            free = false;
            break;
          }
        }
        if (free) {
          shift = t;
          break;
        }
      }
      lineShift[y] = shift;
      for (const GraphTextChar* ch : chars) {
        int r = std::clamp(ch->y * rows / h + shift, 0, rows - 1), c = std::clamp(ch->x * cols / w, 0, cols - 1);
        owner[static_cast<std::size_t>(r * cols + c)] = y;
      }
    }
  }
  const GraphTextChar* prev = nullptr;
  int prevR = -1, prevC = -1;
  // A single character on the height of a text line (a highlighted hot
  // letter) goes with that line.
  auto alone = [&](const GraphTextChar* t) { return isMark(t) && !lineShift.count(t->y); };
  std::stable_partition(texts_.begin(), texts_.end(), alone);
  for (const GraphTextChar* tp : texts_) {
    const GraphTextChar& t = *tp;
    const int shift = t.vertical || alone(tp) ? 0 : lineShift[t.y];
    int r = std::clamp(t.y * rows / h + shift, 0, rows - 1), c = std::clamp(t.x * cols / w, 0, cols - 1);
    std::size_t i = static_cast<std::size_t>(r * cols + c);
    int x1, x2, y0, y2;
    colSpan(c, x1, x2);
    rowSpan(std::clamp(t.y * rows / h, 0, rows - 1), y0, y2);
    int paper = PaperColour(px, w, x1, x2, y0, y2, t.colourNow);
    char32_t u = kCp437ToUnicode[t.ch];
    cells[i] = ArtCell{u, rgbOf(t.colourNow), rgbOf(paper), t.colourNow, static_cast<std::uint8_t>(paper)};
    // The blanks between the words of one text show as blanks.
    if (prev && prev->run == t.run && !t.vertical && prevR == r && c > prevC + 1 && c - prevC <= 4)
      for (int g = prevC + 1; g < c; ++g) {
        ArtCell& gap = cells[static_cast<std::size_t>(r * cols + g)];
        gap = ArtCell{U' ', rgbOf(paper), rgbOf(paper), static_cast<std::uint8_t>(paper), static_cast<std::uint8_t>(paper)};
      }
    prev = tp;
    prevR = r;
    prevC = c;
  }
}

void TerminalBackend::DrawArtCurses(const std::vector<ArtCell>& cells) {
  const auto& pal = GraphPalette();
  auto textColour = [&](int idx) { return NearestTextColour(idx < 16 ? pal[static_cast<std::size_t>(idx)] : ArtTintColour(idx - 15)); };
  ForChangedArtCells(cells, [&](int r, int c, const ArtCell& cell) {
    int fg = textColour(cell.fgIndex), bg = textColour(cell.bgIndex);
    attr_t attrs = A_NORMAL;
    short pair = 0;
    wchar_t wc[2] = {static_cast<wchar_t>(cell.ch), 0};
    const bool block = cell.ch == 0x2580;
    if (colour_) {
      // The pair table holds eight background colours: the lower half
      // shows the dark form of a bright colour.
      int p = PairIndex(fg, bg & 7);
      if (p < COLOR_PAIRS) pair = static_cast<short>(p);
      if (!bright_ && (fg & 8)) attrs |= A_BOLD;
    } else if (block) {
      // Two colours: lit pixels as a full, half or no block.
      bool t = fg != 0, b = bg != 0;
      wc[0] = t && b ? L'\u2588' : t ? L'\u2580' : b ? L'\u2584' : L' ';
    } else if (bg != 0) {
      attrs |= A_REVERSE;
    }
    cchar_t cc;
    setcchar(&cc, wc, attrs, pair, nullptr);
    mvadd_wch(r, c, &cc);
  });
  refresh();
}

std::string StartTerminalBackend(bool withMouse) {
  static TerminalBackend backend(withMouse);
  std::string err = backend.Start();
  if (!err.empty()) return err;
  g_terminal = &backend;
  MouseDrvSetVirtualScreen(640, 200);
  MouseDrvInstall(withMouse);
  if (backend.HasColour()) SetOfferedGraph(kVga, kVgaHi);
  else SetOfferedGraph(kHercMono, kHercMonoHi);
  SetBackend(&backend);
  std::atexit([] { if (g_terminal) g_terminal->Shutdown(); });
  return "";
}

}  // namespace zov
