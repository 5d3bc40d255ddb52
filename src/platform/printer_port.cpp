#include "platform/printer_port.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>

#include "platform/settings.h"

namespace zov {
namespace {

constexpr const char* kShell = "/bin/sh";

struct PrintJob {
  int Fd = -1;
  pid_t Child = -1;
  PrinterTargetKind Kind = PrinterTargetKind::File;
  // The receiving command is gone: nothing more of this job can be
  // delivered. (A file or device may take the bytes on a later try.)
  bool Failed = false;
};

struct PortState {
  PrinterTarget Target{PrinterTargetKind::File, std::string(kDefaultPrinterFile)};
  bool Explicit = false;  // set by SetPrinterTarget rather than by the settings
  PrintJob Job;
  long FailAfter = -1;
  int FailErrno = EIO;
  ~PortState();
};

PortState& Port() {
  static PortState state;
  return state;
}

std::uint8_t StatusForErrno(int err, PrinterTargetKind kind) {
  switch (err) {
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
    case ETIMEDOUT:
    case EBUSY:
      return kPrinterTimeOut;
    case ENOSPC:
      // A printer device reports paper out this way; a full disk under a
      // file target is an I/O error.
      return kind == PrinterTargetKind::Device ? kPrinterOutOfPaper : kPrinterStatusFailed;
    default:
      return kPrinterStatusFailed;
  }
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  return true;
}

std::string DirectoryOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Starts the command with a pipe on its standard input. Its output goes
// to /dev/null so it cannot disturb the screen.
int StartCommand(const std::string& command, int& writeFd, pid_t& child) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return errno;
  // A command that ends early must give a write error, not end the program.
  struct sigaction current{};
  if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
    signal(SIGPIPE, SIG_IGN);
  pid_t pid = fork();
  if (pid < 0) {
    int err = errno;
    close(fds[0]);
    close(fds[1]);
    return err;
  }
  if (pid == 0) {
    signal(SIGPIPE, SIG_DFL);
    int devNull = open("/dev/null", O_RDWR);
    dup2(fds[0], 0);
    if (devNull >= 0) {
      dup2(devNull, 1);
      dup2(devNull, 2);
    }
    for (int fd = 3; fd < 1024; ++fd) close(fd);
    execl(kShell, "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[0]);
  writeFd = fds[1];
  child = pid;
  return 0;
}

// Opens the job of the current target; 0 or an errno value.
int OpenJob(PortState& p) {
  PrintJob& job = p.Job;
  job = PrintJob{};
  job.Kind = p.Target.Kind;
  int err = 0;
  switch (p.Target.Kind) {
    case PrinterTargetKind::File:
      job.Fd = open(p.Target.Where.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK,
                    0666);
      if (job.Fd < 0) err = errno;
      break;
    case PrinterTargetKind::Device:
      // Never created: a missing device is a printer that is not there.
      job.Fd = open(p.Target.Where.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
      if (job.Fd < 0) err = errno;
      break;
    case PrinterTargetKind::Command:
      err = StartCommand(p.Target.Where, job.Fd, job.Child);
      if (err == 0) fcntl(job.Fd, F_SETFL, fcntl(job.Fd, F_GETFL) | O_NONBLOCK);
      break;
  }
  return err;
}

std::uint8_t FinishJob(PortState& p) {
  PrintJob& job = p.Job;
  if (job.Fd < 0 && job.Child < 0) {
    job = PrintJob{};
    return kPrinterStatusOk;
  }
  bool ok = !job.Failed;
  if (job.Fd >= 0 && close(job.Fd) != 0) ok = false;
  if (job.Child > 0) {
    int status = 0;
    pid_t r;
    do {
      r = waitpid(job.Child, &status, 0);
    } while (r < 0 && errno == EINTR);
    if (r != job.Child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) ok = false;
  }
  job = PrintJob{};
  return ok ? kPrinterStatusOk : kPrinterStatusFailed;
}

// Unless the program set a target itself, the settings' "LPT1" decides
// (the settings file, or the command line over it); else the default.
// A printout in progress keeps the target it started with.
void RefreshTarget(PortState& p) {
  if (p.Explicit || p.Job.Fd >= 0) return;
  PrinterTarget t;
  if (!ParsePrinterTarget(SettingValue("LPT1"), t)) t = PrinterTarget{PrinterTargetKind::File, std::string(kDefaultPrinterFile)};
  p.Target = std::move(t);
}

std::uint8_t WriteFailed(PrintJob& job, int err) {
  if (job.Kind == PrinterTargetKind::Command || err == EPIPE) job.Failed = true;
  return StatusForErrno(err, job.Kind);
}

PortState::~PortState() { FinishJob(*this); }

}  // namespace

bool ParsePrinterTarget(std::string_view spec, PrinterTarget& out) {
  PrinterTarget t;
  if (StartsWithNoCase(spec, "file:")) {
    t.Kind = PrinterTargetKind::File;
    t.Where = spec.substr(5);
  } else if (StartsWithNoCase(spec, "device:")) {
    t.Kind = PrinterTargetKind::Device;
    t.Where = spec.substr(7);
  } else if (StartsWithNoCase(spec, "command:")) {
    t.Kind = PrinterTargetKind::Command;
    t.Where = spec.substr(8);
  } else {
    t.Kind = PrinterTargetKind::File;
    t.Where = spec;
  }
  std::size_t first = t.Where.find_first_not_of(' ');
  if (first == std::string::npos) return false;
  if (t.Kind != PrinterTargetKind::Command) {
    t.Where = t.Where.substr(first);
    while (!t.Where.empty() && t.Where.back() == ' ') t.Where.pop_back();
  }
  if (t.Where.find('\0') != std::string::npos) return false;
  out = std::move(t);
  return true;
}

bool SetPrinterTarget(std::string_view spec) {
  PrinterTarget t;
  if (!spec.empty() && !ParsePrinterTarget(spec, t)) return false;
  PortState& p = Port();
  FinishJob(p);
  p.Explicit = !spec.empty();
  if (p.Explicit) p.Target = std::move(t);
  RefreshTarget(p);
  return true;
}

const PrinterTarget& CurrentPrinterTarget() {
  RefreshTarget(Port());
  return Port().Target;
}

std::uint8_t PrinterPortStatus(int port) {
  if (port != 0) return kPrinterTimeOut;
  PortState& p = Port();
  RefreshTarget(p);
  if (p.Job.Fd >= 0) {
    if (!p.Job.Failed) return kPrinterStatusOk;
    // A dead print command: give it up, so a new try starts a new one.
    FinishJob(p);
  }
  const std::string& where = p.Target.Where;
  switch (p.Target.Kind) {
    case PrinterTargetKind::File: {
      // Tested without creating the file: an existing one must open for
      // appending, a new one needs a writable folder.
      struct stat st;
      if (stat(where.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return kPrinterStatusFailed;
        int fd = open(where.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (fd < 0) return StatusForErrno(errno, PrinterTargetKind::File);
        close(fd);
        return kPrinterStatusOk;
      }
      if (errno != ENOENT) return StatusForErrno(errno, PrinterTargetKind::File);
      std::string dir = DirectoryOf(where);
      if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || access(dir.c_str(), W_OK | X_OK) != 0)
        return kPrinterStatusFailed;
      return kPrinterStatusOk;
    }
    case PrinterTargetKind::Device: {
      int fd = open(where.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
      if (fd < 0) return StatusForErrno(errno, PrinterTargetKind::Device);
      close(fd);
      return kPrinterStatusOk;
    }
    case PrinterTargetKind::Command:
      return access(kShell, X_OK) == 0 ? kPrinterStatusOk : kPrinterStatusFailed;
  }
  return kPrinterStatusFailed;
}

std::uint8_t PrinterPortWrite(int port, std::string_view bytes, std::size_t& sent) {
  sent = 0;
  if (port != 0) return kPrinterTimeOut;
  PortState& p = Port();
  if (bytes.empty()) return p.Job.Failed ? kPrinterStatusFailed : kPrinterStatusOk;
  if (p.Job.Failed) return kPrinterStatusFailed;
  if (p.Job.Fd < 0) {
    RefreshTarget(p);
    int err = OpenJob(p);
    if (err != 0) {
      p.Job = PrintJob{};
      return StatusForErrno(err, p.Target.Kind);
    }
  }
  PrintJob& job = p.Job;
  while (sent < bytes.size()) {
    std::size_t want = bytes.size() - sent;
    if (p.FailAfter >= 0) {
      if (p.FailAfter == 0) return WriteFailed(job, p.FailErrno);
      if (want > static_cast<std::size_t>(p.FailAfter)) want = static_cast<std::size_t>(p.FailAfter);
    }
    ssize_t n = write(job.Fd, bytes.data() + sent, want);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
      if (p.FailAfter > 0) p.FailAfter -= n;
      continue;
    }
    int err = n < 0 ? errno : EIO;
    if (err == EINTR) continue;
    if (err == EAGAIN || err == EWOULDBLOCK) {
      pollfd pfd{job.Fd, POLLOUT, 0};
      int r = poll(&pfd, 1, kPrinterTimeOutMs);
      if (r > 0 && (pfd.revents & POLLOUT)) continue;
      if (r < 0 && errno == EINTR) continue;
      if (r == 0) return WriteFailed(job, ETIMEDOUT);
      err = EIO;
    }
    return WriteFailed(job, err);
  }
  return kPrinterStatusOk;
}

std::uint8_t PrinterPortFinish(int port) {
  if (port != 0) return kPrinterTimeOut;
  return FinishJob(Port());
}

bool PrinterJobOpen() { return Port().Job.Fd >= 0; }

void SetPrinterWriteFailureForTests(long bytes, int err) {
  Port().FailAfter = bytes;
  Port().FailErrno = err;
}

}  // namespace zov
