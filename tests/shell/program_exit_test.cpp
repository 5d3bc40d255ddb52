// How the program ends when it cannot start or is told to stop: the exit
// status and the message of each screen option, no terminal, and a hang-up,
// terminate or interrupt signal while it runs in a terminal (a pseudo
// terminal of the test): the terminal is given back as it was, status 1.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "support/commands.h"
#include "support/data_dir.h"
#include "support/files.h"

namespace zov {
namespace {

using testing_support::ShellQuoted;

struct Outcome {
  int status = -1;
  std::string err;
};

// The program with the arguments (a shell word list), standard input from
// /dev/null and standard output thrown away.
Outcome RunZov(const std::string& args) {
  testing_support::TempFolder folder("zov-exit");
  const std::string errFile = folder.path() + "/err";
  const std::string line = std::string(ZOV_BINARY) + " " + args + " </dev/null >/dev/null 2>" + ShellQuoted(errFile);
  Outcome o;
  const int status = std::system(line.c_str());
  if (WIFEXITED(status)) o.status = WEXITSTATUS(status);
  o.err = testing_support::ReadAll(errFile);
  return o;
}

TEST(ProgramExit, ScreenOptionsAndAMissingTerminalEndWithTheirStatusAndMessage) {
  testing_support::TempFolder data("zov-data");
  const std::string dir = ShellQuoted(data.path());
  struct Case {
    std::string args;
    int status;
    const char* said;
  } cases[] = {
      {"VGA --help", 0, "Aufruf: zov [HERC|CGA|EGA|VGA] [Optionen]"},
      {"VGA -h", 0, "Aufruf: zov"},
      {"VGA --farbe", 2, "zov: unbekannte Option --farbe\nAufruf: zov"},
      {"VGA --data", 2, "zov: --data braucht einen Wert"},
      {"VGA --drive A", 2, "zov: --drive erwartet X=ORDNER"},
      {"VGA --graphics bunt", 2, "zov: --graphics erwartet auto, kitty, sixel, iterm2, text oder blocks"},
      {"--terminal --data " + dir + "/fehlt", 2, "zov: Datenordner"},
      {"--terminal --data " + dir, 2, "zov: kein Terminal gefunden."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    Outcome o = RunZov(c.args);
    EXPECT_EQ(o.status, c.status) << o.err;
    EXPECT_EQ(o.err.rfind(c.said, 0), 0u) << o.err;
  }
}

// The program in a pseudo terminal of 80 x 25.
class PseudoTerminal {
 public:
  explicit PseudoTerminal(const std::string& dataDir) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    ioctl(master_, TIOCSWINSZ, &size);
    tcgetattr(master_, &before_);
    const std::string slave = ptsname(master_);
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      const int fd = open(slave.c_str(), O_RDWR);
      if (fd < 0) _exit(127);
      ioctl(fd, TIOCSCTTY, 0);
      for (int target : {0, 1, 2}) dup2(fd, target);
      setenv("TERM", "xterm-256color", 1);
      execl(ZOV_BINARY, "zov", "--terminal", "--graphics", "text", "--data", dataDir.c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~PseudoTerminal() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }
  bool Started() const { return master_ >= 0 && pid_ > 0; }

  // Reads what the program writes until `text` has come (true), it has
  // written nothing for `quietMs` or ten seconds have passed.
  bool ReadUntil(const std::string& text, int quietMs = 10000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (output_.find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > until) return false;
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, quietMs) <= 0) return false;
      char buf[4096];
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) return false;  // the program closed the terminal
      output_.append(buf, static_cast<std::size_t>(n));
    }
    return true;
  }
  // Everything up to the program's end, then its exit status (-1: killed
  // by a signal or still running after 10 s).
  int WaitForEnd() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int status = 0;
    while (std::chrono::steady_clock::now() < until) {
      ReadUntil("\x01\x02 never", 50);
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        ended_ = true;
        ReadUntil("\x01\x02 never", 50);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
    }
    return -1;
  }
  termios Modes() const {
    termios t{};
    tcgetattr(master_, &t);
    return t;
  }

  const termios& before() const { return before_; }
  pid_t pid() const { return pid_; }
  std::string& output() { return output_; }

 private:
  int master_ = -1;
  pid_t pid_ = -1;
  bool ended_ = false;
  termios before_{};
  std::string output_;
};

TEST(ProgramExit, HangUpTerminateAndInterruptGiveTheTerminalBackWithStatusOne) {
  for (int sig : {SIGHUP, SIGTERM, SIGINT}) {
    SCOPED_TRACE(sig);
    testing_support::TempFolder data("zov-signal");
    PseudoTerminal term(data.path());
    ASSERT_TRUE(term.Started());
    ASSERT_TRUE(term.ReadUntil("das Programm zur Technischen Chartanalyse"))
        << "the desktop never came:\n" << term.output();
    // Raw keys while it runs.
    EXPECT_EQ(term.Modes().c_lflag & (ICANON | ECHO), 0u);
    term.output().clear();
    ASSERT_EQ(kill(term.pid(), sig), 0);
    EXPECT_EQ(term.WaitForEnd(), 1);
    // Out of the alternate screen with the cursor shown, the modes as before.
    EXPECT_NE(term.output().find("\033[?1049l"), std::string::npos) << term.output();
    EXPECT_NE(term.output().find("\033[?25h"), std::string::npos) << term.output();
    const termios after = term.Modes();
    EXPECT_EQ(after.c_lflag, term.before().c_lflag);
    EXPECT_EQ(after.c_iflag, term.before().c_iflag);
    EXPECT_EQ(after.c_oflag, term.before().c_oflag);
  }
}

}  // namespace
}  // namespace zov
