#include "platform/print/printer_port.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/print/escp_pdf.h"
#include "platform/files/settings.h"
#include "platform/machine/test_hooks.h"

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
  // A PDF target: the bytes of the printout are collected here.
  bool Collecting = false;
  std::string Bytes;
  std::string Where;  // the target's folder or queue when the job started
};

bool JobOpen(const PrintJob& job) { return job.Fd >= 0 || job.Collecting; }

PrinterTarget DefaultTarget() { return PrinterTarget{PrinterTargetKind::Pdf, ""}; }

struct PortState {
  PrinterTarget Target = DefaultTarget();
  bool Explicit = false;  // set by SetPrinterTarget rather than by the settings
  PrintJob Job;
  long FailAfter = -1;
  int FailErrno = EIO;
  std::string LastPdf;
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

// ---- PDF targets ----

constexpr const char* kPdfPrefix = "ZOV";
constexpr const char* kPdfSuffix = ".PDF";
constexpr int kPdfNumberDigits = 4;
constexpr const char* kPrintCommands[] = {"lp", "lpr"};

std::string PdfFolder(const std::string& where) { return where.empty() ? "." : where; }

// The folder, made with its parents when missing. 0 or an errno value.
[[nodiscard]] int MakeFolder(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
  if (errno != ENOENT) return errno;
  std::string parent = DirectoryOf(path);
  if (parent != path && parent != "." && parent != "/") {
    if (int err = MakeFolder(parent); err != 0) return err;
  }
  if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) return errno;
  return 0;
}

// Ready when the folder is writable, or when the nearest folder that
// exists above it is (the folder is made with the first printout).
bool PdfFolderUsable(const std::string& path) {
  std::string dir = path;
  for (;;) {
    struct stat st;
    if (stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode) && access(dir.c_str(), W_OK | X_OK) == 0;
    if (errno != ENOENT) return false;
    std::string parent = DirectoryOf(dir);
    if (parent == dir) return false;
    dir = parent;
  }
}

// The number after the highest "ZOVnnnn.PDF" of the folder (names in any
// case), so numbers are never used twice while the files are kept.
long NextPdfNumber(const std::string& folder) {
  long highest = 0;
  DIR* d = opendir(folder.c_str());
  if (!d) return 1;
  const std::string_view prefix = kPdfPrefix, suffix = kPdfSuffix;
  while (dirent* e = readdir(d)) {
    std::string_view name = e->d_name;
    if (name.size() <= prefix.size() + suffix.size()) continue;
    if (!StartsWithNoCase(name, "zov")) continue;
    std::string_view tail = name.substr(name.size() - suffix.size());
    if (!StartsWithNoCase(tail, ".pdf")) continue;
    std::string_view digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    bool allDigits = digits.size() <= 9;
    for (char c : digits) allDigits = allDigits && std::isdigit(static_cast<unsigned char>(c));
    if (!allDigits) continue;
    highest = std::max(highest, std::strtol(std::string(digits).c_str(), nullptr, 10));
  }
  closedir(d);
  return highest + 1;
}

std::string PdfName(long number) {
  char name[32];
  std::snprintf(name, sizeof name, "%s%0*ld%s", kPdfPrefix, kPdfNumberDigits, number, kPdfSuffix);
  return name;
}

// Gives a finished file its name without ever replacing a file of that
// name. 0, EEXIST or another errno value.
[[nodiscard]] int RenameWithoutReplacing(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without that rename: a link fails as well when the name
  // is taken.
  if (link(from.c_str(), to.c_str()) != 0) return errno;
  unlink(from.c_str());
  return 0;
}

// Writes all bytes to a file. 0 or an errno value.
[[nodiscard]] int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : EIO;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

// Writes the PDF of the bytes into a new scratch file `pattern`
// (mkstemps pattern with `suffixLength`), synced; a `shared` file gets the
// usual permissions, else it stays the user's own. Bytes that are a PDF
// document already (a picture printed as one) go in as they are. 0 or an
// errno value.
[[nodiscard]] int WritePdfFile(std::string& pattern, int suffixLength, bool shared, std::string_view bytes,
                               bool document) {
  int fd = mkstemps(pattern.data(), suffixLength);
  if (fd < 0) return errno;
  if (shared) {
    // Readable as any file the program writes, not only by its owner.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
  }
  int err = document ? WriteAll(fd, bytes) : WriteEscpPdf(bytes, PrinterPaper(), fd);
  if (err == 0 && fsync(fd) != 0) err = errno;
  if (close(fd) != 0 && err == 0) err = errno;
  if (err != 0) unlink(pattern.c_str());
  return err;
}

