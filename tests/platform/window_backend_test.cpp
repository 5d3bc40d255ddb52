// The window back end: layout, mouse mapping, key decoding and the picture
// without a display; the real program in a window under Xvfb when Xvfb is
// installed (skipped otherwise).
#ifdef ZOV_HAVE_SDL2

#include "platform/backends/window/window_backend.h"

#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/machine/console.h"
#include "base/cp437.h"
#include "platform/graphics/fonts/font8x16.h"
#include "platform/graphics/graphics.h"
#include "platform/backends/scripted/headless.h"
#include "platform/machine/mouse_driver.h"
#include "platform/graphics/png_writer.h"
#include "shell/shell.h"
#include "support/data_dir.h"

namespace zov {
namespace {

// Packs a colour as 0xRRGGBB so that composed pixels and PNG pixels can be compared as integers.
std::uint32_t Rgb(const RgbColour& c) { return (std::uint32_t(c.r) << 16) | (std::uint32_t(c.g) << 8) | c.b; }

// ---- Layout and mouse -------------------------------------------------------

TEST(WindowLayoutTest, WholeNumberScalingLetterboxedAndMouseBackToDriverPixels) {
  // The window size, the picture size, the expected scale on each axis and the offset of the
  // picture in the window.
  struct Case {
    int winW, winH, picW, picH;
    double scaleX, scaleY;
    int offX, offY;
  } cases[] = {
      {640, 400, 640, 400, 1, 1, 0, 0},     // text screen, exact fit
      {1400, 900, 640, 400, 2, 2, 60, 50},  // room for twice, centred
      {1279, 1000, 640, 480, 1, 1, 319, 260},
      {1280, 1000, 640, 480, 2, 2, 0, 20},  // VGA graphics
      {1280, 800, 640, 200, 2, 4, 0, 0},    // 200 lines shown double-scanned
      {320, 400, 640, 400, 0.5, 0.5, 0, 100},  // too small: shrunk to fit
  };
  for (const auto& c : cases) {
    // Worked example: 1400 x 900 with 640 x 400 fits a scale of 2 (1280 x 800), giving offsets of
    // (1400-1280)/2 = 60 and (900-800)/2 = 50. A window 1279 wide is one pixel short for 2, so the
    // scale is 1 and the offset is (1279-640)/2 = 319. A 200-line picture in 1280 x 800 gets
    // scaleY 4, which is 2 for the window times 2 for the doubled lines.
    WindowLayout l = ComputeWindowLayout(c.winW, c.winH, c.picW, c.picH);
    SCOPED_TRACE(std::to_string(c.winW) + "x" + std::to_string(c.winH));
    EXPECT_DOUBLE_EQ(l.scaleX, c.scaleX);
    EXPECT_DOUBLE_EQ(l.scaleY, c.scaleY);
    EXPECT_EQ(l.offsetX, c.offX);
    EXPECT_EQ(l.offsetY, c.offY);
  }

  // The mouse-driver calls below run against the headless back end, which is started here and
  // stopped at the end.
  headless::Start();
  // Text mode: cells of 8 x 16 picture pixels are 8 x 8 driver pixels.
  WindowLayout text = ComputeWindowLayout(1400, 900, 640, 400);
  int x, y;
  // Window pixel inside cell column 11, row 6 (1-based), at its lower right.
  WindowToDriver(text, 640, 400, 60 + (10 * 8 + 7) * 2, 50 + (5 * 16 + 15) * 2, x, y);
  EXPECT_EQ(x, 10 * 8 + 7);
  EXPECT_EQ(y, 5 * 8 + 7);
  // The letterbox clamps to the picture's edge.
  WindowToDriver(text, 640, 400, 5, 895, x, y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 199);
  // Graphics: driver pixels are picture pixels.
  MouseDrvSetVirtualScreen(640, 200);
  WindowLayout cga = ComputeWindowLayout(1280, 800, 640, 200);
  // Window (601, 603) divided by the scales 2 and 4 truncates to (300, 150).
  WindowToDriver(cga, 640, 200, 2 * 300 + 1, 4 * 150 + 3, x, y);
  EXPECT_EQ(x, 300);
  EXPECT_EQ(y, 150);
  headless::Stop();
}

// ---- Keys --------------------------------------------------------------------

std::vector<int> TakeKeys() {
  // Drains the key buffer. The cast to unsigned char keeps the CP437 bytes from 0x80 upwards
  // positive, and an extended key arrives as 0 followed by its scan code.
  std::vector<int> out;
  while (KeyPressed()) out.push_back(static_cast<unsigned char>(ReadKey()));
  return out;
}

TEST(WindowKeysTest, KeysArriveAsTheTerminalDeliversThem) {
  // taken tells whether DecodeWindowKey handled the key itself. When it is false the key is left
  // to the text input, which DecodeWindowText handles, and no bytes appear.
  struct Case {
    const char* name;
    SDL_Keycode key;
    Uint16 mod;
    bool taken;
    std::vector<int> bytes;
  } cases[] = {
      {"F1", SDLK_F1, 0, true, {0, 59}},
      {"F10", SDLK_F10, 0, true, {0, 68}},
      {"Shift-F2", SDLK_F2, KMOD_LSHIFT, true, {0, 85}},
      {"Ctrl-F1", SDLK_F1, KMOD_LCTRL, true, {0, 94}},
      {"Alt-F10", SDLK_F10, KMOD_LALT, true, {0, 113}},
      {"Up", SDLK_UP, 0, true, {0, 72}},
      {"PgDn", SDLK_PAGEDOWN, 0, true, {0, 81}},
      {"Del", SDLK_DELETE, 0, true, {0, 83}},
      {"Ctrl-Left", SDLK_LEFT, KMOD_RCTRL, true, {0, 115}},
      {"keypad 8 without NumLock", SDLK_KP_8, 0, true, {0, 72}},
      {"keypad 8 with NumLock types", SDLK_KP_8, KMOD_NUM, false, {}},
      {"Alt-X", SDLK_x, KMOD_LALT, true, {0, 45}},
      {"Alt-D", SDLK_d, KMOD_LALT, true, {0, 32}},
      {"Alt-1", SDLK_1, KMOD_LALT, true, {0, 120}},
      {"Alt-0", SDLK_0, KMOD_LALT, true, {0, 129}},
      {"AltGr-q types", SDLK_q, KMOD_RALT, false, {}},
      {"Ctrl-A", SDLK_a, KMOD_LCTRL, true, {1}},
      {"Enter", SDLK_RETURN, 0, true, {13}},
      {"keypad Enter", SDLK_KP_ENTER, KMOD_NUM, true, {13}},
      {"Backspace", SDLK_BACKSPACE, 0, true, {8}},
      {"Tab", SDLK_TAB, 0, true, {9}},
      {"Shift-Tab", SDLK_TAB, KMOD_LSHIFT, true, {0, 15}},
      {"Esc", SDLK_ESCAPE, 0, true, {27}},
      {"plain letter types", SDLK_a, KMOD_LSHIFT, false, {}},
  };
  for (const auto& c : cases) {
    // Start runs again for each case, so each case begins from a new headless state.
    headless::Start();
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DecodeWindowKey(c.key, c.mod), c.taken);
    EXPECT_EQ(TakeKeys(), c.bytes);
  }
  headless::Start();
  // UTF-8 text becomes CP437 bytes: ü is 0x81 and ß is 0xE1, and the euro sign is dropped.
  DecodeWindowText("Mü ß€");
  EXPECT_EQ(TakeKeys(), (std::vector<int>{'M', 0x81, ' ', 0xE1}));  // no euro sign in CP437
  headless::Stop();
}

TEST(WindowKeysTest, CtrlCAndCtrlBreakStopTheProgram) {
  // Ctrl-C, and Ctrl with Pause, which is Ctrl-Break.
  for (auto [key, mod] : {std::pair<SDL_Keycode, Uint16>{SDLK_c, KMOD_LCTRL}, {SDLK_PAUSE, KMOD_RCTRL}}) {
    headless::Start();
    int hooked = 0;
    // The hook runs while the key is decoded, once per break.
    SetBreakHook([&] { ++hooked; });
    EXPECT_TRUE(DecodeWindowKey(key, mod));
    EXPECT_EQ(hooked, 1);
    // The halt itself is raised by the next KeyPressed, as ProgramHalt with code 1, and not inside
    // DecodeWindowKey.
    try {
      KeyPressed();
      ADD_FAILURE() << "no break";
    } catch (const ProgramHalt& h) {
      EXPECT_EQ(h.code, 1);
    }
  }
  headless::Stop();
}

// ---- The picture ----------------------------------------------------------

TEST(WindowPictureTest, TextCellsBlinkPointerAndCursor) {
  headless::Start();
  auto pal = StandardPalette(kVga);
  std::uint8_t* mem = ScreenMemory();
  mem[0] = 'A';
  // The attribute holds the foreground in its low nibble and the background in bits 4-6; bit 7,
  // set in 0x9E, marks blinking.
  mem[1] = 0x1E;  // yellow on blue
  mem[2] = 'B';
  mem[3] = 0x9E;  // blinking
  // High byte 6 is the first scan line and low byte 7 the last, which makes an underline cursor.
  SetCursorScanLines(0x0607);
  // The cursor goes to the third cell, which covers picture columns 16-23.
  GotoXY(3, 1);
  std::vector<std::uint32_t> px;
  int w, h;
  // As the checks below show, the two flags select the blink phase and the cursor phase: here
  // blinking text is hidden and the cursor is drawn.
  ComposeScreen(px, w, h, false, true);
  ASSERT_EQ(w, 640);
  ASSERT_EQ(h, 400);
  auto at = [&](int x, int y) { return px[static_cast<std::size_t>(y * w + x)]; };
  for (int r = 0; r < 16; ++r)
    for (int b = 0; b < 8; ++b) {
      // Font rows are one byte each, with bit 7 the leftmost pixel.
      bool on = kFont8x16['A'][r] & (0x80 >> b);
      ASSERT_EQ(at(b, r), Rgb(pal[on ? 14 : 1])) << b << "," << r;
      ASSERT_EQ(at(8 + b, r), Rgb(pal[1])) << "blink phase off shows the background";
      // Underline cursor: scan lines 6-7 are rows 12-15 of the cell.
      ASSERT_EQ(at(16 + b, r), Rgb(pal[r >= 12 ? 7 : 0])) << "cursor row " << r;
    }
  // The phases are reversed here: the blinking 'B' shows in yellow and the cursor is dark.
  ComposeScreen(px, w, h, true, false);
  int lit = 0;
  for (int r = 0; r < 16; ++r)
    for (int b = 0; b < 8; ++b) lit += at(8 + b, r) == Rgb(pal[14]);
  EXPECT_GT(lit, 10) << "blink phase on shows the character";
  EXPECT_EQ(at(16, 15), Rgb(pal[0])) << "cursor off in its dark phase";

  // The text pointer inverts the colours of its cell.
  MouseDrvReset();
  MouseDrvSetPos(0, 0);
  // With the pointer on cell (1, 1), both colour fields are XORed with 7: the foreground 14
  // becomes 9 and the background 1 becomes 6.
  MouseDrvShow();
  ComposeScreen(px, w, h, true, false);
  for (int r = 0; r < 16; ++r)
    for (int b = 0; b < 8; ++b)
      ASSERT_EQ(at(b, r), Rgb(pal[(kFont8x16['A'][r] & (0x80 >> b)) ? 14 ^ 7 : 1 ^ 7])) << b << "," << r;
  headless::Stop();
}

TEST(WindowPictureTest, GraphicsPaletteAndPointerMasks) {
  headless::Start();
  int driver = kVga, mode = kVgaHi;
  InitGraph(driver, mode, "");
  ASSERT_EQ(GraphResult(), grOk);
  // The background colour is shown through palette entry 0, which now takes standard colour 1, as
  // checked below.
  SetBkColor(1);
  SetFillStyle(kSolidFill, 2);
  Bar(90, 90, 130, 130);
  MouseDrvSetVirtualScreen(640, 480);
  MouseDrvReset();
  PointerShape arrow;
  // Each pixel is ANDed with the screen mask and then XORed with the cursor mask, with bit 15 as
  // the leftmost column. At the tip (100, 100), bit 15 of 0x3FFF is 0 and so is the cursor bit,
  // giving colour 0. At (101, 101), bit 14 of 0x1FFF clears the pixel and bit 14 of 0x4000 inverts
  // it to 15. At (115, 100), bit 0 of 0x3FFF is 1 and the cursor bit is 0, so the bar's colour 2
  // stays.
  arrow.screenMask = {0x3FFF, 0x1FFF, 0x0FFF, 0x07FF, 0x03FF, 0x01FF, 0x00FF, 0x007F,
                      0x003F, 0x001F, 0x01FF, 0x10FF, 0x30FF, 0xF87F, 0xF87F, 0xFC3F};
  arrow.cursorMask = {0x0000, 0x4000, 0x6000, 0x7000, 0x7800, 0x7C00, 0x7E00, 0x7F00,
                      0x7F80, 0x7FC0, 0x7C00, 0x4600, 0x0600, 0x0300, 0x0300, 0x0180};
  MouseDrvSetGraphicsCursor(arrow);
  MouseDrvSetPos(100, 100);
  MouseDrvShow();
  std::vector<std::uint32_t> px;
  int w, h;
  ComposeScreen(px, w, h, true, true);
  ASSERT_EQ(w, 640);
  ASSERT_EQ(h, 480);
  auto at = [&](int x, int y) { return px[static_cast<std::size_t>(y * w + x)]; };
  // The colours actually used for graphics, which after SetBkColor differ from the standard
  // palette in entry 0.
  auto pal = GraphPalette();
  EXPECT_EQ(at(0, 0), Rgb(pal[0]));
  EXPECT_EQ(Rgb(pal[0]), Rgb(StandardPalette(kVga)[1])) << "background colour shown by entry 0";
  EXPECT_EQ(at(120, 120), Rgb(pal[2]));
  EXPECT_EQ(at(100, 100), Rgb(pal[0])) << "arrow tip: screen mask clears";
  EXPECT_EQ(at(101, 101), Rgb(pal[15])) << "arrow inside: cleared then inverted";
  EXPECT_EQ(at(115, 100), Rgb(pal[2])) << "outside the masks the picture stays";
  CloseGraph();
  headless::Stop();
}

// ---- The program in a window under Xvfb -----------------------------------

// The Xvfb program, or "" when it is not installed.
std::string XvfbProgram() {
  // Only these three directories are checked; PATH is not searched.
  for (const char* dir : {"/usr/bin/", "/usr/local/bin/", "/bin/"})
    if (access((std::string(dir) + "Xvfb").c_str(), X_OK) == 0) return std::string(dir) + "Xvfb";
  return "";
}

// Starts an Xvfb of its own on a free display; its pid (0 when Xvfb is
// missing or did not start) and the display name.
pid_t StartXvfb(std::string& display) {
  display.clear();
  std::string xvfb = XvfbProgram();
  if (xvfb.empty()) return 0;
  // With -displayfd, Xvfb picks a free display number and writes it, ended by a newline, to the
  // descriptor it is given.
  int fds[2];
  if (pipe(fds) != 0) return 0;
  // Flushing before fork keeps buffered output from being written twice, once by each process.
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    // The child keeps only the write end and sends Xvfb's output to /dev/null.
    close(fds[0]);
    int devnull = open("/dev/null", O_RDWR);
    if (devnull >= 0) {
      dup2(devnull, STDOUT_FILENO);
      dup2(devnull, STDERR_FILENO);
    }
    std::string fd = std::to_string(fds[1]);
    execl(xvfb.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
          static_cast<char*>(nullptr));
    // Reached only if exec fails; _exit skips the exit handlers that the test process would
    // otherwise run twice.
    _exit(127);
  }
  // The parent closes its write end so that the read below sees end of file if Xvfb dies without
  // writing.
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    return 0;
  }
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  char c;
  while (poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (!number.empty()) display = ":" + number;
  return pid;
}

