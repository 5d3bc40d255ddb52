#include "store/config.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/strings.h"
#include "platform/cp437.h"
#include "platform/files.h"

namespace zov {

ConfigRecord Config;

namespace {

void SetF48(Float48& f, double v) { EncodeFloat48(v, f); }

// Reads up to size bytes; the count read, or -errno.
long ReadAll(int fd, void* buf, std::size_t size) {
  auto* p = static_cast<char*>(buf);
  std::size_t got = 0;
  while (got < size) {
    ssize_t n = read(fd, p + got, size - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return -errno;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return static_cast<long>(got);
}

std::string ConfigOsPath() {
  std::string os = ResolveExistingPath(kConfigFileName);
  return os.empty() ? OsPath(kConfigFileName) : os;
}

}  // namespace

std::string DefaultDataPath() {
  char buf[4096];
  if (!getcwd(buf, sizeof buf)) return "./";
  std::string utf8 = buf;
  if (!IsValidUtf8(utf8)) return "./";
  bool lossy = false;
  std::string cp = Utf8ToCp437(utf8, '?', &lossy);
  if (lossy) return "./";
  if (cp.empty() || cp.back() != '/') cp += '/';
  if (cp.size() > 70) return "./";
  return cp;
}

std::string DirectoryPrefix(std::string_view dir) {
  std::string d = Trim(dir);
  if (!d.empty() && d.back() != '/') d += '/';
  return d;
}

void SetConfigDefaults(ConfigRecord& rec) {
  rec = ConfigRecord{};
  rec.TitlePath.Set(DefaultDataPath());
  rec.PricePath = rec.TitlePath.View();
  rec.PrinterType = 0;
  rec.BackupDrive.Set("A:");
  rec.EntryMode = 'A';
  rec.ChartPriceKind = 'T';
  rec.ChartScale = 0;
  rec.ChartSpacing = 5;
  rec.ChartVerticalLines = 0;
  rec.ChartLineWidth = 3;
  rec.MovingAverageDays.Set(90);
  rec.TrendPoints.Set(30);
  SetF48(rec.NetErrorLimit, 0.025);
  rec.OverlayTitle.Set("DAX");
  rec.PnfReversal = 3;
  rec.PnfMinTrend = 3;
  rec.AnalysisDays.Set(50);
  rec.RsiDays.Set(25);
  rec.OverboughtDays.Set(20);
  rec.MomentumDays.Set(60);
  SetF48(rec.BreakthroughPercent, 2.5);
  rec.IndexTitle.Set("DAX");
  rec.MarketExchange.Set("Frankfurt");
}

int LoadConfig(ConfigRecord& rec) {
  std::string os = ResolveExistingPath(kConfigFileName);
  if (!os.empty()) {
    int fd = open(os.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      ConfigRecord tmp;
      long got = ReadAll(fd, &tmp, sizeof tmp);
      close(fd);
      if (got == static_cast<long>(sizeof tmp)) {
        rec = tmp;
        return 0;
      }
      // Too short or unreadable: it is replaced by the defaults.
      unlink(os.c_str());
    }
  }
  SetConfigDefaults(rec);
  return SaveConfig(rec);
}

int SaveConfig(const ConfigRecord& rec) {
  int err = WriteFileAtomic(ConfigOsPath(), &rec, sizeof rec);
  return DosErrorFromErrno(err);
}

}  // namespace zov