[[nodiscard]] int WritePdfPrintout(const std::string& where, std::string_view bytes, bool document,
                                   std::string& written) {
  written.clear();
  const std::string folder = PdfFolder(where);
  if (int err = MakeFolder(folder); err != 0) return err;
  std::string scratch = folder + "/" + kPdfPrefix + ".~XXXXXX";
  if (int err = WritePdfFile(scratch, 0, true, bytes, document); err != 0) return err;
  for (long number = NextPdfNumber(folder);; ++number) {
    std::string target = folder + "/" + PdfName(number);
    int err = RenameWithoutReplacing(scratch, target);
    if (err == EEXIST) continue;
    if (err != 0) {
      unlink(scratch.c_str());
      return err;
    }
    int dirFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
      fsync(dirFd);
      close(dirFd);
    }
    written = target;
    return 0;
  }
}

// The print command found on the search path, "" when there is none.
std::string FindPrintCommand(const char*& name) {
  const char* path = std::getenv("PATH");
  std::string_view dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
  for (const char* command : kPrintCommands) {
    std::size_t start = 0;
    while (start <= dirs.size()) {
      std::size_t end = dirs.find(':', start);
      if (end == std::string_view::npos) end = dirs.size();
      std::string dir(dirs.substr(start, end - start));
      if (dir.empty()) dir = ".";
      std::string candidate = dir + "/" + command;
      struct stat st;
      if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
          access(candidate.c_str(), X_OK) == 0) {
        name = command;
        return candidate;
      }
      start = end + 1;
    }
  }
  return {};
}

// Runs the print command on a PDF file, its arguments handed over as they
// are (no shell), and waits for it. 0 when it took the job.
[[nodiscard]] int SubmitToQueue(const std::string& queue, const std::string& pdfPath) {
  const char* name = nullptr;
  std::string program = FindPrintCommand(name);
  if (program.empty()) return ENOENT;
  const bool lpr = std::string_view(name) == "lpr";
  std::vector<std::string> args = {name};
  if (!queue.empty()) {
    args.push_back(lpr ? "-P" : "-d");
    args.push_back(queue);
  }
  args.push_back(pdfPath);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Its messages must not disturb the screen.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  int err = posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (err != 0) return err;
  int status = 0;
  pid_t r;
  do {
    r = waitpid(pid, &status, 0);
  } while (r < 0 && errno == EINTR);
  if (r != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return EIO;
  return 0;
}

[[nodiscard]] int PrintThroughQueue(const std::string& queue, std::string_view bytes, bool document) {
  const char* tmp = std::getenv("TMPDIR");
  std::string scratch = std::string(tmp && *tmp ? tmp : "/tmp") + "/zov-XXXXXX.pdf";
  constexpr int kSuffixLength = 4;  // ".pdf"
  if (int err = WritePdfFile(scratch, kSuffixLength, false, bytes, document); err != 0) return err;
  int err = SubmitToQueue(queue, scratch);
  unlink(scratch.c_str());
  return err;
}

bool QueueNameValid(std::string_view name) {
  if (!name.empty() && name.front() == '-') return false;
  for (char c : name) {
    bool ok = std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '-' ||
              c == '@' || c == '/' || c == '+';
    if (!ok) return false;
  }
  return true;
}

// Starts the command with a pipe on its standard input. Its output goes
// to /dev/null so it cannot disturb the screen.
[[nodiscard]] int StartCommand(const std::string& command, int& writeFd, pid_t& child) {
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
[[nodiscard]] int OpenJob(PortState& p) {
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
    case PrinterTargetKind::Pdf:
      err = MakeFolder(PdfFolder(p.Target.Where));
      job.Collecting = err == 0;
      break;
    case PrinterTargetKind::Queue: {
      const char* name = nullptr;
      err = FindPrintCommand(name).empty() ? ENOENT : 0;
      job.Collecting = err == 0;
      break;
    }
  }
  job.Where = p.Target.Where;
  return err;
}

// The collected printout of a PDF target as a file or a print job.
[[nodiscard]] std::uint8_t FinishPages(PortState& p) {
  PrintJob& job = p.Job;
  bool ok = !job.Failed;
  if (ok && !job.Bytes.empty()) {
    int err = job.Kind == PrinterTargetKind::Pdf ? WritePdfPrintout(job.Where, job.Bytes, false, p.LastPdf)
                                                 : PrintThroughQueue(job.Where, job.Bytes, false);
    ok = err == 0;
  }
  job = PrintJob{};
  return ok ? kPrinterStatusOk : kPrinterStatusFailed;
}

[[nodiscard]] std::uint8_t FinishJob(PortState& p) {
  PrintJob& job = p.Job;
  if (job.Collecting) return FinishPages(p);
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
  if (p.Explicit || JobOpen(p.Job)) return;
  PrinterTarget t;
  if (!ParsePrinterTarget(SettingValue("LPT1"), t)) t = DefaultTarget();
  p.Target = std::move(t);
}

[[nodiscard]] std::uint8_t WriteFailed(PrintJob& job, int err) {
  if (job.Kind == PrinterTargetKind::Command || err == EPIPE) job.Failed = true;
  return StatusForErrno(err, job.Kind);
}

PortState::~PortState() { (void)FinishJob(*this); }  // at exit: no one is left to tell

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
  } else if (StartsWithNoCase(spec, "pdf:") || StartsWithNoCase(spec, "lp:")) {
    const bool pdf = StartsWithNoCase(spec, "pdf:");
    t.Kind = pdf ? PrinterTargetKind::Pdf : PrinterTargetKind::Queue;
    std::string_view rest = spec.substr(pdf ? 4 : 3);
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    while (!rest.empty() && rest.back() == ' ') rest.remove_suffix(1);
    if (rest.find('\0') != std::string_view::npos) return false;
    if (!pdf && !QueueNameValid(rest)) return false;
    t.Where = rest;
    out = std::move(t);
    return true;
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
  (void)FinishJob(p);  // a printout still open is given up with its target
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
  if (JobOpen(p.Job)) {
    if (!p.Job.Failed) return kPrinterStatusOk;
    // A dead print command: give it up, so a new try starts a new one (its
    // failure is known; the target's status below is the answer).
    (void)FinishJob(p);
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
    case PrinterTargetKind::Pdf:
      return PdfFolderUsable(PdfFolder(where)) ? kPrinterStatusOk : kPrinterStatusFailed;
    case PrinterTargetKind::Queue: {
      const char* name = nullptr;
      return FindPrintCommand(name).empty() ? kPrinterStatusFailed : kPrinterStatusOk;
    }
  }
  return kPrinterStatusFailed;
}

