// The BTX/ASCII price import (menu item "BTX/ASCII einlesen"): reads prices from a text
// file whose columns an import profile describes, either one price per
// line for the title whose WPK the line carries, or the whole file as the
// price history of one title merged with its old prices.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "maintenance/delimited_profiles.h"
#include "maintenance/import_detect.h"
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

// Why a line was not taken (ImportRun::Refusal).
enum class LineRefusal {
  None,
  BadDate,     // no valid date, and none given instead
  Weekend,     // a Saturday or Sunday not confirmed
  BadPrice,    // no number, no price above 0, or 0 given instead
  CtrlZ,       // a Ctrl-Z inside the file
  NotLater,    // its date is not after the title's last stored price
  FileError,   // the title's price file could not be read or written
};

// What became of a line, as the run tells its host.
enum class LineFate {
  Taken,       // stored
  PassedOver,  // a known title's line not stored (run.Current.Refusal says why)
  Unknown,     // a line whose WPK is blank or names no title
};

struct ImportRun;

// The side of a run that talks to the user: the dialog shows and asks on
// the screen, the command line reports on its output and never asks. The
// rules of the import live in the run alone.
class ImportHost {
 public:
  virtual ~ImportHost() = default;
  // The line run.Current.Line is about to be read.
  virtual void LineStarted(ImportRun&) {}
  // The line's date (run.Current.DateText, empty when not valid) cannot be used:
  // the date ("TT.MM.JJJJ") to use instead, or "" to pass the line over.
  virtual std::string AskDate(ImportRun& run, bool weekend) = 0;
  // The line's price text (run.Current.PriceText) is no number: the text to use
  // instead; "" or a text giving 0 passes the line over.
  virtual std::string AskPrice(ImportRun& run) = 0;
  // The fate of the line just read (run.Current.Refusal for one passed over).
  virtual void LineDone(ImportRun& run, LineFate fate) = 0;
  // An old price copied into the new file of the one-title way.
  virtual void TakenOver(ImportRun&, const PriceRecord&) {}
  // A failure the user must see.
  virtual void Message(std::string_view title, std::string_view l1, std::string_view l2 = {},
                       std::string_view l3 = {}, std::string_view l4 = {}) = 0;
  // After each line: 0 go on, 1 stop and keep what was stored, 2 stop and
  // take the run's prices out again.
  virtual int AbortWanted(ImportRun& run) = 0;
  // The many-titles way starts its lines.
  virtual void ManyTitlesStarted(ImportRun&) {}
  // Taking the prices of a run out again: start, each price, end.
  virtual void DeletionStarted(ImportRun&) {}
  virtual void PriceDeleted(ImportRun&, std::string_view /*wpk*/, const TitleNode&, std::string_view /*price*/) {}
  virtual void DeletionDone(ImportRun&) {}
  // The run is over (counts in run.Counts.Taken, run.Counts.PassedOver, run.Counts.Unknown).
  virtual void RunFinished(ImportRun&) {}
};

// The host of the dialog (the screen); a run without host uses it.
ImportHost& ScreenImportHost();

// The line log of a run of ImportManyTitles: TitlePath + "TempZov.~~~",
// one 2-byte record per line read ("W" written, "S" skipped), in line
// order. Writes are gathered in a small buffer.
struct ImportLogFile {
  int Fd = -1;
  std::string OsPathName;
  std::vector<char> Pending;
  std::int32_t Written = 0;  // records in the file and in Pending
  ImportHost* Host = nullptr;  // told of a failed write (nullptr: the screen)
  ImportLogFile() = default;
  ImportLogFile(const ImportLogFile&) = delete;
  ImportLogFile& operator=(const ImportLogFile&) = delete;
  ~ImportLogFile();
};

// What a run is given before it starts: the listing, how to read it and,
// for the one-title way, the title.
struct ImportInput {
  ImportProfile Profile;
  // The listing is delimited (CSV) when Delimited is set; Csv then holds
  // separator, decimal separator and quote.
  bool Delimited = false;
  DelimitedSettings Csv;
  ImportHost* Host = nullptr;  // nullptr: the screen
  std::string FileName;        // CP437, trimmed
  std::string CaptureDate;     // "TT.MM.JJJJ" when the profile has no date column
  std::string CaptureKey;
  TitleNode* Title = nullptr;  // the one-title way's title
  int CurrentYear = 0;         // for two-digit years
};

// The line being processed (ParseImportLine); each line overwrites it.
struct ImportLine {
  std::string Line;
  std::string WpkText;       // typed once (one-title way) or cut from the line
  std::string DateText;
  std::string DateField;     // the date as the line shows it
  std::string DateKey;
  std::string PriceText;
  Float48 Price;
  int Result = 0;
  LineRefusal Refusal = LineRefusal::None;
};

