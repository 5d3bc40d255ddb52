#include "platform/machine/console.h"

#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <vector>

#include "platform/machine/backend.h"
#include "platform/graphics/graphics.h"
#include "platform/machine/mouse_driver.h"
#include "platform/machine/test_hooks.h"

namespace zov {
namespace {

std::array<std::uint8_t, kScreenBytes> g_screen{};
struct TextState {
  int winX1 = 1, winY1 = 1, winX2 = kScreenCols, winY2 = kScreenRows;
  int curX = 1, curY = 1;  // absolute
  std::uint8_t attr = 0x07;
  std::uint16_t cursorShape = 0x0607;
} g_text;
std::uint8_t g_videoMode = 3;
std::deque<std::uint8_t> g_keys;
std::function<void()> g_breakHook;
bool g_pendingBreak = false;
std::vector<std::function<void()>> g_exitHandlers;
std::uint64_t g_lastPresent = 0;

class NullBackend final : public Backend {
 public:
  void PollInput(int) override {}
  void Present() override {}
  void Tone(int) override {}
  void Bell() override {}
  std::uint64_t NowMs() override { return now_; }
  void Sleep(int ms) override { now_ += static_cast<std::uint64_t>(ms < 0 ? 0 : ms); }
  bool HasMouse() const override { return false; }
  bool HasColour() const override { return true; }
  void Shutdown() override {}
  bool IsHeadless() const override { return true; }