// Idle calls a test waits for the window manager's answer (10 ms each)
// before it goes on and lets its checks tell what is missing.
constexpr int kMaxWaits = 500;

class WindowUnderXvfb : public ::testing::Test {
 protected:
  // A single Xvfb serves the whole suite; its pid and display are static and shared by every test.
  static void SetUpTestSuite() { xvfbPid_ = StartXvfb(display_); }

  static void TearDownTestSuite() {
    if (xvfbPid_ > 0) {
      kill(xvfbPid_, SIGTERM);
      waitpid(xvfbPid_, nullptr, 0);
      xvfbPid_ = 0;
    }
  }

  void SetUp() override {
    // A missing Xvfb skips the test, while an installed Xvfb without a display counts as a
    // failure.
    if (XvfbProgram().empty()) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_FALSE(display_.empty()) << "Xvfb is installed but did not start";
    folder_.emplace("zov-window");
    dir_ = folder_->path();
  }

  // Runs the program (its own entry, as `zov --window --data DIR`) in a
  // child process; the idle routine plays the user. Result: exit status.
  int RunProgramWith(const std::string& dataDir, std::function<void()> idle) {
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
      // Points SDL at X11 on this Xvfb. WAYLAND_DISPLAY is removed so SDL can't choose Wayland,
      // and audio is set to dummy.
      setenv("DISPLAY", display_.c_str(), 1);
      setenv("SDL_VIDEODRIVER", "x11", 1);
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      unsetenv("WAYLAND_DISPLAY");
      // Each idle call runs the lambda once, and the lambdas advance their step counters so that
      // every call performs one action.
      SetWindowIdleRoutine(std::move(idle));
      std::string data = dataDir;
      const char* argv[] = {"zov", "--window", "--data", data.c_str(), nullptr};
      int rc = RunProgram(4, const_cast<char**>(argv));
      // A return of 0 is mapped to 99, so a plain return can't pass for a normal end.
      _exit(rc == 0 ? 99 : rc);  // the program ends through Halt, never by returning
    }
    int status = 0;
    // Checks up to 600 times at 100 ms, about 60 s. An exit status is returned, -1 is returned for
    // death by signal, and -2 for a timeout after SIGKILL.
    for (int waited = 0; waited < 600; ++waited) {
      if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -2;
  }