// Where the run stands and what became of its lines. Lines of data (blank
// lines and lines before the start line are not counted) by their fate.
struct ImportCounts {
  int LineNumber = 0;
  std::uint8_t ErrorCount = 0;
  int Taken = 0;
  int PassedOver = 0;
  int Unknown = 0;
};

// What the run builds as it needs it; the size is bounded by the title
// list, not by the text file.
struct ImportCaches {
  // Title of every WPK of the title list (first title of a WPK wins), and
  // the OS path of each title's price file.
  std::unordered_map<std::string, TitleNode*> TitleByWpk;
  bool TitleIndexBuilt = false;
  std::unordered_map<const TitleNode*, std::string> PricePathOf;
  // Record count of each price file before this run first wrote into it:
  // the run's own records all stand at or after it, so taking the prices
  // of an aborted run out again never cuts into older data.
  std::unordered_map<const TitleNode*, std::int32_t> CountBeforeRun;
  // The price files the run appends to, with their new records held in
  // blocks until a block is full, the run ends or asks the user anything.
  PriceFileCache Prices;
};

// State of one run (one text file).
struct ImportRun {
  ImportInput Input;
  ImportLine Current;
  ImportCounts Counts;
  ImportCaches Caches;

  TextLineReader Text;  // the listing, open while the run reads it
  ImportLogFile Log;
  // What a look at the whole listing found before the run (PrepareListing).
  ListingScan Scan;
  int ResultRow = 1;    // the result window's next row
  bool Stop = false;
  // A price file could not be opened, read or written, or the log not made.
  bool Failed = false;
  // The answer of a question the user abandoned (AbortWanted's numbers):
  // the run ends after the line.
  int AbortAnswer = 0;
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
// A year of two digits (where the template has two) follows the rule of
// ListingYear; a template of four year digits takes four digits only.
int ParseLineDate(const ImportProfile& profile, std::string_view line, std::string& dateText);

// Reads a number the way typed fields are read: blanks around it skipped;
// false when the text is not a number.
bool ReadNumberText(std::string_view text, double& value);
// A price text of a listing: as ReadNumberText, and a comma is the decimal
// separator when the text holds no point ("61,20"); a text with both takes
// the last of them as the decimal mark and the other as a grouping mark
// between groups of three digits ("1.061,20", "1,061.20").
bool ReadListingPrice(std::string_view text, double& value);

// The WPK, date and price texts of a line, by columns or by fields.
// dateText "TT.MM.JJJJ" or "" when not valid; weekday 0..6 or 7 (not valid).
struct LineCut {
  std::string Wpk;
  std::string DateText;
  int Weekday = 7;
  std::string DateField;  // the date as the line shows it
  std::string PriceText;  // as the line shows it
};
void CutImportLine(const ImportRun& run, std::string_view line, LineCut& cut);
// The price of a cut line; false when it is no number above 0.
bool CutPrice(const ImportRun& run, const LineCut& cut, std::string_view text, double& value);

// Title of a WPK text (trimmed, upper case); nullptr when unknown.
TitleNode* FindImportTitle(ImportRun& run, std::string_view wpk);

// Fills the line data of run.Current.Line (run.Current.Line, run.Counts.LineNumber set by the
// caller) and run.Current.Result; asks the host for a wrong date or price (the
// dialog on rows 22 and 23). With `log`, a line not taken gets its "S"
// record.
void ParseImportLine(ImportRun& run, bool log);

// Result window lines (window columns 2-78, rows 11-22).
void ShowImportedLine(ImportRun& run);
void ShowFailedLine(ImportRun& run);
void ShowPassedOverLine(ImportRun& run);
void ShowUnknownLine(ImportRun& run);
void ShowTakenOverLine(ImportRun& run, const PriceRecord& rec);
// The counts of a finished run, as the dialog shows them on row 22.
std::string ImportCountText(const ImportRun& run);

// One price per line into the price file of the line's title.
void ImportManyTitles(ImportRun& run);
// Takes the prices this run wrote out of their price files again; the
// KursMin/KursMax of each title touched follow its remaining prices.
void DeleteImportedPrices(ImportRun& run);
// The whole file as the price history of run.Input.Title, merged with its old
// prices into a new file that replaces the old one at the end. True when
// the run completed.
bool ImportOneTitle(ImportRun& run);
// Appends the daily records of `prices` to `merge` (new averages); the
// weekly and monthly records are dropped.
[[nodiscard]] Status CopyOldPrices(ImportRun& run, const PriceFile& prices, const PriceFile& merge);

// Opens run.Input.FileName and runs the way its profile names over it (the
// one-title way needs run.Input.Title; a profile without date column needs
// run.Input.CaptureDate), after a look at the whole listing (PrepareListing).
// Result 0, the error number of opening the file, kNotTextFile or
// kOtherDateForm (nothing stored then).
int ImportListing(ImportRun& run);

// The dialog of the menu item "BTX/ASCII einlesen".
void ImportPrices();

}  // namespace zov
