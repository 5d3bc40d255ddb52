// The program in real terminals: xterm speaking sixel under Xvfb (the chart
// must appear as pixels), and tmux at 80 x 25 without pictures (the chart's
// texts must be readable as characters). Each test skips when its tools
// are missing.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>

#include "platform/graphics/png_writer.h"
#include "support/commands.h"
#include "support/data_dir.h"

namespace zov {
namespace {

bool HaveTool(const std::string& name) {
  for (const char* dir : {"/usr/bin/", "/usr/local/bin/", "/bin/"})
    if (access((std::string(dir) + name).c_str(), X_OK) == 0) return true;
  return false;
}

using testing_support::CommandOutput;
using testing_support::ShellQuoted;

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// A data folder with the demo titles, removed afterwards.
class DemoData : public testing_support::TempFolder {
 public:
  DemoData() : TempFolder("zov-term") {
    std::system((ShellQuoted(ZOV_MAKE_DEMO) + " " + ShellQuoted(path()) + " >/dev/null 2>&1").c_str());
  }
};

// ---- tmux at 80 x 25: character art with the chart's texts ----------------

// How long a test waits for the screen it expects before it fails.
constexpr auto kScreenTimeout = std::chrono::seconds(15);

class TmuxSession {
 public:
  TmuxSession(int cols, int rows, const std::string& command) {
    static int sessions = 0;
    socket_ = "zovtest" + std::to_string(getpid()) + "-" + std::to_string(++sessions);
    started_ = std::system((Tmux() + " -f /dev/null new-session -d -s t -x " + std::to_string(cols) + " -y " +
                            std::to_string(rows) + " " + ShellQuoted(command))
                               .c_str()) == 0;
  }
  ~TmuxSession() { std::system((Tmux() + " kill-server 2>/dev/null").c_str()); }
  bool Started() const { return started_; }
  // Sends keys, then waits until the screen has taken them: changed and
  // still for a moment (a key that changes nothing costs a second).
  void Keys(const std::string& keys) {
    const std::string before = Capture();
    Send(keys);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    std::string now = Capture();
    while (now == before && std::chrono::steady_clock::now() < until) {
      Pause(20);
      now = Capture();
    }
    for (std::string last; now != last;) {
      last = now;
      Pause(50);
      now = Capture();
    }
  }
  // Sends keys without waiting for them to show.
  void Send(const std::string& keys) { std::system((Tmux() + " send-keys -t t " + keys).c_str()); }
  std::string Capture() { return CommandOutput(Tmux() + " capture-pane -p -t t"); }
  // The screen with the terminal codes of its colours and character sets.
  std::string CaptureWithCodes() { return CommandOutput(Tmux() + " capture-pane -e -p -t t"); }
  // Waits until the screen shows text; the test fails when it does not.
  std::string WaitFor(const std::string& text) {
    return WaitUntil([&](const std::string& s) { return s.find(text) != std::string::npos; }, "\"" + text + "\"");
  }
  // Waits until text has left the screen; the test fails when it stays.
  std::string WaitGone(const std::string& text) {
    return WaitUntil([&](const std::string& s) { return s.find(text) == std::string::npos; },
                     "\"" + text + "\" to go");
  }
  // Waits until text shows at row and column (in characters).
  std::string WaitUntilPlaced(const std::string& text, int row, int col);
  void Resize(int cols, int rows) {
    std::system((Tmux() + " resize-window -t t -x " + std::to_string(cols) + " -y " + std::to_string(rows)).c_str());
  }

