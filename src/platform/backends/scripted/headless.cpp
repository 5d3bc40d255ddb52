/*
 * A scripted Backend for tests: the script functions queue events in a deque, and PollInput takes
 * at most one per poll (an extended key's two bytes together), moving a virtual clock instead of
 * waiting. A Pause holds the script still for virtual time counted from the first poll that
 * reaches it; a Call runs its function while the program polls. Once the script is empty,
 * CountIdle watches the screen and throws ScriptExhausted when it stays unchanged for too many
 * polls. B() starts a back end with default options on first use, so script functions work before
 * Start, and Start replaces any back end there is.
 */
#include "platform/backends/scripted/headless.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <memory>

#include "platform/machine/backend.h"
#include "platform/machine/clock.h"
#include "platform/machine/console.h"
#include "base/cp437.h"
#include "platform/machine/mouse_driver.h"

namespace zov::headless {
namespace {

// Polls in a row after the end of the script that wait for input (the
// console saw nothing done since the poll before) with the screen
// unchanged: a program this far into a wait does not go on by itself.
// Polls between steps of work count only against Options::idlePolls.
constexpr int kWaitingPolls = 64;

// Aggregate order matters: PushMouse fills kind, byte, x, y, buttons by position.
struct Event {
  enum Kind { kKey, kMouse, kBreak, kPause, kCall } kind;
  std::uint8_t byte = 0;
  int x = -1, y = -1, buttons = -1;  // -1 keeps the current value
  // Pause(100) reached at virtual time 250 becomes untilMs 350 once started is set.
  std::uint64_t untilMs = 0;         // kPause: its length, then its end in virtual time
  bool started = false;
  std::function<void()> call = nullptr;  // kCall: run when the script reaches it
};

class HeadlessBackend final : public Backend {
 public:
  explicit HeadlessBackend(Options o) : options_(o) {}

  void PollInput(int waitMs) override {
    ++polls_;
    if (!script_.empty() && script_.front().kind == Event::kPause) {
      // Nothing comes in before the pause ends; a wait ends with it.
      Event& pause = script_.front();
      if (!pause.started) {
        pause.started = true;
        pause.untilMs += now_;
      }
      std::uint64_t until = pause.untilMs;
      if (now_ < until) {
        // A zero or negative wait still moves time by 1 ms, so non-blocking polls also end a
        // pause.
        std::uint64_t step = static_cast<std::uint64_t>(waitMs > 0 ? waitMs : 1);
        now_ = std::min(until, now_ + step);
        return;
      }
      script_.pop_front();
    }
    if (script_.empty()) {
      now_ += static_cast<std::uint64_t>(waitMs > 0 ? waitMs : 1);
      CountIdle(waitMs > 0);
      return;
    }
    Event e = script_.front();
    if (e.kind == Event::kCall) {
      script_.pop_front();
      idle_ = 0;
      e.call();
      return;
    }
    if (e.kind == Event::kKey) {
      if (keepScreens_) {
        std::string screen = ScreenUtf8();
        if (screens_.empty() || screens_.back() != screen) screens_.push_back(std::move(screen));
      }
      // Keys enter the buffer one at a time, in script order.
      script_.pop_front();
      idle_ = waiting_ = 0;
      PushKeyByte(e.byte);
      // A zero byte is an extended key: its scan code follows in the same poll, so the program
      // never sees the 0 alone.
      if (e.byte == 0 && !script_.empty() && script_.front().kind == Event::kKey) {
        PushKeyByte(script_.front().byte);
        script_.pop_front();
      }
      return;
    }
    script_.pop_front();
    idle_ = waiting_ = 0;
    if (e.kind == Event::kBreak) {
      SignalBreak();
      return;
    }
    int x, y;
    MouseDrvPosition(x, y);
    // A field of -1 keeps the last scripted buttons or the driver's current position.
    int buttons = e.buttons >= 0 ? e.buttons : buttons_;
    buttons_ = buttons;
    MouseDrvInput(e.x >= 0 ? e.x : x, e.y >= 0 ? e.y : y, buttons);
  }
  // Runs only mouse, break and call events without waiting; keys and pauses are left for
  // PollInput, and an empty script counts a non-waiting idle poll.
  void PollPending() override {
    if (!script_.empty() && script_.front().kind != Event::kKey && script_.front().kind != Event::kPause)
      PollInput(0);
    else if (script_.empty())
      CountIdle(false);
  }
  void Present() override { ++presents_; }
  void Tone(int hz) override {
    if (hz > 0) tones_.push_back({hz, now_});
  }
  void Bell() override { ++bells_; }
  std::uint64_t NowMs() override { return now_; }
  // Only the virtual clock moves; nothing blocks.
  void Sleep(int ms) override { now_ += static_cast<std::uint64_t>(ms > 0 ? ms : 0); }
  bool HasMouse() const override { return options_.mouse; }
  bool HasColour() const override { return options_.colour; }
  void Shutdown() override {}
  bool IsHeadless() const override { return true; }
  bool InputEnded() const override { return script_.empty(); }