  static inline std::string display_;
  static inline pid_t xvfbPid_ = 0;
  std::optional<testing_support::TempFolder> folder_;
  std::string dir_;
};

// What the child saw when it took a screenshot: the screen memory and the
// pointer, next to the PNG.
void DumpState(const std::string& path) {
  // Layout: kScreenBytes of screen memory, then three ints (pointer x, y and shown), then four
  // ints (cursor scan lines, cursor x, cursor y and 0). LoadSeen reads them back in the same
  // order.
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(ScreenMemory()), kScreenBytes);
  int x, y;
  MouseDrvPosition(x, y);
  int shown = MouseDrvPointerVisible() ? 1 : 0;
  int cursor[4] = {CursorScanLines(), CursorScreenX(), CursorScreenY(), 0};
  int extra[3] = {x, y, shown};
  out.write(reinterpret_cast<const char*>(extra), sizeof extra);
  out.write(reinterpret_cast<const char*>(cursor), sizeof cursor);
}

struct Seen {
  std::vector<std::uint8_t> screen;
  int pointerX = 0, pointerY = 0, pointerShown = 0;
  int cursor[4] = {};
  PngPicture png;
};

// Missing data stays zero, and a PNG that fails to load is recorded as a test failure, which
// callers check with HasFailure.
Seen LoadSeen(const std::string& base) {
  Seen s;
  std::ifstream in(base + ".scr", std::ios::binary);
  s.screen.resize(kScreenBytes);
  in.read(reinterpret_cast<char*>(s.screen.data()), kScreenBytes);
  int extra[3] = {};
  in.read(reinterpret_cast<char*>(extra), sizeof extra);
  in.read(reinterpret_cast<char*>(s.cursor), sizeof s.cursor);
  s.pointerX = extra[0];
  s.pointerY = extra[1];
  s.pointerShown = extra[2];
  EXPECT_EQ(ReadPng(base + ".png", s.png), 0) << base;
  return s;
}

