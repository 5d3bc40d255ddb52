// The parameter record "CONFIG.ZOV" (current directory): 476 bytes, byte
// for byte as on disk. One global instance, `Config`, serves the whole run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "store/float48.h"

namespace zov {

struct ConfigRecord {
  CountedString<70> TitlePath;    // directory of TITEL.DAT, ends in '/'
  CountedString<70> PricePath;    // directory of the price files, ends in '/'
  std::uint8_t PrinterType = 0;       // 0 9-pin, 1 24-pin
  CountedString<2> BackupDrive;   // "A:"
  char EntryMode = 0;                 // 'A' all, 'B' one exchange, 'E' one title
  char ChartPriceKind = 0;            // 'T', 'W', 'M'
  std::uint8_t ChartScale = 0;        // 0 linear, 1 logarithmic
  std::uint8_t ChartSpacing = 0;
  std::uint8_t ChartVerticalLines = 0;  // 0 hidden, 1 drawn
  std::uint8_t ChartLineWidth = 0;      // 0 thin, 3 thick
  Int16LE MovingAverageDays;
  Int16LE TrendPoints;
  Float48 NetErrorLimit;
  CountedString<255> OverlayTitle;
  std::uint8_t PnfReversal = 0;
  std::uint8_t PnfMinTrend = 0;
  Int16LE AnalysisDays;
  Int16LE RsiDays;
  Int16LE OverboughtDays;
  Int16LE MomentumDays;
  Float48 BreakthroughPercent;
  CountedString<25> IndexTitle;
  CountedString<15> MarketExchange;
};

static_assert(sizeof(ConfigRecord) == 476 && alignof(ConfigRecord) == 1);
static_assert(offsetof(ConfigRecord, PricePath) == 71);
static_assert(offsetof(ConfigRecord, PrinterType) == 142);
static_assert(offsetof(ConfigRecord, BackupDrive) == 143);
static_assert(offsetof(ConfigRecord, EntryMode) == 146);
static_assert(offsetof(ConfigRecord, ChartPriceKind) == 147);
static_assert(offsetof(ConfigRecord, ChartScale) == 148);
static_assert(offsetof(ConfigRecord, ChartSpacing) == 149);
static_assert(offsetof(ConfigRecord, ChartVerticalLines) == 150);
static_assert(offsetof(ConfigRecord, ChartLineWidth) == 151);
static_assert(offsetof(ConfigRecord, MovingAverageDays) == 152);
static_assert(offsetof(ConfigRecord, TrendPoints) == 154);
static_assert(offsetof(ConfigRecord, NetErrorLimit) == 156);
static_assert(offsetof(ConfigRecord, OverlayTitle) == 162);
static_assert(offsetof(ConfigRecord, PnfReversal) == 418);
static_assert(offsetof(ConfigRecord, PnfMinTrend) == 419);
static_assert(offsetof(ConfigRecord, AnalysisDays) == 420);
static_assert(offsetof(ConfigRecord, RsiDays) == 422);
static_assert(offsetof(ConfigRecord, OverboughtDays) == 424);
static_assert(offsetof(ConfigRecord, MomentumDays) == 426);
static_assert(offsetof(ConfigRecord, BreakthroughPercent) == 428);
static_assert(offsetof(ConfigRecord, IndexTitle) == 434);
static_assert(offsetof(ConfigRecord, MarketExchange) == 460);

inline constexpr std::size_t kConfigRecordSize = 476;
inline constexpr std::string_view kConfigFileName = "CONFIG.ZOV";

// The default directory: "./", the data folder itself (the current
// directory), wherever the folder is later copied or moved.
std::string DefaultDataPath();
// A directory (CP437) that lies inside the current directory (the data
// folder), written relative to it: "./" for the folder itself, "./kurse/"
// below it. Any other directory text stays as it is.
std::string DataFolderRelative(std::string_view dir);
// True when a directory (TitlePath, PricePath) leads out of the data
// folder: an absolute path, a drive letter or ".." that does not end
// inside the current directory.
bool LeadsOutsideDataFolder(std::string_view dir);

// Which paths RepairMovedPaths set to the data folder.
inline constexpr unsigned kTitlePathRepaired = 1, kPricePathRepaired = 2;
// A folder that was copied or moved keeps the absolute paths it was set up
// with. Each of TitlePath and PricePath that names a directory which no
// longer exists is set to "./" when the data folder itself holds
// TITEL.DAT. The mask of the paths set; the record is not saved.
unsigned RepairMovedPaths(ConfigRecord& rec);
// Every field to its default (paths: DefaultDataPath()).
void SetConfigDefaults(ConfigRecord& rec);
// Reads CONFIG.ZOV from the current directory (its first 476 bytes; a
// longer file is kept as it is). A missing or short file (deleted) is
// replaced by the defaults, which are then saved; the result is then that
// of SaveConfig. 0 or a DOS-style error number.
[[nodiscard]] int LoadConfig(ConfigRecord& rec);
[[nodiscard]] int LoadConfig();  // the data set's record
// Replaces CONFIG.ZOV in the current directory with the record (written
// to a temporary file, synced, renamed over the old one). 0 or a DOS-style
// error number; the record itself is never changed.
[[nodiscard]] int SaveConfig(const ConfigRecord& rec);
[[nodiscard]] int SaveConfig();  // the data set's record

// Directory text (TitlePath, PricePath) trimmed of blanks, with a '/'
// appended when it is missing; "" stays "" (current directory).
std::string DirectoryPrefix(std::string_view dir);

}  // namespace zov