  // A program that polls this often in a row while its screen stays the
  // same waits for input the script does not have.
  // A waiting poll is one that may block (the console saw nothing done
  // since the last poll).
  void CountIdle(bool waiting) {
    const std::uint8_t* screen = ScreenMemory();
    // Any change on the screen resets both counters, so a program that still draws is never taken
    // for a waiting one.
    if (std::memcmp(screen, lastScreen_.data(), lastScreen_.size()) != 0) {
      std::memcpy(lastScreen_.data(), screen, lastScreen_.size());
      idle_ = 0;
      waiting_ = 0;
      return;
    }
    // The waiting counter needs consecutive waiting polls: one non-waiting poll sets it back to 0,
    // so kWaitingPolls is passed only on the 65th in a row.
    waiting_ = waiting ? waiting_ + 1 : 0;
    if (++idle_ > options_.idlePolls || waiting_ > kWaitingPolls) Exhausted();
  }

  [[noreturn]] void Exhausted() {
    // Cleared before the throw, so a caller that catches it and goes on polling starts a fresh
    // count.
    idle_ = 0;
    waiting_ = 0;
    throw ScriptExhausted("the program waits for input after the end of the script; screen:\n" + ScreenUtf8());
  }

  Options options_;
  bool keepScreens_ = false;
  std::vector<std::string> screens_;
  std::deque<Event> script_;
  std::vector<ToneRecord> tones_;
  int bells_ = 0;
  int buttons_ = 0;
  std::uint64_t polls_ = 0, presents_ = 0;
  int idle_ = 0, waiting_ = 0;
  std::array<std::uint8_t, kScreenBytes> lastScreen_{};
  std::uint64_t now_ = 0;
};

std::unique_ptr<HeadlessBackend> g_backend;

HeadlessBackend& B() {
  if (!g_backend) Start();
  return *g_backend;
}

void PushKey(std::uint8_t b) { B().script_.push_back({Event::kKey, b}); }
void PushMouse(int x, int y, int buttons) { B().script_.push_back({Event::kMouse, 0, x, y, buttons}); }

}  // namespace

void Start(Options options) {
  // The old back end is unset before the assignment destroys it, so nothing polls it in between.
  SetBackend(nullptr);
  g_backend = std::make_unique<HeadlessBackend>(options);
  ResetTextScreen();
  MouseDrvSetVirtualScreen(640, 200);
  MouseDrvInstall(options.mouse);
  SetBackend(g_backend.get());
  ClearTodayOverride();
}

void Stop() {
  SetBackend(nullptr);
  g_backend.reset();
}

void Keys(std::string_view utf8) {
  for (char c : Utf8ToCp437(utf8)) PushKey(static_cast<std::uint8_t>(c));
}
void Key(char c) { PushKey(static_cast<std::uint8_t>(c)); }
void Extended(std::uint8_t s) {
  PushKey(0);
  PushKey(s);
}
void Enter() { PushKey(13); }
void Esc() { PushKey(27); }
void MouseTo(int x, int y) { PushMouse(x, y, -1); }
void MouseButtons(int buttons) { PushMouse(-1, -1, buttons); }
void Click(int x, int y, int button) {
  PushMouse(x, y, -1);
  // The button number becomes its bit: button 0 presses 1, button 1 presses 2; the release sends
  // 0.
  PushMouse(-1, -1, 1 << button);
  PushMouse(-1, -1, 0);
}
// Text cells are 8 x 8 pixels: cell (10, 5) is pixel (72, 32).
void ClickCell(int col, int row, int button) { Click(8 * (col - 1), 8 * (row - 1), button); }
void Break() { B().script_.push_back({Event::kBreak}); }
void Call(std::function<void()> fn) {
  Event e{Event::kCall};
  e.call = std::move(fn);
  B().script_.push_back(std::move(e));
}
void Pause(std::uint64_t ms) {
  Event e{Event::kPause};
  e.untilMs = ms;
  B().script_.push_back(e);
}
bool ScriptEmpty() { return B().script_.empty(); }
void KeepScreensAtKeys(bool keep) {
  B().keepScreens_ = keep;
  B().screens_.clear();
}
const std::vector<std::string>& ScreensAtKeys() { return B().screens_; }
std::size_t ScriptLeft() { return B().script_.size(); }

std::string Row(int y) {
  std::string out;
  for (int x = 1; x <= kScreenCols; ++x) out += CharAt(x, y);
  return out;
}

std::string RowUtf8(int y) {
  std::string row = Row(y);
  while (!row.empty() && (row.back() == ' ' || row.back() == '\0')) row.pop_back();
  for (char& c : row)
    if (c == '\0') c = ' ';
  return Cp437ToUtf8(row);
}

std::string ScreenUtf8() {
  std::string out;
  for (int y = 1; y <= kScreenRows; ++y) out += RowUtf8(y) + "\n";
  return out;
}

// Each row has 160 bytes, character then attribute per cell: cell (2, 3) is byte 322.
char CharAt(int x, int y) { return static_cast<char>(ScreenMemory()[(y - 1) * 160 + (x - 1) * 2]); }
std::uint8_t AttrAt(int x, int y) { return ScreenMemory()[(y - 1) * 160 + (x - 1) * 2 + 1]; }

bool ScreenContains(std::string_view utf8) {
  // The needle is searched row by row, so a text that wraps across two rows is not found.
  std::string needle = Utf8ToCp437(utf8);
  for (int y = 1; y <= kScreenRows; ++y)
    if (Row(y).find(needle) != std::string::npos) return true;
  return false;
}

const std::vector<ToneRecord>& Tones() { return B().tones_; }
int BellCount() { return B().bells_; }
std::uint64_t Now() { return B().now_; }
std::uint64_t PollCount() { return B().polls_; }
std::uint64_t PresentCount() { return B().presents_; }
void SetTodayForTests(int year, int month, int day) { SetTodayOverride(year, month, day); }

}  // namespace zov::headless