std::string Row(const Seen& s, int row) {
  std::string out;
  // 160 bytes per row is 80 cells of two bytes each; row is 1-based. The text goes to UTF-8 so
  // that German menu items can be searched as written.
  for (int x = 0; x < kScreenCols; ++x) out += static_cast<char>(s.screen[static_cast<std::size_t>((row - 1) * 160 + x * 2)]);
  return Cp437ToUtf8(out);
}

int FindCol(const Seen& s, int row, const std::string& utf8) {
  auto pos = Row(s, row).find(utf8);
  // Returns a 1-based position, or -1 when the text is not found.
  return pos == std::string::npos ? -1 : static_cast<int>(pos) + 1;
}

// Every text cell of the window shows its character in its colours.
void ExpectWindowShowsScreen(const Seen& s) {
  const PngPicture& png = s.png;
  // The layout is recomputed from the screenshot's own size so that every cell can be located in
  // the window.
  WindowLayout l = ComputeWindowLayout(png.width, png.height, 640, 400);
  ASSERT_GE(l.scaleX, 1);
  auto pal = StandardPalette(kVga);
  // In text mode a cell is 8 driver pixels on each axis, so dividing the pointer position by 8
  // gives its cell.
  int pointerCol = s.pointerShown ? s.pointerX / 8 : -1, pointerRow = s.pointerShown ? s.pointerY / 8 : -1;
  int wrong = 0;
  std::string first;
  for (int row = 0; row < kScreenRows; ++row)
    for (int col = 0; col < kScreenCols; ++col) {
      // The cursor cell is skipped while the cursor is visible, that is while its first scan line
      // (high byte) is not after its last (low byte); the cursor coordinates are 1-based.
      if (col == s.cursor[1] - 1 && row == s.cursor[2] - 1 && (s.cursor[0] >> 8) <= (s.cursor[0] & 0xFF)) continue;
      std::uint8_t ch = s.screen[static_cast<std::size_t>(row * 160 + col * 2)];
      std::uint8_t a = s.screen[static_cast<std::size_t>(row * 160 + col * 2 + 1)];
      // Matches the pointer's inversion: 0x77 flips both 3-bit colour fields, the same as XOR 7 on
      // the foreground and the background.
      if (col == pointerCol && row == pointerRow) a ^= 0x77;
      if (a & 0x80) continue;  // blink phase unknown
      for (int r = 0; r < 16; ++r)
        for (int b = 0; b < 8; ++b) {
          bool on = kFont8x16[ch][r] & (0x80 >> b);
          // The foreground uses four bits and the background three, because bit 7 is the blink
          // bit.
          std::uint32_t want = Rgb(pal[on ? (a & 15) : ((a >> 4) & 7)]);
          // The window pixel at the top left of each scaled picture pixel is the one checked.
          int wx = l.offsetX + static_cast<int>((col * 8 + b) * l.scaleX);
          int wy = l.offsetY + static_cast<int>((row * 16 + r) * l.scaleY);
          std::uint32_t got = Rgb(png.pixels[static_cast<std::size_t>(wy * png.width + wx)]);
          // Every mismatch is counted, but only the first is described in the message.
          if (got != want && wrong++ == 0)
            first = "cell " + std::to_string(col + 1) + "," + std::to_string(row + 1) + " pixel " +
                    std::to_string(b) + "," + std::to_string(r);
        }
    }
  EXPECT_EQ(wrong, 0) << "first: " << first;
}