std::uint8_t PrinterPortWrite(int port, std::string_view bytes, std::size_t& sent) {
  sent = 0;
  if (port != 0) return kPrinterTimeOut;
  PortState& p = Port();
  if (bytes.empty()) return p.Job.Failed ? kPrinterStatusFailed : kPrinterStatusOk;
  if (p.Job.Failed) return kPrinterStatusFailed;
  if (!JobOpen(p.Job)) {
    RefreshTarget(p);
    int err = OpenJob(p);
    if (err != 0) {
      p.Job = PrintJob{};
      return StatusForErrno(err, p.Target.Kind);
    }
  }
  PrintJob& job = p.Job;
  if (job.Collecting) {
    std::size_t want = bytes.size();
    if (p.FailAfter >= 0 && want > static_cast<std::size_t>(p.FailAfter))
      want = static_cast<std::size_t>(p.FailAfter);
    job.Bytes.append(bytes.substr(0, want));
    sent = want;
    if (p.FailAfter >= 0) p.FailAfter -= static_cast<long>(want);
    return sent == bytes.size() ? kPrinterStatusOk : StatusForErrno(p.FailErrno, job.Kind);
  }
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

bool PrinterJobOpen() { return JobOpen(Port().Job); }

const std::string& LastPdfPrintout() { return Port().LastPdf; }

PaperSize PrinterPaper() {
  PaperSize paper = PaperSize::A4;
  // A paper setting that is not known leaves A4.
  (void)ParsePaperSize(SettingValue(kPaperSetting), paper);
  return paper;
}

bool PrinterTargetTakesPdf() {
  const PrinterTargetKind kind = CurrentPrinterTarget().Kind;
  return kind == PrinterTargetKind::Pdf || kind == PrinterTargetKind::Queue;
}

std::uint8_t PrinterPortWriteDocument(int port, std::string_view pdf) {
  if (port != 0 || !PrinterTargetTakesPdf()) return kPrinterStatusFailed;
  if (PrinterJobOpen() && PrinterPortFinish(port) != kPrinterStatusOk) return kPrinterStatusFailed;
  const PrinterTarget& target = CurrentPrinterTarget();
  PortState& p = Port();
  const int err = target.Kind == PrinterTargetKind::Pdf ? WritePdfPrintout(target.Where, pdf, true, p.LastPdf)
                                                        : PrintThroughQueue(target.Where, pdf, true);
  return err == 0 ? kPrinterStatusOk : kPrinterStatusFailed;
}

void SetPrinterWriteFailureForTests(long bytes, int err) {
  Port().FailAfter = bytes;
  Port().FailErrno = err;
}

}  // namespace zov
