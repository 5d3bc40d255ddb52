// The BTX/ASCII price import (menu command 106): reads prices from a text
// file whose columns an import profile describes, either one price per
// line for the title whose WPK the line carries, or the whole file as the
// price history of one title merged with its old prices.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "maintenance/import_profiles.h"
#include "maintenance/text_lines.h"
#include "store/float48.h"
#include "store/price_file.h"
#include "store/price_file_cache.h"

namespace zov {

struct TitleNode;

// Per-line results of ParseImportLine.
inline constexpr int kLineTaken = 0;
inline constexpr int kLineSkipped = -1;   // passed over by the user, or its date stayed wrong
inline constexpr int kLineNoTitle = -2;   // blank or unknown WPK, or a blank line
inline constexpr int kLineBlank = -3;     // blank line of the one-title way

// The line log of a run of ImportManyTitles: TitlePath + "TempZov.~~~",
// one 2-byte record per line read ("W" written, "S" skipped), in line
// order. Writes are gathered in a small buffer.
struct ImportLogFile {
  int Fd = -1;
  std::string OsPathName;
  std::vector<char> Pending;
  std::int32_t Written = 0;  // records in the file and in Pending
  ImportLogFile() = default;
  ImportLogFile(const ImportLogFile&) = delete;
  ImportLogFile& operator=(const ImportLogFile&) = delete;
  ~ImportLogFile();
};

// State of one run (one text file).
struct ImportRun {
  ImportProfile Profile;
  std::string FileName;      // CP437, trimmed
  TextLineReader Text;
  std::string CaptureDate;   // "TT.MM.JJJJ" when the profile has no date column
  std::string CaptureKey;
  std::string WpkText;       // typed once (one-title way) or cut from the line
  TitleNode* Title = nullptr;
  int LineNumber = 0;
  std::uint8_t ErrorCount = 0;
  int ResultRow = 1;
  bool Stop = false;
  int CurrentYear = 0;

  // The line being processed (ParseImportLine).
  std::string Line;
  std::string DateText;
  std::string DateKey;
  std::string PriceText;
  Float48 Price;
  int Result = 0;

  ImportLogFile Log;

  // Title of every WPK of the title list (first title of a WPK wins), and
  // the OS path of each title's price file, both built as the run needs
  // them; their size is bounded by the title list, not by the text file.
  std::unordered_map<std::string, TitleNode*> TitleByWpk;
  bool TitleIndexBuilt = false;
  std::unordered_map<const TitleNode*, std::string> PricePathOf;
  // Record count of each price file before this run first wrote into it:
  // the run's own records all stand at or after it, so taking the prices
  // of an aborted run out again never cuts into older data.
  std::unordered_map<const TitleNode*, std::int32_t> CountBeforeRun;
  // The price files of the titles of recent lines, kept open with their
  // record counts and last records until the run ends or asks the user.
  PriceFileCache Prices;
};

// Fresh counters for a run; today's year for two-digit years.
void BeginImportRun(ImportRun& run);

// Reads a date at (column, row) with the template "99.99.9999". Esc ends
// at once (not valid); a date that is not valid or falls on a weekend is
// reported. True when the date may be used.
bool ReadCaptureDate(int column, int row, std::string& dateText, int& key);

// Cuts the date out of a line by the profile's positional template.
// dateText: "TT.MM.JJJJ" (empty when not valid). Result: the weekday
// (0 Sunday .. 6 Saturday) or 7 when the date is not valid.
int ParseLineDate(const ImportProfile& profile, std::string_view line, int currentYear,
                  std::string& dateText);

// Reads a number the way typed fields are read: blanks around it skipped;
// false when the text is not a number.
bool ReadNumberText(std::string_view text, double& value);

// Title of a WPK text (trimmed, upper case); nullptr when unknown.
TitleNode* FindImportTitle(ImportRun& run, std::string_view wpk);

// Fills the line data of run.Line (run.Line, run.LineNumber set by the
// caller) and run.Result; asks on rows 22 and 23 for a wrong date or
// price. With `log`, a line not taken gets its "S" record.
void ParseImportLine(ImportRun& run, bool log);

// Result window lines (window columns 2-78, rows 11-22).
void ShowImportedLine(ImportRun& run);
void ShowFailedLine(ImportRun& run);
void ShowTakenOverLine(ImportRun& run, const PriceRecord& rec);

// One price per line into the price file of the line's title.
void ImportManyTitles(ImportRun& run);
// Takes the prices this run wrote out of their price files again.
void DeleteImportedPrices(ImportRun& run);
// The whole file as the price history of run.Title, merged with its old
// prices into a new file that replaces the old one at the end. True when
// the run completed.
bool ImportOneTitle(ImportRun& run);
// Appends the daily records of `prices` to `merge` (new averages); the
// weekly and monthly records are dropped. 0 or an error number.
int CopyOldPrices(ImportRun& run, const PriceFile& prices, PriceFile& merge);

// Menu command 106.
void ImportPrices();

}  // namespace zov