void PushKeyDown(SDL_Keycode key, Uint16 mod) {
  // Pushes a key-down followed by a key-up, as a real keypress produces.
  SDL_Event ev{};
  ev.type = SDL_KEYDOWN;
  ev.key.keysym.sym = key;
  ev.key.keysym.mod = mod;
  ev.key.state = SDL_PRESSED;
  SDL_PushEvent(&ev);
  ev.type = SDL_KEYUP;
  ev.key.state = SDL_RELEASED;
  SDL_PushEvent(&ev);
}

// Window position of the middle of a text cell (1-based).
void CellToWindow(int col, int row, int& wx, int& wy) {
  int w, h;
  WindowSize(w, h);
  WindowLayout l = ComputeWindowLayout(w, h, 640, 400);
  wx = l.offsetX + static_cast<int>(((col - 1) * 8 + 4) * l.scaleX);
  wy = l.offsetY + static_cast<int>(((row - 1) * 16 + 8) * l.scaleY);
}

// The motion comes first so that the pointer is on the spot when the press and release arrive.
void PushClick(int wx, int wy) {
  SDL_Event ev{};
  ev.type = SDL_MOUSEMOTION;
  ev.motion.x = wx;
  ev.motion.y = wy;
  SDL_PushEvent(&ev);
  ev = SDL_Event{};
  ev.type = SDL_MOUSEBUTTONDOWN;
  ev.button.button = SDL_BUTTON_LEFT;
  ev.button.state = SDL_PRESSED;
  ev.button.x = wx;
  ev.button.y = wy;
  SDL_PushEvent(&ev);
  ev.type = SDL_MOUSEBUTTONUP;
  ev.button.state = SDL_RELEASED;
  SDL_PushEvent(&ev);
}