 private:
  template <typename Condition>
  std::string WaitUntil(Condition done, const std::string& what) {
    const auto until = std::chrono::steady_clock::now() + kScreenTimeout;
    std::string screen = Capture();
    while (!done(screen)) {
      if (std::chrono::steady_clock::now() > until) {
        ADD_FAILURE() << "waited in vain for " << what << "; the screen:\n" << screen;
        break;
      }
      Pause(20);
      screen = Capture();
    }
    return screen;
  }
  std::string Tmux() const { return "tmux -L " + socket_; }
  std::string socket_;
  bool started_ = false;
};

std::pair<int, int> PlaceOf(const std::string& screen, const std::string& text);

std::string TmuxSession::WaitUntilPlaced(const std::string& text, int row, int col) {
  return WaitUntil([&](const std::string& s) { return PlaceOf(s, text) == std::make_pair(row, col); },
                   "\"" + text + "\" at row " + std::to_string(row) + ", column " + std::to_string(col));
}

// One program at 80 x 25 on the demo data, shared by the tests of the
// charts; each test starts and ends on the desktop.
class TerminalInTmux : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!HaveTool("tmux")) return;
    data_ = new DemoData;
    tmux_ = new TmuxSession(80, 25, std::string(ZOV_BINARY) + " --terminal --graphics text --data " + data_->path());
  }
  static void TearDownTestSuite() {
    delete tmux_;
    delete data_;
    tmux_ = nullptr;
    data_ = nullptr;
  }
  void SetUp() override {
    if (!HaveTool("tmux")) GTEST_SKIP() << "tmux is not installed";
    ASSERT_TRUE(tmux_->Started()) << "tmux is installed but did not start";
    // The desktop: the menu bar without a chart's key bar.
    std::string screen = tmux_->WaitFor("Grafik");
    for (int i = 0; i < 4 && screen.find("F10=Menu") != std::string::npos; ++i) {
      tmux_->Keys("Escape");
      screen = tmux_->Capture();
    }
    ASSERT_EQ(screen.find("F10=Menu"), std::string::npos) << screen;
  }
  TmuxSession& tmux() { return *tmux_; }

  static inline DemoData* data_ = nullptr;
  static inline TmuxSession* tmux_ = nullptr;
};

// From the desktop into the line chart of the first title of the list;
// the screen once the chart is drawn.
std::string OpenFirstLineChart(TmuxSession& tmux) {
  tmux.Keys("M-g");
  tmux.WaitFor("Liniengrafik");
  tmux.Keys("Enter");  // Liniengrafik
  tmux.WaitFor("Aktientitel");
  tmux.Keys("F1");
  tmux.Keys("Enter");  // the first title of the list
  return tmux.WaitFor("Tageskurse");
}

// The line chart's texts whole at their places and its lines as Braille
// dots over the whole terminal; ends on the desktop.
void CheckLineChartTexts(TmuxSession& tmux, int cols) {
  std::string chart = OpenFirstLineChart(tmux);
  // A scale label at the left, the date text, the key bar and the hint bar.
  EXPECT_TRUE(std::regex_search(chart, std::regex(R"(\d{2,}\.\d\d)"))) << chart;
  EXPECT_TRUE(std::regex_search(chart, std::regex(R"(Tageskurse: \d\d\.\d\d\.\d{4} bis \d\d\.\d\d\.\d{4})")))
      << chart;
  EXPECT_NE(chart.find("F10=Menu"), std::string::npos) << chart;
  // The hint bar's and the scale's texts whole, each in its own place: no
  // dot or frame inside them.
  for (const char* text : {"ALT-F10 = Hardcopy", "- Titel", "+ Titel", "Lin"})
    EXPECT_NE(chart.find(text), std::string::npos) << text << "\n" << chart;
  // The axes as box-drawing characters: the price axis a column of "│",
  // the time axis a row of "─".
  EXPECT_NE(chart.find("\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500"), std::string::npos) << chart;
  int rule = 0;
  for (std::size_t at = chart.find("\u2502"); at != std::string::npos; at = chart.find("\u2502", at + 1)) ++rule;
  EXPECT_GE(rule, 10) << chart;
  // The regression slope in its message box, gone again after a key.
  tmux.Keys("F3");
  std::string slope = tmux.WaitFor("Steigung");
  EXPECT_NE(slope.find("Bitte Taste dr\xC3\xBC" "cken"), std::string::npos) << slope;
  tmux.Keys("Space");
  tmux.WaitGone("Bitte Taste");
  // The second-title prompt and the legend, each gone when closed.
  tmux.Keys("F2");
  std::string prompt = tmux.WaitFor("2.Titel");
  EXPECT_NE(prompt.find("2.Titel (F1/rechte Maustaste = Auswahlfenster):"), std::string::npos) << prompt;
  tmux.Keys("Escape");
  tmux.WaitGone("2.Titel");
  tmux.Keys("F9");
  tmux.WaitFor("Legende");
  tmux.Keys("Space");
  tmux.WaitGone("Legende");
  // The parameters window, line by line.
  tmux.Keys("F1");
  std::string params = tmux.WaitFor("Skalierung");
  EXPECT_TRUE(std::regex_search(params, std::regex(R"(Skalierung\W+linear)"))) << params;
  EXPECT_TRUE(std::regex_search(params, std::regex(R"(Zwischenraum\W+\d+)"))) << params;
  EXPECT_NE(params.find("Abbruch"), std::string::npos) << params;
  tmux.Keys("Escape");
  std::string after = tmux.WaitGone("Skalierung");
  EXPECT_NE(after.find("F10=Menu"), std::string::npos) << "the key bar under it came back\n" << after;
  // The lines as Braille dots over the whole terminal.
  int braille = 0;
  for (std::size_t i = 0; i + 2 < after.size(); ++i)
    if (after.compare(i, 2, "\xE2\xA0") == 0 || after.compare(i, 2, "\xE2\xA1") == 0 ||
        after.compare(i, 2, "\xE2\xA2") == 0 || after.compare(i, 2, "\xE2\xA3") == 0)
      ++braille;
  EXPECT_GT(braille, cols * 2) << after;
  tmux.Keys("Escape");
}