 private:
  std::uint64_t now_ = 0;
};

NullBackend g_nullBackend;
Backend* g_backend = &g_nullBackend;

std::uint8_t* Cell(int x, int y) { return &g_screen[static_cast<std::size_t>((y - 1) * 160 + (x - 1) * 2)]; }

void FillRow(int y, int x1, int x2) {
  for (int x = x1; x <= x2; ++x) {
    Cell(x, y)[0] = ' ';
    Cell(x, y)[1] = g_text.attr;
  }
}

void CopyRow(int from, int to) {
  int w = (g_text.winX2 - g_text.winX1 + 1) * 2;
  std::copy_n(Cell(g_text.winX1, from), w, Cell(g_text.winX1, to));
}

void ScrollUp(int top) {
  for (int y = top; y < g_text.winY2; ++y) CopyRow(y + 1, y);
  FillRow(g_text.winY2, g_text.winX1, g_text.winX2);
}

void ScrollDown(int top) {
  for (int y = g_text.winY2; y > top; --y) CopyRow(y - 1, y);
  FillRow(top, g_text.winX1, g_text.winX2);
}

void LineFeed() {
  if (g_text.curY < g_text.winY2) ++g_text.curY;
  else ScrollUp(g_text.winY1);
}

void CheckPendingBreak() {
  if (!g_pendingBreak) return;
  g_pendingBreak = false;
  NoSound();
  HaltWithMessage(1, "Break");
}

}  // namespace

Backend& ActiveBackend() { return *g_backend; }
void SetBackend(Backend* backend) {
  g_backend = backend ? backend : &g_nullBackend;
  RequestRedraw();
}

std::uint8_t* ScreenMemory() { return g_screen.data(); }

void ResetTextScreen() {
  g_text = TextState{};
  for (int i = 0; i < kScreenBytes; i += 2) {
    g_screen[static_cast<std::size_t>(i)] = ' ';
    g_screen[static_cast<std::size_t>(i) + 1] = 0x07;
  }
  g_keys.clear();
  g_pendingBreak = false;
  g_breakHook = nullptr;
  g_exitHandlers.clear();
  g_videoMode = 3;
}

void Window(int x1, int y1, int x2, int y2) {
  if (x1 < 1 || y1 < 1 || x2 > kScreenCols || y2 > kScreenRows || x1 > x2 || y1 > y2) return;
  g_text.winX1 = x1;
  g_text.winY1 = y1;
  g_text.winX2 = x2;
  g_text.winY2 = y2;
  g_text.curX = x1;
  g_text.curY = y1;
}

void GetWindow(int& x1, int& y1, int& x2, int& y2) {
  x1 = g_text.winX1;
  y1 = g_text.winY1;
  x2 = g_text.winX2;
  y2 = g_text.winY2;
}

void GotoXY(int x, int y) {
  int ax = g_text.winX1 + x - 1, ay = g_text.winY1 + y - 1;
  if (x < 1 || y < 1 || ax > g_text.winX2 || ay > g_text.winY2) return;
  g_text.curX = ax;
  g_text.curY = ay;
}

int WhereX() { return g_text.curX - g_text.winX1 + 1; }
int WhereY() { return g_text.curY - g_text.winY1 + 1; }
int CursorScreenX() { return g_text.curX; }
int CursorScreenY() { return g_text.curY; }

void TextColor(int colour) {
  g_text.attr = static_cast<std::uint8_t>((g_text.attr & 0x70) | (colour & 0x8F));
}
void TextBackground(int colour) {
  g_text.attr = static_cast<std::uint8_t>((g_text.attr & 0x8F) | ((colour & 0x07) << 4));
}
std::uint8_t TextAttr() { return g_text.attr; }
void SetTextAttr(std::uint8_t attr) { g_text.attr = attr; }

void ClrScr() {
  for (int y = g_text.winY1; y <= g_text.winY2; ++y) FillRow(y, g_text.winX1, g_text.winX2);
  g_text.curX = g_text.winX1;
  g_text.curY = g_text.winY1;
  MaybePresent();
}

void ClrEol() { FillRow(g_text.curY, g_text.curX, g_text.winX2); }
void InsLine() { ScrollDown(g_text.curY); }
void DelLine() { ScrollUp(g_text.curY); }

void WriteChar(char ch) {
  auto c = static_cast<std::uint8_t>(ch);
  switch (c) {
    case '\a': ActiveBackend().Bell(); return;
    case '\b': if (g_text.curX > g_text.winX1) --g_text.curX; return;
    case '\n': LineFeed(); return;
    case '\r': g_text.curX = g_text.winX1; return;
    default: break;
  }
  std::uint8_t* cell = Cell(g_text.curX, g_text.curY);
  cell[0] = c;
  cell[1] = g_text.attr;
  if (++g_text.curX > g_text.winX2) {
    g_text.curX = g_text.winX1;
    LineFeed();
  }
}

void Write(std::string_view s) {
  for (char c : s) WriteChar(c);
  MaybePresent();
}

void WriteAt(int x, int y, std::string_view s) {
  GotoXY(x, y);
  Write(s);
}

void SetCursorScanLines(std::uint16_t shape) { g_text.cursorShape = shape; }
std::uint16_t CursorScanLines() { return g_text.cursorShape; }
std::uint8_t& BiosVideoMode() { return g_videoMode; }

namespace {

// ---- What the screen shows, and when it was last brought up to date.

// Everything in the platform core that decides the picture.
struct Picture {
  std::array<std::uint8_t, kScreenBytes> screen{};
  int curX = 0, curY = 0, mouseX = -1, mouseY = -1;
  std::uint16_t cursorShape = 0;
  bool pointer = false;
  std::uint64_t graphFrame = 0;
  bool operator==(const Picture&) const = default;
};

void TakePicture(Picture& p) {
  p.screen = g_screen;
  p.curX = g_text.curX;
  p.curY = g_text.curY;
  p.cursorShape = g_text.cursorShape;
  p.pointer = MouseDrvPointerVisible();
  MouseDrvPosition(p.mouseX, p.mouseY);
  // The frame counter also moves when graphics mode ends, so a text screen
  // identical to the one before a chart is still drawn again at once.
  p.graphFrame = GraphFrameCounter();
}

bool SamePicture(const Picture& p) {
  int mx, my;
  MouseDrvPosition(mx, my);
  return p.graphFrame == GraphFrameCounter() && p.curX == g_text.curX && p.curY == g_text.curY &&
         p.cursorShape == g_text.cursorShape && p.pointer == MouseDrvPointerVisible() && p.mouseX == mx &&
         p.mouseY == my && p.screen == g_screen;
}

constexpr std::uint64_t kNever = ~0ULL;
// About 30 frames a second while the program works.
constexpr std::uint64_t kFrameMs = 33;

struct Presenter {
  Picture shown;
  bool valid = false;
  std::uint64_t redrawAt = kNever;  // a blink phase changes the picture then
} g_presenter;

// Draws when the picture changed or a blink phase is due; never redraws an
// unchanged screen.
void PresentIfChanged(std::uint64_t now) {
  if (g_presenter.valid && now < g_presenter.redrawAt && SamePicture(g_presenter.shown)) return;
  TakePicture(g_presenter.shown);
  g_presenter.valid = true;
  g_lastPresent = now;
  Backend& b = ActiveBackend();
  b.Present();
  int due = b.RedrawDueMs();
  g_presenter.redrawAt = due < 0 ? kNever : now + static_cast<std::uint64_t>(due > 0 ? due : 1);
}

// ---- Waiting for input.
//
// The program's loops poll the keyboard both while they wait and while
// they work (to let Esc stop them). A poll blocks on the input source when
// the program plainly waits: nothing on the screen changed since the last
// poll and the program did next to nothing in between. A working loop
// changes the screen or spends time between its polls, and is never
// slowed down; it presents at most about 30 frames a second.
// The clock of the detection below (nullptr: the steady clock); tests set one.
std::chrono::steady_clock::time_point (*g_workClock)() = nullptr;

struct IdleDetector {
  using Clock = std::chrono::steady_clock;
  static Clock::time_point Now() { return g_workClock ? g_workClock() : Clock::now(); }
  Clock::time_point lastPollEnd{};
  std::uint64_t quietSinceMs = 0;  // the back end's clock
  Clock::duration ownTime{};  // spent in the platform between two polls
  std::array<std::uint8_t, kScreenBytes> screen{};
  std::uint64_t graphFrame = 0;
  bool quiet = false;