TEST_F(WindowUnderXvfb, MenusByKeyAndMouseAreDrawnAndTheCloseButtonEndsTheProgram) {
  // A prepared data folder may be given to take the screenshot for the
  // documentation (scripts/screenshot-window.sh).
  const char* demo = std::getenv("ZOV_SCREENSHOT_DATA");
  std::string data = demo && *demo ? demo : dir_;
  std::string a = dir_ + "/a", b = dir_ + "/b";
  int step = 0, resizeWaits = 0;
  int rc = RunProgramWith(data, [&] {
    switch (step++) {
      // Alt-D opens the first menu.
      case 0: PushKeyDown(SDLK_d, KMOD_LALT); break;  // opens "Datei"
      case 1: {
        (void)SaveWindowScreenshot(a + ".png");
        DumpState(a + ".scr");
        PushKeyDown(SDLK_ESCAPE, 0);
        ResizeWindow(1400, 900);  // twice the size, letterboxed
        break;
      }
      case 2: {
        int w, h;
        WindowSize(w, h);
        // Case 2 repeats through --step until the window has its new size, or until kMaxWaits idle
        // calls have passed.
        if ((w != 1400 || h != 900) && ++resizeWaits < kMaxWaits) {
          --step;  // the resize is still on its way
          SDL_Delay(10);
          break;
        }
        // Click on the menu title "Grafik" in the bar.
        const std::uint8_t* mem = ScreenMemory();
        int col = 0;
        // mem[(x-1)*2] holds the character of cell x, and mem[x*2] and mem[x*2+2] hold those of
        // cells x+1 and x+2, so "Gra" is matched at cell x. The click then lands on col+1, the
        // 'r'.
        for (int x = 1; x + 5 <= kScreenCols && !col; ++x)
          if (std::memcmp(mem + (x - 1) * 2, "G", 1) == 0 && mem[x * 2] == 'r' && mem[x * 2 + 2] == 'a') col = x;
        int wx, wy;
        CellToWindow(col + 1, 1, wx, wy);
        PushClick(wx, wy);
        break;
      }
      case 3: {
        (void)SaveWindowScreenshot(b + ".png");
        DumpState(b + ".scr");
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        // SDL_QUIT is what the window's close button sends.
        SDL_PushEvent(&quit);  // the close button
        break;
      }
      default: break;
    }
  });
  EXPECT_EQ(rc, 0) << "the close button ends the program like Alt-X";

  Seen seenA = LoadSeen(a);
  ASSERT_FALSE(HasFailure());
  int top = 0;
  // The item must lie below row 2, because row 1 is the menu bar and the frame's top edge sits
  // above the item.
  for (int row = 2; row <= 24 && !top; ++row)
    if (Row(seenA, row).find("Über ZOV") != std::string::npos) top = row;
  ASSERT_GT(top, 2) << "the Datei menu is open";
  // Its drop-down frame is on the screen and in the window.
  int itemCol = FindCol(seenA, top, "Über ZOV");
  bool frame = false;
  for (int col = 1; col < itemCol; ++col)
    frame |= seenA.screen[static_cast<std::size_t>((top - 2) * 160 + (col - 1) * 2)] == 218;
  EXPECT_TRUE(frame) << Row(seenA, top - 1);
  ExpectWindowShowsScreen(seenA);

  Seen seenB = LoadSeen(b);
  ASSERT_FALSE(HasFailure());
  bool grafik = false;
  for (int row = 2; row <= 24; ++row) grafik |= Row(seenB, row).find("Liniengrafik") != std::string::npos;
  EXPECT_TRUE(grafik) << "the click on \"Grafik\" opened its menu";
  EXPECT_TRUE(seenB.pointerShown);
  // A driver y divided by 8 that equals 0 puts the pointer on text row 1.
  EXPECT_EQ(seenB.pointerY / 8, 0) << "pointer on the menu bar";
  EXPECT_EQ(seenB.png.width, 1400);
  EXPECT_EQ(seenB.png.height, 900);
  ExpectWindowShowsScreen(seenB);

  if (const char* out = std::getenv("ZOV_SCREENSHOT_OUT"); out && *out)
    std::system(("cp '" + a + ".png' '" + out + "'").c_str());
}

