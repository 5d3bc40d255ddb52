#include "store/config.h"

#include <cstring>

#include "base/strings.h"
#include "base/cp437.h"
#include "platform/files/files.h"
#include "store/title_file.h"

namespace zov {

namespace {

// The defaults are constants well inside the range of a six-byte real.
void SetF48(Float48& f, double v) { (void)EncodeFloat48(v, f); }

std::string ConfigOsPath() {
  std::string os = ResolveExistingPath(kConfigFileName);
  return os.empty() ? OsPath(kConfigFileName) : os;
}

}  // namespace

std::string DefaultDataPath() { return "./"; }

namespace {

// The current directory as CP437 text ending in '/'; "" when it has no
// CP437 form.
std::string DataFolderText() {
  std::string utf8 = CurrentFolder();
  if (utf8.empty() || !IsValidUtf8(utf8)) return {};
  bool lossy = false;
  std::string cp = Utf8ToCp437(utf8, '?', &lossy);
  if (lossy) return {};
  if (cp.back() != '/') cp += '/';
  return cp;
}

// The real path of a directory text as CP437 ending in '/'; "" when it
// does not exist.
std::string RealDirectory(std::string_view dir) {
  std::string d = Trim(dir);
  std::string real = CanonicalPath(OsPath(d.empty() ? std::string(".") : d));
  if (real.empty() || !IsFolderPath(real) || !IsValidUtf8(real)) return {};
  bool lossy = false;
  std::string cp = Utf8ToCp437(real, '?', &lossy);
  if (lossy) return {};
  if (cp.back() != '/') cp += '/';
  return cp;
}

}  // namespace

std::string DataFolderRelative(std::string_view dir) {
  const std::string d = DirectoryPrefix(dir);
  const std::string folder = DataFolderText();
  if (d.empty() || folder.empty() || d[0] != '/') return std::string(dir);
  // As typed, or with its links resolved.
  for (const std::string& path : {d, RealDirectory(d)})
    if (!path.empty() && path.compare(0, folder.size(), folder) == 0) return "./" + path.substr(folder.size());
  return std::string(dir);
}

bool LeadsOutsideDataFolder(std::string_view dir) {
  std::string d = Trim(dir);
  if (d.empty()) return false;
  const std::string folder = RealDirectory(".");
  const std::string target = RealDirectory(d);
  if (folder.empty() || target.empty()) return d[0] == '/' || (d.size() > 1 && d[1] == ':') || d.find("..") != std::string::npos;
  return target.compare(0, folder.size(), folder) != 0;
}

unsigned RepairMovedPaths(ConfigRecord& rec) {
  if (ResolveExistingPath(kTitleFileName).empty()) return 0;
  unsigned repaired = 0;
  auto repair = [&](CountedString<70>& path, unsigned bit) {
    std::string d = Trim(path.View());
    if (d.empty() || !RealDirectory(d).empty()) return;
    path.Set(DefaultDataPath());
    repaired |= bit;
  };
  repair(rec.TitlePath, kTitlePathRepaired);
  repair(rec.PricePath, kPricePathRepaired);
  return repaired;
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
    int fd = -1;
    if (OpenFileForReading(os, fd) == 0) {
      ConfigRecord tmp;
      std::size_t got = 0;
      int rc = ReadNext(fd, &tmp, sizeof tmp, got);
      (void)CloseFile(fd);  // only read: its close loses nothing
      if (rc == 0 && got == sizeof tmp) {
        rec = tmp;
        return 0;
      }
      // Too short or unreadable: it is replaced by the defaults (the save
      // below reports a file that cannot be replaced).
      (void)RemoveFile(os);
    }
  }
  SetConfigDefaults(rec);
  return SaveConfig(rec);
}

int SaveConfig(const ConfigRecord& rec) {
  return WriteFileAtomic(ConfigOsPath(), &rec, sizeof rec);
}

}  // namespace zov