  // True when the program waits: the screen is as it was at the last poll,
  // and the time since then went into the platform, not the program.
  bool Waiting(Clock::time_point now) {
    std::uint64_t frame = GraphFrameCounter();
    bool changed = frame != graphFrame || screen != g_screen;
    if (changed) {
      screen = g_screen;
      graphFrame = frame;
    }
    auto work = now - lastPollEnd - ownTime;
    ownTime = {};
    if (changed || work > std::chrono::microseconds(50)) {
      quiet = false;
      return false;
    }
    if (!quiet) quietSinceMs = ActiveBackend().NowMs();
    quiet = true;
    return true;
  }
  // Short waits right after activity, so that a loop taken for a waiting
  // one by mistake loses little; the full wait once it has been quiet.
  int MaxWaitMs() const { return ActiveBackend().NowMs() - quietSinceMs < 1000 ? 25 : 1000; }
  void PollDone() { lastPollEnd = Now(); }
} g_idle;

// How long a waiting poll may block: until the next blink phase, at most
// maxMs.
int WaitBudgetMs(int maxMs) {
  std::uint64_t now = ActiveBackend().NowMs();
  if (g_presenter.redrawAt == kNever) return maxMs;
  if (g_presenter.redrawAt <= now) return 1;
  std::uint64_t left = g_presenter.redrawAt - now;
  return left < static_cast<std::uint64_t>(maxMs) ? static_cast<int>(left) : maxMs;
}

}  // namespace

bool KeyPressed() {
  CheckPendingBreak();
  if (!g_keys.empty()) return true;
  auto start = IdleDetector::Now();
  int waitMs = 0;
  if (g_idle.Waiting(start)) {
    // About to block: the screen is brought fully up to date first.
    PresentIfChanged(ActiveBackend().NowMs());
    waitMs = WaitBudgetMs(g_idle.MaxWaitMs());
  } else {
    MaybePresent();
  }
  ActiveBackend().PollInput(waitMs);
  g_idle.PollDone();
  CheckPendingBreak();
  return !g_keys.empty();
}

char ReadKey() {
  while (g_keys.empty()) {
    CheckPendingBreak();
    PresentIfChanged(ActiveBackend().NowMs());
    ActiveBackend().PollInput(WaitBudgetMs(1000));
    g_idle.PollDone();
  }
  CheckPendingBreak();
  std::uint8_t b = g_keys.front();
  g_keys.pop_front();
  return static_cast<char>(b);
}

void RequestRedraw() {
  g_presenter = Presenter{};
  g_lastPresent = 0;
}

void PollPendingInput() {
  auto start = IdleDetector::Now();
  ActiveBackend().PollPending();
  g_idle.ownTime += IdleDetector::Now() - start;
}

void SetWorkClockForTests(std::chrono::steady_clock::time_point (*clock)()) { g_workClock = clock; }

void PushKeyByte(std::uint8_t b) { g_keys.push_back(b); }
void PushExtendedKey(std::uint8_t s) {
  g_keys.push_back(0);
  g_keys.push_back(s);
}
void ClearKeyBuffer() { g_keys.clear(); }

void DiscardTypeAhead() {
  PollPendingInput();
  g_keys.clear();
}

int ReadKeyCode() {
  const char c = ReadKey();
  if (c != 0) return static_cast<unsigned char>(c);
  return key::Extended(static_cast<std::uint8_t>(ReadKey()));
}

void Delay(int ms) {
  // A visible pause shows the screen; a short one (a click) only when a
  // frame is due.
  if (ms >= static_cast<int>(kFrameMs)) PresentIfChanged(ActiveBackend().NowMs());
  else MaybePresent();
  ActiveBackend().Sleep(ms);
}
void Sound(int hz) { ActiveBackend().Tone(hz); }
void NoSound() { ActiveBackend().Tone(0); }
std::uint64_t MillisecondsNow() { return ActiveBackend().NowMs(); }

void SetBreakHook(std::function<void()> hook) { g_breakHook = std::move(hook); }

void SignalBreak() {
  if (g_breakHook) {
    // The hook gives way to the default handling once it has run.
    auto hook = std::move(g_breakHook);
    g_breakHook = nullptr;
    hook();
  }
  g_pendingBreak = true;
}

long long FreeMemoryBytes() {
  std::ifstream in("/proc/meminfo");
  std::string key;
  long long value = 0;
  std::string unit;
  while (in >> key >> value >> unit) {
    if (key == "MemAvailable:") {
      long long bytes = value * 1024;
      // The about box and the memory checks show at most nine digits.
      return bytes > 999999999LL ? 999999999LL : bytes;
    }
  }
  return 999999999LL;
}

void AddExitHandler(std::function<void()> handler) { g_exitHandlers.push_back(std::move(handler)); }

void Halt(int code) { HaltWithMessage(code, nullptr); }

void HaltWithMessage(int code, const char* line) {
  auto handlers = std::move(g_exitHandlers);
  g_exitHandlers.clear();
  for (auto it = handlers.rbegin(); it != handlers.rend(); ++it) (*it)();
  if (ActiveBackend().IsHeadless()) throw ProgramHalt{code};
  ActiveBackend().Shutdown();
  if (line) std::printf("%s\n", line);
  std::fflush(stdout);
  std::exit(code);
}

void MaybePresent() {
  std::uint64_t now = ActiveBackend().NowMs();
  if (now - g_lastPresent >= kFrameMs || now < g_lastPresent) PresentIfChanged(now);
}

void PresentNow() { PresentIfChanged(ActiveBackend().NowMs()); }

}  // namespace zov