TEST_F(WindowUnderXvfb, ChartScreenScaledInTheWindowAndTextScreenBackAfterIt) {
  std::string g = dir_ + "/g", t = dir_ + "/t";
  int step = 0, resizeWaits = 0;
  int rc = RunProgramWith(dir_, [&] {
    int w, h;
    switch (step++) {
      // In 1300 x 1000, a 640 x 480 picture doubles to 1280 x 960, leaving borders of 10 and 20.
      case 0: ResizeWindow(1300, 1000); break;
      case 1: {
        WindowSize(w, h);
        if ((w != 1300 || h != 1000) && ++resizeWaits < kMaxWaits) {
          --step;
          SDL_Delay(10);
          break;
        }
        int driver = kVga, mode = kVgaHi;
        // The graphics calls run inside the running program, from its idle routine.
        InitGraph(driver, mode, "");
        SetFillStyle(kSolidFill, 4);
        // The bar covers the top-left quarter, 320 x 240 picture pixels, which is 640 x 480 window
        // pixels.
        Bar(0, 0, 319, 239);
        SetColor(14);
        // Picture row 479 becomes window rows 20+958 and 20+959, both checked below.
        Line(0, 479, 639, 479);
        break;
      }
      case 2:
        (void)SaveWindowScreenshot(g + ".png");
        // Returns to the text screen, which the next step photographs.
        CloseGraph();
        break;
      case 3: {
        (void)SaveWindowScreenshot(t + ".png");
        DumpState(t + ".scr");
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
        break;
      }
      default: break;
    }
  });
  EXPECT_EQ(rc, 0);
  PngPicture chart;
  ASSERT_EQ(ReadPng(g + ".png", chart), 0);
  ASSERT_EQ(chart.width, 1300);
  ASSERT_EQ(chart.height, 1000);
  auto pal = StandardPalette(kVga);
  auto at = [&](int x, int y) { return Rgb(chart.pixels[static_cast<std::size_t>(y * chart.width + x)]); };
  // 640 x 480 twice: 1280 x 960 centred, 10 and 20 pixels of border.
  EXPECT_EQ(at(5, 500), 0u) << "letterbox";
  EXPECT_EQ(at(10, 20), Rgb(pal[4])) << "first pixel of the bar";
  EXPECT_EQ(at(10 + 639, 20 + 479), Rgb(pal[4])) << "last pixel of the bar";
  // Picture pixel (320, 240) lies just outside the bar and shows the background, entry 0.
  EXPECT_EQ(at(10 + 640, 20 + 480), Rgb(pal[0]));
  EXPECT_EQ(at(10 + 1279, 20 + 958), Rgb(pal[14])) << "bottom line, both window rows";
  EXPECT_EQ(at(10 + 1279, 20 + 959), Rgb(pal[14]));

  Seen text = LoadSeen(t);
  ASSERT_FALSE(HasFailure());
  ExpectWindowShowsScreen(text);
}

