// The scripted back end for tests: keys and mouse events go in, the text
// screen, the tones and the bell come out; time is virtual.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zov::headless {

struct Options {
  bool mouse = true;
  bool colour = true;
  // Polls after the end of the script, with the screen unchanged, before
  // ScriptExhausted is thrown. A fuzz harness that only wants the script
  // played sets a small number: the program then stops soon after it.
  int idlePolls = 300000;
};

struct ToneRecord {
  int hz;
  std::uint64_t startMs;
};

// Thrown when the program waits for input the script no longer has;
// the message shows the screen.
struct ScriptExhausted : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Installs a fresh headless back end: screen, key buffer, mouse driver,
// clock and script are reset.
void Start(Options options = {});
// Removes the headless back end (back to a silent one).
void Stop();

// Script: events are taken in order, one per input poll of the program.
void Keys(std::string_view utf8);  // typed characters (converted to CP437)
void Key(char cp437);              // one typed byte
void Extended(std::uint8_t scan);  // 0 + scan code
void Enter();
void Esc();
void MouseTo(int x, int y);
void MouseButtons(int buttons);  // 1 left, 2 right, 3 both, 0 none
void Click(int x, int y, int button = 0);  // move, press, release
// Click on a text cell (column, row, 1-based): pixel (8*(col-1), 8*(row-1)).
void ClickCell(int col, int row, int button = 0);
void Break();  // Ctrl-Break
// The script holds still for ms of virtual time, counted from the poll
// that reaches it: the program waits meanwhile.
void Pause(std::uint64_t ms);
// Runs fn when the script reaches it, while the program waits for its
// next input (what another process does meanwhile).
void Call(std::function<void()> fn);
bool ScriptEmpty();
// Keeps the screen each time the program takes a scripted key (when it
// differs from the one kept before): a message that a key of the script
// closed is still there to be found.
void KeepScreensAtKeys(bool keep);
const std::vector<std::string>& ScreensAtKeys();
std::size_t ScriptLeft();

// Screen read-back.
std::string Row(int y);       // the 80 CP437 characters of row y
std::string RowUtf8(int y);   // the same as UTF-8, trailing blanks removed
std::string ScreenUtf8();     // all rows as UTF-8, one line each
char CharAt(int x, int y);
std::uint8_t AttrAt(int x, int y);
// True when the UTF-8 text appears anywhere on the screen.
bool ScreenContains(std::string_view utf8);

const std::vector<ToneRecord>& Tones();
int BellCount();
std::uint64_t Now();
// Input polls (waiting or not) and screen presentations so far: what a
// waiting program costs, independent of the machine's speed.
std::uint64_t PollCount();
std::uint64_t PresentCount();
void SetTodayForTests(int year, int month, int day);

}  // namespace zov::headless