TEST_F(TerminalInTmux, LineChartTextsAreReadableAsCharacters) { CheckLineChartTexts(tmux(), 80); }

TEST(TerminalInTmuxLarge, LineChartFillsALargerTerminalWithItsTextsWhole) {
  if (!HaveTool("tmux")) GTEST_SKIP() << "tmux is not installed";
  DemoData data;
  ASSERT_FALSE(data.path().empty());
  TmuxSession tmux(120, 40, std::string(ZOV_BINARY) + " --terminal --graphics text --data " + data.path());
  ASSERT_TRUE(tmux.Started()) << "tmux is installed but did not start";
  tmux.WaitFor("Grafik");
  CheckLineChartTexts(tmux, 120);
}

TEST_F(TerminalInTmux, PointAndFigureShowsCrossesAndNoughtsUnderItsTexts) {
  TmuxSession& tmux = this->tmux();
  tmux.Keys("M-g");
  tmux.WaitFor("P & F-Grafik");
  tmux.Keys("Down");
  tmux.Keys("Enter");  // P & F-Grafik
  tmux.WaitFor("Aktientitel");
  tmux.Keys("F1");
  tmux.Keys("Enter");
  std::string chart = tmux.WaitFor("Trends");
  // Rows of the plot (between the key bar and the hint bar) hold both marks.
  int crosses = 0, noughts = 0;
  for (char c : chart) {
    crosses += c == 'x';
    noughts += c == 'o';
  }
  EXPECT_GT(crosses, 20) << chart;
  EXPECT_GT(noughts, 20) << chart;
  // The marks never push into the texts.
  EXPECT_NE(chart.find("ESC=Ende"), std::string::npos) << chart;
  EXPECT_NE(chart.find("ALT-F10 = Hardcopy"), std::string::npos) << chart;
  EXPECT_TRUE(std::regex_search(chart, std::regex(R"(Tageskurse: \d\d\.\d\d\.\d{4} bis)"))) << chart;
  tmux.Keys("Escape");
}

TEST(TerminalInTmuxSmall, TooSmallTerminalTakesNoKeysAndItsRequestDoesNotWrap) {
  if (!HaveTool("tmux")) GTEST_SKIP() << "tmux is not installed";
  DemoData data;
  ASSERT_FALSE(data.path().empty());
  TmuxSession tmux(40, 20, std::string(ZOV_BINARY) + " --terminal --data " + data.path());
  ASSERT_TRUE(tmux.Started()) << "tmux is installed but did not start";
  std::string small = tmux.WaitFor("Terminal");
  // Every line of the request ends before the last column, and together
  // they say it whole.
  std::string joined;
  std::size_t start = 0;
  while (start < small.size()) {
    std::size_t end = small.find('\n', start);
    if (end == std::string::npos) end = small.size();
    std::string line = small.substr(start, end - start);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    std::size_t chars = 0;
    for (unsigned char c : line) chars += (c & 0xC0) != 0x80;
    EXPECT_LT(chars, 40u) << line;
    if (!line.empty()) joined += (joined.empty() ? "" : " ") + line;
    start = end + 1;
  }
  EXPECT_EQ(joined, "Bitte das Terminal auf mindestens 80 x 25 Zeichen vergr\xC3\xB6\xC3\x9F" "ern.");
  // Keys typed now must not reach the hidden menu.
  tmux.Send("M-g");
  tmux.Send("Enter");
  tmux.Send("F1");
  Pause(400);  // nothing shows them: the program is given the time to take them in
  tmux.Resize(80, 25);
  std::string big = tmux.WaitFor("Optionen");
  EXPECT_NE(big.find("Optionen"), std::string::npos) << big;
  EXPECT_EQ(big.find("Liniengrafik"), std::string::npos) << big;
  EXPECT_EQ(big.find("Aktientitel"), std::string::npos) << big;
}