// Losing the display (the X server ends) ends the program as a hang-up ends
// it in the terminal: exit code 1, at once, instead of a process left
// hanging in Xlib.
TEST(WindowDisplayLossTest, ProgramEndsWithCodeOneWhenItsXServerIsKilled) {
  // This test starts its own Xvfb, because it kills it, and the suite's server must survive for
  // other tests.
  std::string display;
  pid_t xvfb = StartXvfb(display);
  // Without a display, any Xvfb that was started is stopped before the test skips or fails.
  if (display.empty()) {
    if (xvfb > 0) {
      kill(xvfb, SIGKILL);
      waitpid(xvfb, nullptr, 0);
    }
    if (XvfbProgram().empty()) GTEST_SKIP() << "Xvfb is not installed";
    FAIL() << "Xvfb is installed but did not start";
  }
  testing_support::TempFolder folder("zov-lost");
  const std::string dir = folder.path();
  // The child writes "r" to the ready pipe on its first idle call; the err pipe collects its
  // stderr so its message can be checked.
  int ready[2], err[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(err), 0);
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    close(ready[0]);
    close(err[0]);
    dup2(err[1], STDERR_FILENO);
    setenv("DISPLAY", display.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    unsetenv("WAYLAND_DISPLAY");
    const int fd = ready[1];
    // The menu waits for a key: the program is up.
    SetWindowIdleRoutine([fd] {
      // told is static, so only the first idle call writes.
      static bool told = false;
      if (!told && write(fd, "r", 1) == 1) told = true;
    });
    const char* argv[] = {"zov", "--window", "--data", dir.c_str(), nullptr};
    RunProgram(4, const_cast<char**>(argv));
    // Reached only if RunProgram returns.
    _exit(99);
  }
  close(ready[1]);
  // With the parent's copies of the write ends closed, the reads end at end of file once the child
  // exits.
  close(err[1]);
  pollfd p{ready[0], POLLIN, 0};
  char c = 0;
  // Waits up to 60 s for the program to reach its first wait for input.
  bool up = poll(&p, 1, 60000) > 0 && read(ready[0], &c, 1) == 1;
  close(ready[0]);
  // The X server is killed only after the program is up, and the 10 s allowed for the child to end
  // are counted from this moment.
  kill(xvfb, SIGKILL);
  waitpid(xvfb, nullptr, 0);
  auto lost = std::chrono::steady_clock::now();
  int status = 0;
  bool ended = false;
  while (std::chrono::steady_clock::now() - lost < std::chrono::seconds(10)) {
    if (waitpid(pid, &status, WNOHANG) == pid) {
      ended = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // A child still running is killed and reaped so it is not left behind.
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  std::string said;
  char buf[256];
  for (ssize_t n; (n = read(err[0], buf, sizeof buf)) > 0;) said.append(buf, static_cast<std::size_t>(n));
  close(err[0]);
  ASSERT_TRUE(up) << "the program never waited for input";
  // Its own way out, not Xlib's exit() with its exit handlers.
  EXPECT_NE(said.find("Verbindung zum Bildschirm verloren"), std::string::npos) << said;
  ASSERT_TRUE(ended) << "still running 10 s after its display went";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
}

// A display that fits 1280 x 960 gets twice 640 x 480; otherwise the window takes the largest 4:3
// size that fits. For 1366 x 740, that is 740 * 4 / 3 = 986.67, truncated to 986.
TEST(WindowStart, OpensWithTheVgaScreenTwiceOrFittedToTheDisplay) {
  struct Case {
    int usableW, usableH, w, h;
  } cases[] = {
      {1920, 1080, 1280, 960},  // room enough: twice 640 x 480
      {1280, 1024, 1280, 960},
      {1366, 740, 986, 740},    // a low display: 4:3 as large as fits
      {1024, 768, 1024, 768},
  };
  for (const Case& c : cases) {
    int w = 0, h = 0;
    WindowStartSize(c.usableW, c.usableH, w, h);
    EXPECT_EQ(w, c.w) << c.usableW << " x " << c.usableH;
    EXPECT_EQ(h, c.h) << c.usableW << " x " << c.usableH;
  }
}

TEST_F(WindowUnderXvfb, OpensDoubledAndAltEnterTogglesTheFullScreen) {
  int step = 0, sizeWaits = 0;
  int openW = 0, openH = 0, fullW = 0, fullH = 0, backW = 0, backH = 0;
  bool wasFull = false, fullAfterSecond = true;
  int rc = RunProgramWith(dir_, [&] {
    switch (step++) {
      case 0:
        WindowSize(openW, openH);
        PushKeyDown(SDLK_RETURN, KMOD_LALT);
        break;
      case 1:
        wasFull = WindowFullScreen();
        WindowSize(fullW, fullH);
        // Waits while full screen is already reported but the size has not yet changed.
        if (wasFull && fullW == openW && fullH == openH && ++sizeWaits < kMaxWaits) {
          --step;  // the new size is still on its way
          SDL_Delay(20);
          break;
        }
        PushKeyDown(SDLK_RETURN, KMOD_LALT);
        break;
      case 2:
        fullAfterSecond = WindowFullScreen();
        WindowSize(backW, backH);
        // Waits for the window to return to its opening size, up to twice as many idle calls.
        if ((backW != openW || backH != openH) && ++sizeWaits < 2 * kMaxWaits) {
          --step;
          SDL_Delay(20);
          break;
        }
        {
          // The program runs in a child: the sizes go back through a file.
          std::ofstream(dir_ + "/sizes") << openW << ' ' << openH << ' ' << wasFull << ' ' << fullW << ' '
                                         << fullH << ' ' << fullAfterSecond << ' ' << backW << ' ' << backH;
          SDL_Event quit{};
          quit.type = SDL_QUIT;
          SDL_PushEvent(&quit);
        }
        break;
      default: break;
    }
  });
  EXPECT_EQ(rc, 0);
  // The parent reads the sizes back from the file that the child wrote.
  std::ifstream(dir_ + "/sizes") >> openW >> openH >> wasFull >> fullW >> fullH >> fullAfterSecond >> backW >> backH;
  EXPECT_EQ(openW, 1280);
  EXPECT_EQ(openH, 960);
  EXPECT_TRUE(wasFull);
  // The Xvfb screen is 1280 x 1024, so that is the full-screen size.
  EXPECT_EQ(fullW, 1280) << "the whole display";
  EXPECT_EQ(fullH, 1024);
  EXPECT_FALSE(fullAfterSecond);
  EXPECT_EQ(backW, 1280);
  EXPECT_EQ(backH, 960);
}

}  // namespace
}  // namespace zov

#endif  // ZOV_HAVE_SDL2