// ---- the terminal itself: its description, its size, keys typed early ------

// Where text first shows on the screen: {row, column in characters}.
std::pair<int, int> PlaceOf(const std::string& screen, const std::string& text) {
  const std::size_t at = screen.find(text);
  if (at == std::string::npos) return {-1, -1};
  int row = 0, col = 0;
  for (std::size_t i = 0; i < at; ++i) {
    if (screen[i] == '\n') {
      ++row;
      col = 0;
    } else if ((static_cast<unsigned char>(screen[i]) & 0xC0) != 0x80) {
      ++col;
    }
  }
  return {row, col};
}

std::string ReadAll(const std::string& path) {
  std::string text;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
    std::fclose(f);
  }
  return text;
}

TEST(TerminalSetup, UnknownTermTakesACommonEntryAndSaysSoOnce) {
  if (!HaveTool("tmux")) GTEST_SKIP() << "tmux is not installed";
  DemoData data;
  ASSERT_FALSE(data.path().empty());
  const std::string errors = data.path() + "/stderr.txt";
  TmuxSession tmux(80, 25, "env TERM=zov-no-such-terminal " + std::string(ZOV_BINARY) +
                               " --terminal --graphics text --data " + data.path() + " 2>" + errors);
  ASSERT_TRUE(tmux.Started()) << "tmux is installed but did not start";
  tmux.WaitFor("Optionen");
  const std::string said = ReadAll(errors);
  EXPECT_EQ(said, "zov: TERM=zov-no-such-terminal ist hier unbekannt, ZOV nimmt xterm-256color.\n");
}

TEST(TerminalSetup, TextScreenSitsInTheMiddleOfALargerTerminal) {
  if (!HaveTool("tmux")) GTEST_SKIP() << "tmux is not installed";
  DemoData data;
  ASSERT_FALSE(data.path().empty());
  const std::string command = std::string(ZOV_BINARY) + " --terminal --graphics text --data " + data.path();
  TmuxSession small(80, 25, command);
  TmuxSession large(120, 40, command);
  ASSERT_TRUE(small.Started() && large.Started()) << "tmux is installed but did not start";
  const auto atHome = PlaceOf(small.WaitFor("Optionen"), "Optionen");
  const auto centred = PlaceOf(large.WaitFor("Optionen"), "Optionen");
  EXPECT_EQ(centred, std::make_pair(atHome.first + 7, atHome.second + 20));
  // A click where the terminal shows "Grafik" opens it (a mouse report as
  // the terminal sends it: press and release, columns and rows from 1).
  const auto grafik = PlaceOf(large.Capture(), "Grafik");
  const std::string at = {static_cast<char>(33 + grafik.second), static_cast<char>(33 + grafik.first)};
  large.Send("-l " + ShellQuoted("\033[M " + at));
  large.Send("-l " + ShellQuoted("\033[M#" + at));
  const std::string opened = large.WaitFor("Liniengrafik");
  EXPECT_EQ(PlaceOf(opened, "Liniengrafik").first, grafik.first + 2) << opened;
  large.Keys("Escape");
  // Made larger still, it moves to the new middle.
  large.Resize(160, 50);
  const std::string moved = large.WaitUntilPlaced("Optionen", atHome.first + 12, atHome.second + 40);
  EXPECT_EQ(PlaceOf(moved, "Optionen"), std::make_pair(atHome.first + 12, atHome.second + 40)) << moved;
}

TEST(TerminalSetup, ChartInATooSmallTerminalAsksToEnlargeInsteadOfCuttingItsTexts) {
  if (!HaveTool("tmux")) GTEST_SKIP() << "tmux is not installed";
  DemoData data;
  ASSERT_FALSE(data.path().empty());
  TmuxSession tmux(80, 25, std::string(ZOV_BINARY) + " --terminal --graphics text --data " + data.path());
  ASSERT_TRUE(tmux.Started()) << "tmux is installed but did not start";
  tmux.WaitFor("Grafik");
  OpenFirstLineChart(tmux);
  tmux.Resize(70, 20);
  const std::string small = tmux.WaitFor("mindestens 80 x 25");
  EXPECT_EQ(small.find("kurse"), std::string::npos) << small;
  tmux.Resize(80, 25);
  const std::string back = tmux.WaitFor("Tageskurse");
  EXPECT_EQ(back.find("mindestens"), std::string::npos) << back;
  tmux.Keys("Escape");
}

TEST(TerminalSetup, WithoutAUtf8LocaleFramesAreLineDrawingAndUmlautsSpeltOut) {
  if (!HaveTool("tmux")) GTEST_SKIP() << "tmux is not installed";
  DemoData data;
  ASSERT_FALSE(data.path().empty());
  TmuxSession tmux(80, 25, "env LANG=C LC_ALL=C " + std::string(ZOV_BINARY) + " --terminal --graphics text --data " +
                               data.path());
  ASSERT_TRUE(tmux.Started()) << "tmux is installed but did not start";
  tmux.WaitFor("Optionen");
  tmux.Keys("M-o");
  const std::string menu = tmux.WaitFor("Parameter");
  EXPECT_NE(menu.find("Aendern Parameter"), std::string::npos) << menu;
  EXPECT_NE(menu.find("Loeschen BTX"), std::string::npos) << menu;
  // The frame in the terminal's line-drawing set (switched to with SO).
  const std::string coded = tmux.CaptureWithCodes();
  EXPECT_NE(coded.find("\x0elqqq"), std::string::npos) << coded.substr(0, 400);
  tmux.Keys("Escape");
  // A chart's art: ASCII only (a Braille dot would show as rubbish).
  const std::string chart = OpenFirstLineChart(tmux);
  EXPECT_TRUE(std::all_of(chart.begin(), chart.end(), [](char c) { return static_cast<unsigned char>(c) < 128; }))
      << chart;
  EXPECT_NE(chart.find("|"), std::string::npos) << chart;  // the price axis
  tmux.Keys("Escape");
}

TEST(TerminalSetup, KeysTypedWhileTheTerminalIsAskedAreKept) {
  if (!HaveTool("tmux")) GTEST_SKIP() << "tmux is not installed";
  DemoData data;
  ASSERT_FALSE(data.path().empty());
  // auto: the program asks the terminal about pictures when it starts,
  // and the key arrives while it waits for the answers.
  TmuxSession tmux(80, 25, std::string(ZOV_BINARY) + " --terminal --graphics auto --data " + data.path());
  ASSERT_TRUE(tmux.Started()) << "tmux is installed but did not start";
  tmux.Send("M-g");
  const std::string menu = tmux.WaitFor("Liniengrafik");
  EXPECT_NE(menu.find("Liniengrafik"), std::string::npos) << menu;
}

// ---- xterm speaking sixel under Xvfb: the chart as pixels -------------------

// The program's output logged so far holds text.
bool LogShows(const std::string& log, const std::string& text) {
  const auto until = std::chrono::steady_clock::now() + kScreenTimeout;
  while (ReadAll(log).find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() > until) return false;
    Pause(50);
  }
  return true;
}

class XtermUnderXvfb : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "xterm", "xdotool", "import"})
      if (!HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::fflush(nullptr);
    xvfb_ = fork();
    if (xvfb_ == 0) {
      close(fds[0]);
      int devnull = open("/dev/null", O_RDWR);
      dup2(devnull, STDOUT_FILENO);
      dup2(devnull, STDERR_FILENO);
      std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c;
    while (poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb is installed but did not start";
    display_ = ":" + number;
  }
  void TearDown() override {
    if (xterm_ > 0) {
      kill(xterm_, SIGTERM);
      waitpid(xterm_, nullptr, 0);
    }
    if (xvfb_ > 0) {
      kill(xvfb_, SIGTERM);
      waitpid(xvfb_, nullptr, 0);
    }
  }
  // xterm as a sixel terminal with Alt as Esc, the program's output logged
  // to log (through script); returns once the desktop is drawn.
  void StartXterm(const std::string& dataDir, const std::string& log) {
    std::fflush(nullptr);
    log_ = log;
    xterm_ = fork();
    if (xterm_ == 0) {
      setenv("DISPLAY", display_.c_str(), 1);
      const std::string program = std::string(ZOV_BINARY) + " --terminal --data " + ShellQuoted(dataDir);
      execlp("xterm", "xterm", "-ti", "vt340", "-geometry", "120x45+0+0", "-xrm", "XTerm*metaSendsEscape: true",
             "-e", "script", "-qfc", program.c_str(), log.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    if (X("timeout 30 xdotool search --sync --pid " + std::to_string(xterm_)) != 0)
      ADD_FAILURE() << "xterm is installed but its window did not come";
    X("xdotool mousemove 300 300");  // no window manager: the keyboard follows the pointer
    // The desktop is drawn ("G" of Grafik is a hot letter in its own colour).
    if (!LogShows(log, "rafik")) ADD_FAILURE() << "the program drew no desktop";
  }
  // xterm with its own settings only, the program's output logged to log
  // (through script); returns once the window is there.
  void StartPlainXterm(const std::string& dataDir, const std::string& log) {
    std::fflush(nullptr);
    xterm_ = fork();
    if (xterm_ == 0) {
      setenv("DISPLAY", display_.c_str(), 1);
      const std::string program =
          std::string(ZOV_BINARY) + " --terminal --graphics text --data " + ShellQuoted(dataDir);
      execlp("xterm", "xterm", "-geometry", "100x30+0+0", "-e", "script", "-qfc", program.c_str(), log.c_str(),
             static_cast<char*>(nullptr));
      _exit(127);
    }
    if (X("timeout 30 xdotool search --sync --pid " + std::to_string(xterm_)) != 0)
      ADD_FAILURE() << "xterm is installed but its window did not come";
    X("xdotool mousemove 300 300");  // no window manager: the keyboard follows the pointer
  }
  // Waits (up to about 15 s) until the screenshot shows the chart.
  std::string WaitForChart(const std::string& path, std::uint32_t lineColour);
  int X(const std::string& cmd) {
    return std::system(("DISPLAY=" + display_ + " " + cmd + " >/dev/null 2>&1").c_str());
  }
  // Sends a key, then waits until the program has answered it: its output
  // grew and then stayed still for a moment. The test fails when nothing
  // comes.
  void Key(const std::string& key) {
    const std::size_t before = ReadAll(log_).size();
    X("xdotool key " + key);
    const auto until = std::chrono::steady_clock::now() + kScreenTimeout;
    std::size_t now = ReadAll(log_).size();
    while (now == before) {
      if (std::chrono::steady_clock::now() > until) {
        ADD_FAILURE() << "the program did not answer the key " << key;
        return;
      }
      Pause(20);
      now = ReadAll(log_).size();
    }
    for (std::size_t last = 0; now != last;) {
      last = now;
      Pause(200);
      now = ReadAll(log_).size();
    }
  }
  PngPicture Screenshot(const std::string& path) {
    X("import -window root " + ShellQuoted(path));
    PngPicture png;
    EXPECT_EQ(ReadPng(path, png), 0);
    return png;
  }

  std::string display_, log_;
  pid_t xvfb_ = 0, xterm_ = 0;
};

std::uint32_t At(const PngPicture& png, int x, int y) {
  const auto& p = png.pixels[static_cast<std::size_t>(y * png.width + x)];
  return (static_cast<std::uint32_t>(p.r) << 16) | (static_cast<std::uint32_t>(p.g) << 8) | p.b;
}

// Sixel gives colours in percent: allow its rounding.
bool Near(std::uint32_t got, std::uint32_t want) {
  for (int shift : {0, 8, 16})
    if (std::abs(static_cast<int>((got >> shift) & 255) - static_cast<int>((want >> shift) & 255)) > 4) return false;
  return true;
}

// Finds the chart picture (light cyan background, green bars) and checks
// its size and a few of its pixels. Result: a description of what is wrong.
std::string CheckChartPicture(const PngPicture& png, std::uint32_t lineColour) {
  // The top left corner: where the key bar's first green row starts; the
  // bar spans the picture's width.
  int x1 = -1, y1 = -1, w = 0;
  for (int y = 0; y < png.height && x1 < 0; ++y)
    for (int x = 0; x < png.width; ++x) {
      if (!Near(At(png, x, y), 0x55FF55)) continue;
      int run = 0;
      while (x + run < png.width && Near(At(png, x + run, y), 0x55FF55)) ++run;
      if (run >= 600) {
        x1 = x;
        y1 = y;
        w = run;
        break;
      }
      x += run;
    }
  if (x1 < 0) return "no key bar in the screenshot";
  const int k = (w + 20) / 640;
  if (k < 1) return "key bar only " + std::to_string(w) + " pixels wide";
  const int x2 = x1 + 640 * k - 1, y2 = y1 + 480 * k - 1;
  if (y2 >= png.height) return "the picture runs off the screen";
  // The picture's background inside and the hint bar at the bottom.
  if (!Near(At(png, x1 + 320 * k, y1 + 240 * k), 0x55FFFF) && !Near(At(png, x1 + 600 * k, y1 + 240 * k), 0x55FFFF))
    return "no chart background";
  if (!Near(At(png, x1 + 2 * k, y2 - 6 * k), 0x55FF55)) return "no hint bar at the bottom left";
  // The vertical axis: a long dark grey column left of the plot.
  int axis = -1;
  for (int x = x1; x < x1 + 120 * k && axis < 0; ++x) {
    int run = 0;
    for (int y = y1 + 60 * k; y < y1 + 400 * k; ++y) run += Near(At(png, x, y), 0x555555);
    if (run > 300 * k) axis = x;
  }
  if (axis < 0) return "no vertical axis";
  // The first series in its colour.
  int lit = 0;
  for (int y = y1 + 30 * k; y < y1 + 450 * k; ++y)
    for (int x = axis; x < x2; ++x) lit += Near(At(png, x, y), lineColour);
  if (lit < 200) return "the series is not drawn (" + std::to_string(lit) + " pixels)";
  return "";
}

std::string XtermUnderXvfb::WaitForChart(const std::string& path, std::uint32_t lineColour) {
  std::string problem;
  for (int i = 0; i < 15; ++i) {
    PngPicture png = Screenshot(path);
    problem = CheckChartPicture(png, lineColour);
    if (problem.empty()) break;
    Pause(1000);
  }
  return problem;
}

TEST_F(XtermUnderXvfb, AltLetterOpensTheMenuInXtermsDefaultSetup) {
  if (!HaveTool("script")) GTEST_SKIP() << "script is not installed";
  DemoData data;
  ASSERT_FALSE(data.path().empty());
  const std::string log = data.path() + "/xterm.log";
  StartPlainXterm(data.path(), log);
  ASSERT_FALSE(HasFailure());
  // The desktop is drawn ("G" of Grafik is a hot letter in its own colour).
  ASSERT_TRUE(LogShows(log, "rafik")) << ReadAll(log);
  X("xdotool key alt+g");
  EXPECT_TRUE(LogShows(log, "iniengrafik")) << "Alt-G opened no menu";
}

TEST_F(XtermUnderXvfb, LineAndPointAndFigureChartsAppearAsPixels) {
  DemoData data;
  ASSERT_FALSE(data.path().empty());
  StartXterm(data.path(), data.path() + "/xterm.log");
  ASSERT_FALSE(HasFailure());
  Key("alt+g");
  Key("Return");  // Liniengrafik
  Key("F1");
  Key("Return");
  const std::string shot = data.path() + "/line.png";
  EXPECT_EQ(WaitForChart(shot, 0xFF55FF), "") << shot;
  // Back on the text screen the picture is gone.
  Key("Escape");
  std::string gone;
  for (int i = 0; i < 10 && gone.empty(); ++i) {
    gone = CheckChartPicture(Screenshot(data.path() + "/text.png"), 0xFF55FF);
    if (gone.empty()) Pause(500);
  }
  EXPECT_NE(gone, "") << "the chart stayed on the text screen";
  Key("alt+g");
  Key("Down");
  Key("Return");  // P & F-Grafik
  Key("F1");
  Key("Return");
  // The crosses and noughts in the series colour, on the chart of the
  // Point & Figure key bar.
  const std::string pnfShot = data.path() + "/pnf.png";
  EXPECT_EQ(WaitForChart(pnfShot, 0xFF55FF), "") << pnfShot;
}

}  // namespace
}  // namespace zov
