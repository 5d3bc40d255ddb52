#include "maintenance/price_import.h"

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cmath>
#include <memory>

#include "base/strings.h"
#include "maintenance/price_entry.h"
#include "platform/machine/clock.h"
#include "platform/machine/console.h"
#include "base/cp437.h"
#include "platform/files/files.h"
#include "platform/files/result_codes.h"
#include "store/config.h"
#include "store/data_set.h"
#include "store/dates.h"
#include "store/lists.h"
#include "store/price_file.h"
#include "store/status.h"
#include "ui/boxes.h"
#include "ui/edit_field.h"
#include "ui/folder_lock.h"
#include "ui/pickers.h"
#include "ui/screen.h"
#include "ui/screen_state.h"

namespace zov {
namespace {

constexpr std::string_view kDiskError = "Diskette/Plattenfehler";
constexpr std::string_view kAbortHint = "Abbruch mit <ESC> !";
constexpr std::size_t kLogBlock = 4096;
constexpr std::int32_t kSearchBlock = 256;

std::string RightAligned(long v, int width) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%*ld", width, v);
  return buf;
}

// Characters 1-based from `from` to `to` (both included), fewer when the
// line is shorter.
std::string Columns(std::string_view line, int from, int to) {
  if (from < 1) from = 1;
  if (to < from || static_cast<std::size_t>(from) > line.size()) return {};
  std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(to - from + 1), line.size() - (from - 1));
  return std::string(line.substr(static_cast<std::size_t>(from - 1), n));
}

bool Blank(std::string_view s) {
  for (char c : s)
    if (c != ' ') return false;
  return true;
}

// Text from a listing as it may go through the text output: the codes
// that would act as bell, backspace or line ends are shown as blanks.
std::string Shown(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c == key::kCtrlG || c == key::kBackspace || c == key::kLineFeed || c == key::kEnter) c = ' ';
  return out;
}

void DeskColours() {
  TextColor(TheMachine().ScreenPalette.DeskText);
  TextBackground(TheMachine().ScreenPalette.DeskBack);
}

void WriteDesk(int x, int y, std::string_view text) {
  DeskColours();
  WriteAt(x, y, text);
}

void ClearPromptRows() {
  WriteDesk(3, 22, std::string(64, ' '));
  WriteDesk(3, 23, std::string(62, ' '));
  WriteDesk(29, 23, kAbortHint);
}

// ---- failures of the run's files

// The indent of a failure's text in the box, and of its "Bitte prüfen !".
struct FailureIndent {
  int What;
  int Check;
};

FailureIndent IndentOf(const Status& st) {
  if (st.kind() == FileKind::ScratchFile) return {2, 13};
  if (st.kind() == FileKind::TitleFile) return {2, 14};
  switch (st.action()) {
    case FileAction::Open: return {5, 14};
    case FileAction::Read: return {6, 16};
    case FileAction::Write: return {4, 14};
  }
  return {0, 0};
}

// The box of a failed file operation: what failed, the file, and the
// request to look at it.
void ShowFileFailure(ImportHost& host, const Status& st) {
  const FailureIndent in = IndentOf(st);
  host.Message(kDiskError, "", std::string(static_cast<std::size_t>(in.What), ' ') + std::string(st.what()),
               st.file(), std::string(static_cast<std::size_t>(in.Check), ' ') + std::string("Bitte prüfen ! "_cp));
}

// The line log as the user knows it (the title folder as typed).
std::string LogPathShown() { return Trim(Data().Config.TitlePath.View()) + std::string(kScratchFileName); }

// ---- line log

// A failure is reported unless `quiet` (a log closed on the way out).
int LogFlush(ImportLogFile& log, bool quiet = false) {
  if (log.Fd < 0 || log.Pending.empty()) return 0;
  int rc = WriteNext(log.Fd, log.Pending.data(), log.Pending.size());
  log.Pending.clear();
  // After a failed write the log is given up; its close adds nothing.
  if (rc != 0 && quiet) (void)CloseFile(log.Fd);
  if (rc != 0 && !quiet) {
    // Without its log the run's prices can no longer be taken out again;
    // the user hears of it once, and the log is written no further.
    (void)CloseFile(log.Fd);
    ShowFileFailure(log.Host ? *log.Host : ScreenImportHost(),
                    Status(rc, FileAction::Write, FileKind::ScratchFile, LogPathShown()));
  }
  return rc;
}

void LogClose(ImportLogFile& log, bool quiet = false) {
  (void)LogFlush(log, quiet);  // reported inside unless quiet
  (void)CloseFile(log.Fd);     // a scratch file: its flushed records are all it holds
}

void LogPut(ImportLogFile& log, char mark) {
  if (log.Fd < 0) return;
  log.Pending.push_back(1);  // a counted string of one character
  log.Pending.push_back(mark);
  ++log.Written;
  if (log.Pending.size() >= kLogBlock) (void)LogFlush(log);  // a failure is shown inside
}

std::string LogPath() { return DirectoryPrefix(Data().Config.TitlePath.View()) + std::string(kScratchFileName); }

int LogCreate(ImportLogFile& log) {
  LogClose(log);
  log.Pending.clear();
  log.Pending.reserve(kLogBlock + 2);
  log.Written = 0;
  log.OsPathName = OsPath(LogPath());
  int fd = -1;
  if (int rc = OpenFileForWriting(log.OsPathName, WriteOpen::Scratch, fd); rc != 0) return rc;
  log.Fd = fd;
  return 0;
}

// Sequential reading of the log during the deletion.
struct LogReader {
  int Fd = -1;
  char Buf[kLogBlock];
  std::size_t Pos = 0, End = 0;
  ~LogReader() { (void)CloseFile(Fd); }  // only read
  // The mark of the next record; ' ' at the end of the log.
  char Next() {
    if (Pos + 2 > End) {
      std::size_t keep = End - Pos;
      if (keep > 0) Buf[0] = Buf[Pos];
      std::size_t n = 0;
      if (Fd >= 0 && ReadNext(Fd, Buf + keep, sizeof Buf - keep, n) != 0) n = 0;
      End = keep + n;
      Pos = 0;
      if (End < 2) return ' ';
    }
    char mark = Buf[Pos + 1];
    Pos += 2;
    return mark;
  }
};

// ---- price files of the run

Status OpenTitlePrices(ImportRun& run, const TitleNode& title) {
  auto it = run.Caches.PricePathOf.find(&title);
  if (it == run.Caches.PricePathOf.end()) {
    std::string path;
    if (Status st = Data().PriceFilePath(title.DosName.View(), path); !st.ok()) return st;
    it = run.Caches.PricePathOf.emplace(&title, OsPath(path)).first;
  }
  return run.Caches.Prices.Use(&title, it->second);
}

std::string PricePathAndName(const TitleNode& title) {
  return PriceFileShown(Data().Config.PricePath.View(), title.DosName.View());
}

// The code of an operation on the title's price file as a Status.
Status PriceFileStatus(int code, FileAction action, const TitleNode& title) {
  return Status::Of(code, action, FileKind::PriceFile, PricePathAndName(title));
}

ImportHost& HostOf(ImportRun& run) { return run.Input.Host ? *run.Input.Host : ScreenImportHost(); }

// Every held record is written and no price file stays open while the
// user is asked or told something. Each block that did not reach its file
// is reported; the lines of the many-titles way it held count as passed
// over. The number of such failures.
int CloseTitlePrices(ImportRun& run) {
  run.Caches.Prices.CloseAll();
  std::vector<HeldWriteFailure> failures = run.Caches.Prices.TakeFailures();
  for (const HeldWriteFailure& f : failures) {
    run.Failed = true;
    ++run.Counts.ErrorCount;
    if (run.Input.Profile.WpkColumn > 0) {
      run.Counts.Taken -= f.LostDaily;
      run.Counts.PassedOver += f.LostDaily;
    }
    ShowFileFailure(HostOf(run), Status(f.Code != 0 ? f.Code : kDiskFull, FileAction::Write, FileKind::PriceFile,
                                        f.Title ? PricePathAndName(*f.Title) : f.OsPath));
  }
  return static_cast<int>(failures.size());
}

// Reports a failed operation of the run once. The held records go out
// first (a block that does not reach its file is reported with that file);
// a failed write of a price file that such a block already reported is
// not told again.
void ReportFailure(ImportRun& run, const Status& st) {
  run.Failed = true;
  const bool heldFailed = CloseTitlePrices(run) != 0;
  if (heldFailed && st.kind() == FileKind::PriceFile && st.action() == FileAction::Write) return;
  ShowFileFailure(HostOf(run), st);
}

// Appends a daily record to the merge file of the one-title way, through
// the run's price files.
Status AppendMerged(ImportRun& run, const PriceFile& merge, const PriceRecord& rec, bool* stored = nullptr) {
  if (Status st = run.Caches.Prices.Use(&merge, merge.OsPathName); !st.ok()) return st;
  return run.Caches.Prices.AppendDaily(*run.Input.Title, rec, AppendVariant::Import, stored);
}

// Counts the fate of a line and tells the host.
void LineFinished(ImportRun& run, LineFate fate) {
  if (fate == LineFate::Taken) ++run.Counts.Taken;
  else if (fate == LineFate::PassedOver) ++run.Counts.PassedOver;
  else ++run.Counts.Unknown;
  HostOf(run).LineDone(run, fate);
}

// "BTX/ASCII-Einlesen abbrechen ?": 0 go on, 1 stop and keep, 2 stop and
// take the prices out again.
int AskAbort() {
  if (!AskJaNein("BTX/ASCII-Einlesen abbrechen ?", true)) return 0;
  if (AskJaNein("Eingelesene Kurse löschen ?"_cp, true) && AskJaNein("Wollen Sie wirklich löschen ?"_cp, true))
    return 2;
  return 1;
}

bool IsDateDigitsValid(std::string& text) {
  for (char& c : text)
    if (c == ' ') c = '0';
  return DateValid(ScreenDateToKey(text));
}

// The user abandoned the question of a line (Esc, "Eingabe abbrechen ?"
// Ja): the line is not stored and the run ends, its prices kept or taken
// out again (AbortWanted's numbers).
int AskEndOfRun() { return AskJaNein("Eingelesene Kurse löschen ?"_cp, false) ? 2 : 1; }

// Reads a line's date again on row 23; returns the accepted text or "".
// `abandoned` tells that the user left the question with Esc.
std::string AskLineDate(std::string dateText, bool weekend, bool& abandoned) {
  abandoned = false;
  if (weekend)
    WriteDesk(3, 22, "Datum war Wochenende, Neueingabe, oder <RETURN> für gültig !"_cp);
  else
    WriteDesk(3, 22, "Datum fehlerhaft, Neueingabe, oder <RETURN> für überlesen !"_cp);
  WriteDesk(3, 23, "Datum im Format TT.MM.JJJJ : ");
  for (;;) {
    std::string copy = dateText;
    if (!weekend) dateText = "  .  .    ";
    int key = 0;
    EditField(32, 23, dateText, "99.99.9999", key);
    if (key == key::kEsc) {
      abandoned = true;
      return {};
    }
    std::string t = Trim(dateText);
    // A field holding nothing but its two points counts as emptied.
    std::string digits;
    for (char c : t)
      if (c != ' ') digits += c;
    if (digits.empty() || digits == "..") return {};
    if (IsDateDigitsValid(t)) return t;
    if (weekend) dateText = copy;
  }
}

}  // namespace

ImportLogFile::~ImportLogFile() { LogClose(*this, true); }

void BeginImportRun(ImportRun& run) {
  run.Counts.LineNumber = 0;
  run.Counts.Taken = run.Counts.PassedOver = run.Counts.Unknown = 0;
  run.Failed = false;
  run.Current.Refusal = LineRefusal::None;
  run.Counts.ErrorCount = 0;
  run.ResultRow = 1;
  run.Stop = false;
  run.Input.CurrentYear = GetSystemDate().year;
  run.Caches.CountBeforeRun.clear();
  run.Caches.PricePathOf.clear();
  run.Caches.TitleByWpk.clear();
  run.Caches.TitleIndexBuilt = false;
  CloseTitlePrices(run);
}

bool ReadNumberText(std::string_view text, double& value) {
  std::string t = Trim(text);
  if (t.empty()) return false;
  std::size_t i = 0;
  if (t[i] == '+' || t[i] == '-') ++i;
  std::size_t digits = 0;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++digits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < t.size() && (t[i] == 'E' || t[i] == 'e')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t exp = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++exp;
    if (exp == 0) return false;
  }
  if (i != t.size()) return false;
  value = std::strtod(t.c_str(), nullptr);
  return true;
}

bool ReadListingPrice(std::string_view text, double& value) {
  std::size_t comma = text.rfind(','), point = text.rfind('.');
  if (comma != std::string_view::npos && point != std::string_view::npos)
    return ReadGroupedNumber(text, comma > point ? ',' : '.', value);
  if (comma == std::string_view::npos) return ReadNumberText(text, value);
  std::string t(text);
  for (char& c : t)
    if (c == ',') c = '.';
  return ReadNumberText(t, value);
}

void CutImportLine(const ImportRun& run, std::string_view line, LineCut& cut) {
  const ImportProfile& p = run.Input.Profile;
  cut = LineCut{};
  if (!run.Input.Delimited) {
    if (p.WpkColumn > 0) cut.Wpk = Columns(line, p.WpkColumn, p.WpkColumn + 5);
    if (p.DateColumn > 0) {
      cut.DateField = Columns(line, p.DateColumn, p.DateColumn + static_cast<int>(p.DateFormat.View().size()) - 1);
      cut.Weekday = ParseLineDate(p, line, cut.DateText);
    }
    cut.PriceText = Columns(line, p.PriceFromColumn, p.PriceToColumn);
    return;
  }
  const char sep = run.Input.Csv.Separator, quote = run.Input.Csv.Quote;
  if (p.WpkColumn > 0) {
    DelimitedField(line, sep, quote, p.WpkColumn, cut.Wpk);
    cut.Wpk = Trim(cut.Wpk);
  }
  if (p.DateColumn > 0) {
    DelimitedField(line, sep, quote, p.DateColumn, cut.DateField);
    cut.DateText = DelimitedDateText(cut.DateField, p.DateFormat.View());
    int wd = cut.DateText.empty() ? kInvalidWeekday : Weekday(ScreenDateToKey(cut.DateText));
    if (wd == kInvalidWeekday) cut.DateText.clear();
    cut.Weekday = wd == kInvalidWeekday ? 7 : wd;
  }
  DelimitedField(line, sep, quote, p.PriceFromColumn, cut.PriceText);
  cut.PriceText = Trim(cut.PriceText);
}

bool CutPrice(const ImportRun& run, const LineCut& cut, std::string_view text, double& value) {
  bool ok = run.Input.Delimited && text == cut.PriceText ? ReadGroupedNumber(text, run.Input.Csv.Decimal, value)
                                                   : ReadListingPrice(text, value);
  // No share costs nothing or less, nor more than a number can say
  // ("8E1223" reads as infinity).
  return ok && std::isfinite(value) && value > 0;
}

bool ReadCaptureDate(int column, int row, std::string& dateText, int& key) {
  EditField(column, row, dateText, "99.99.9999", key);
  if (key == key::kEsc) return false;
  int wd = Weekday(ScreenDateToKey(dateText));
  if (wd == kInvalidWeekday) {
    ShowMessageLines("", "         Ungültiges Datum eingegeben !"_cp);
    return false;
  }
  if (wd == 0 || wd == 6) {
    ShowMessageLines("Ungültiges Datum"_cp, "", "       Angegebenes Datum war ein Samstag",
                     "               oder ein Sonntag !");
    return false;
  }
  return true;
}

int ParseLineDate(const ImportProfile& profile, std::string_view line, std::string& dateText) {
  std::string_view format = profile.DateFormat.View();
  std::string d = Columns(line, profile.DateColumn, profile.DateColumn + static_cast<int>(format.size()) - 1);
  std::string day, month, year;
  for (std::size_t i = 0; i < format.size() && i < d.size(); ++i) {
    if (format[i] == 'T') day += d[i];
    else if (format[i] == 'M') month += d[i];
    else if (format[i] == 'J') year += d[i];
  }
  if (day.size() == 1) day = "0" + day;
  if (month.size() == 1) month = "0" + month;
  // The year has as many digits as the template; "98" under JJJJ is none.
  std::size_t yearWidth = static_cast<std::size_t>(std::count(format.begin(), format.end(), 'J'));
  bool yearDigits = year.size() == yearWidth && (yearWidth == 2 || yearWidth == 4);
  for (char c : year) yearDigits = yearDigits && c >= '0' && c <= '9';
  if (!yearDigits) {
    dateText.clear();
    return 7;
  }
  if (year.size() == 2) year = std::to_string(ListingYear(std::stoi(year)));
  dateText = day + "." + month + "." + year;
  if (dateText.size() > 10) dateText.resize(10);
  std::string key = ScreenDateToKey(dateText);
  if (!DateValid(key)) {
    dateText.clear();
    return 7;
  }
  return Weekday(key);
}

TitleNode* FindImportTitle(ImportRun& run, std::string_view wpk) {
  if (!run.Caches.TitleIndexBuilt) {
    run.Caches.TitleByWpk.clear();
    for (TitleNode* n = Data().Titles.Head; n; n = n->Next) run.Caches.TitleByWpk.emplace(Trim(n->WPK.View()), n);
    run.Caches.TitleIndexBuilt = true;
  }
  auto it = run.Caches.TitleByWpk.find(UpCaseStr(Trim(wpk)));
  return it == run.Caches.TitleByWpk.end() ? nullptr : it->second;
}

void ParseImportLine(ImportRun& run, bool log) {
  ImportHost& host = HostOf(run);
  run.Current.Result = kLineTaken;
  run.Current.Refusal = LineRefusal::None;
  std::string_view line = run.Current.Line;
  host.LineStarted(run);
  auto notTaken = [&](int result, LineRefusal why) {
    run.Current.Result = result;
    run.Current.Refusal = why;
    if (log) LogPut(run.Log, 'S');
  };

  LineCut cut;
  CutImportLine(run, line, cut);
  // What a line not taken shows is its own, never the previous line's.
  run.Current.PriceText = cut.PriceText;
  run.Current.DateField = cut.DateField;
  run.Current.DateText = run.Input.Profile.DateColumn > 0 ? cut.DateText : run.Input.CaptureDate;
  if (run.Input.Profile.WpkColumn > 0) {
    run.Current.WpkText = cut.Wpk;
    run.Input.Title = Blank(run.Current.WpkText) ? nullptr : FindImportTitle(run, run.Current.WpkText);
  }
  if (run.Input.Title == nullptr || Blank(run.Current.WpkText) || Blank(line)) {
    notTaken(kLineNoTitle, LineRefusal::None);
    return;
  }
  // A Ctrl-Z inside the file: what its line says is not to be trusted.
  if (run.Text.Fault == LineFault::CtrlZ) {
    ++run.Counts.ErrorCount;
    notTaken(kLineSkipped, LineRefusal::CtrlZ);
    return;
  }

  if (run.Input.Profile.DateColumn > 0) {
    int wd = cut.Weekday;
    bool weekend = wd == 0 || wd == 6;
    if (weekend || run.Current.DateText.empty()) {
      run.Current.DateText = host.AskDate(run, weekend);
      if (!run.Current.DateText.empty() && !IsDateDigitsValid(run.Current.DateText)) run.Current.DateText.clear();
    }
    if (run.Current.DateText.empty()) {
      ++run.Counts.ErrorCount;
      notTaken(kLineSkipped, weekend ? LineRefusal::Weekend : LineRefusal::BadDate);
      return;
    }
  }
  run.Current.DateKey = ScreenDateToKey(run.Current.DateText);

  double value = 0;
  if (CutPrice(run, cut, run.Current.PriceText, value) && EncodeFloat48(value, run.Current.Price) == 0 && run.Current.Price.ToDouble() > 0)
    return;

  std::string text = host.AskPrice(run);
  if (!ReadListingPrice(text, value) || value <= 0 || EncodeFloat48(value, run.Current.Price) != 0 ||
      run.Current.Price.ToDouble() <= 0)
    value = 0;
  if (!text.empty()) run.Current.PriceText = text;
  if (value == 0) notTaken(kLineSkipped, LineRefusal::BadPrice);
}

namespace {

// One line of the result window; the window scrolls below its last row.
void ResultLine(ImportRun& run, std::string_view first, const TitleNode* title, std::string_view date,
                std::string_view price) {
  Window(2, 11, 78, 22);
  DeskColours();
  GotoXY(1, run.ResultRow);
  Write(Shown(first));
  GotoXY(22, run.ResultRow);
  Write(title ? title->Aktienname.View() : std::string_view("(unbekannt)"));
  GotoXY(48, run.ResultRow);
  Write(Shown(date));
  GotoXY(60, run.ResultRow);
  // The price stays on its line, however wide its columns are.
  std::string p = Shown(price);
  if (p.size() > 15) p.resize(15);
  Write(p + " DM");
  Write("\r\n");
  if (run.ResultRow < 12) ++run.ResultRow;
  Window(1, 1, 80, 25);
}

// The dialog's side of a run.
class ScreenHost final : public ImportHost {
 public:
  void LineStarted(ImportRun& run) override {
    std::string_view line = run.Current.Line;
    StatusLine(line.substr(0, std::min<std::size_t>(line.size(), 79)), "");
  }
  std::string AskDate(ImportRun& run, bool weekend) override {
    CloseTitlePrices(run);
    bool abandoned = false;
    std::string t = AskLineDate(run.Current.DateText, weekend, abandoned);
    ClearPromptRows();
    if (abandoned) run.AbortAnswer = AskEndOfRun();
    return t;
  }
  std::string AskPrice(ImportRun& run) override {
    CloseTitlePrices(run);
    WriteDesk(3, 22, "Kurswert fehlerhaft, Neueingabe, oder <0> für überlesen !"_cp);
    WriteDesk(3, 23, "Kurswert : ");
    std::string text = Shown(run.Current.PriceText);
    for (;;) {
      int key = 0;
      double value = 0;
      Float48 price;
      EditField(14, 23, text, "9999999.99", key);
      if (key == key::kEsc) {
        ClearPromptRows();
        run.AbortAnswer = AskEndOfRun();
        return {};
      }
      if (ReadListingPrice(text, value) && value >= 0 && EncodeFloat48(value, price) == 0) break;
    }
    ClearPromptRows();
    return text;
  }
  void LineDone(ImportRun& run, LineFate fate) override {
    if (fate == LineFate::Taken) {
      ShowImportedLine(run);
    } else if (fate == LineFate::Unknown) {
      ShowUnknownLine(run);
    } else if (run.Current.Refusal == LineRefusal::NotLater) {
      ShowPassedOverLine(run);
    } else if (run.Current.Refusal == LineRefusal::FileError) {
      // the message about the file was shown
    } else {
      // (after an abandoned question the user knows why the line goes)
      if (run.AbortAnswer == 0 && (run.Current.Refusal == LineRefusal::BadDate || run.Current.Refusal == LineRefusal::Weekend)) {
        CloseTitlePrices(run);
        ShowMessageLines("Datumfehler", "         In der Kursdatei wurde ein ",
                         std::string("ungültiges Datum in Zeile "_cp) + RightAligned(run.Counts.LineNumber, 6) + " entdeckt.",
                         "         Der Satz wird überlesen !"_cp, "              Bitte prüfen ! "_cp);
      }
      ShowFailedLine(run);
    }
  }
  void TakenOver(ImportRun& run, const PriceRecord& rec) override { ShowTakenOverLine(run, rec); }
  void Message(std::string_view title, std::string_view l1, std::string_view l2, std::string_view l3,
               std::string_view l4) override {
    ShowMessageLines(title, l1, l2, l3, l4);
  }
  int AbortWanted(ImportRun& run) override {
    // The many-titles way also asks after more than five errors.
    if (run.AbortAnswer != 0) {
      int answer = run.AbortAnswer;
      run.AbortAnswer = 0;
      return answer;
    }
    const bool errors = run.Input.Profile.WpkColumn > 0 && run.Counts.ErrorCount > 5;
    if (!KeyPressed() && !errors) return 0;
    run.Counts.ErrorCount = 0;
    CloseTitlePrices(run);
    return AskAbort();
  }
  void ManyTitlesStarted(ImportRun&) override {
    WriteDesk(3, 10, "             WPK    Aktienname                Datum            Kurs");
    WriteDesk(29, 23, kAbortHint);
  }
  void DeletionStarted(ImportRun& run) override {
    Window(2, 11, 78, 23);
    TextBackground(TheMachine().ScreenPalette.DeskBack);
    ClrScr();
    Window(1, 1, 80, 25);
    WriteDesk(3, 10, "                      WPK    Aktienname                         Kurs");
    StatusLine("               Die eingelesenen BTX/ASCII-Kurse werden          ",
               "                                                       gelöscht."_cp);
    run.ResultRow = 1;
  }
  void PriceDeleted(ImportRun& run, std::string_view wpk, const TitleNode& title, std::string_view price) override {
    Window(2, 11, 78, 22);
    DeskColours();
    GotoXY(1, run.ResultRow);
    Write(std::string("Kurs löschen von WPK : "_cp) + Shown(wpk));
    GotoXY(31, run.ResultRow);
    Write(title.Aktienname.View());
    GotoXY(60, run.ResultRow);
    std::string p = Shown(price);
    if (p.size() > 15) p.resize(15);
    Write(p + " DM\r\n");
    if (run.ResultRow < 12) ++run.ResultRow;
    Window(1, 1, 80, 25);
  }
  void DeletionDone(ImportRun&) override {
    ShowMessageLines("Reorganisation", "       Nach dem Löschen von Kursdaten"_cp, "        wird eine Reorganisation der",
                     "          Kursdateien empfohlen !", "              Menu Optionen. ");
  }
  void RunFinished(ImportRun& run) override {
    WriteDesk(3, 22, std::string(64, ' '));
    WriteDesk(3, 22, ImportCountText(run));
  }
};

}  // namespace

ImportHost& ScreenImportHost() {
  static ScreenHost host;
  return host;
}

std::string ImportCountText(const ImportRun& run) {
  return "Eingelesen: " + std::to_string(run.Counts.Taken) + "   " + std::string("Überlesen: "_cp) +
         std::to_string(run.Counts.PassedOver) + "   WPK unbekannt: " + std::to_string(run.Counts.Unknown);
}

void ShowImportedLine(ImportRun& run) {
  ResultLine(run, "        WPK : " + run.Current.WpkText, run.Input.Title, run.Current.DateText, run.Current.PriceText);
}

void ShowFailedLine(ImportRun& run) {
  ResultLine(run, "Fehler: WPK : " + run.Current.WpkText, run.Input.Title, run.Current.DateText, run.Current.PriceText);
}

void ShowPassedOverLine(ImportRun& run) {
  ResultLine(run, std::string("Überlesen   : "_cp) + run.Current.WpkText, run.Input.Title, run.Current.DateText, run.Current.PriceText);
}

void ShowUnknownLine(ImportRun& run) {
  ResultLine(run, "Fehler: WPK : " + run.Current.WpkText, nullptr, run.Current.DateText, run.Current.PriceText);
}

void ShowTakenOverLine(ImportRun& run, const PriceRecord& rec) {
  char price[32];
  std::snprintf(price, sizeof price, "%5.2f", rec.Kurs.ToDouble());
  ResultLine(run, std::string("Übernommen  : "_cp) + run.Current.WpkText, run.Input.Title, KeyToScreenDate(rec.Datum.View()), price);
}

void ImportManyTitles(ImportRun& run) {
  ImportHost& host = HostOf(run);
  run.Log.Host = run.Input.Host;
  if (int rc = LogCreate(run.Log); rc != 0) {
    run.Stop = true;
    ReportFailure(run, Status(rc, FileAction::Open, FileKind::ScratchFile, LogPathShown()));
    return;
  }
  std::int32_t startLine = run.Input.Profile.StartLine.Get();
  while (run.Counts.LineNumber < startLine - 1 && !TextLinesAtEnd(run.Text)) {
    if (ReadTextLine(run.Text, run.Current.Line) != 0) break;
    ++run.Counts.LineNumber;
    LogPut(run.Log, 'S');
  }
  host.ManyTitlesStarted(run);

  bool deleted = false;
  while (!run.Stop && !TextLinesAtEnd(run.Text)) {
    if (ReadTextLine(run.Text, run.Current.Line) != 0) break;
    ++run.Counts.LineNumber;
    ParseImportLine(run, true);
    if (run.Current.Result == kLineSkipped) {
      LineFinished(run, LineFate::PassedOver);
    } else if (run.Current.Result == kLineNoTitle) {
      if (!Blank(run.Current.Line)) LineFinished(run, LineFate::Unknown);
    } else {
      TitleNode& title = *run.Input.Title;
      if (Status opened = OpenTitlePrices(run, title); !opened.ok()) {
        LogPut(run.Log, 'S');
        // Whatever failed in taking the file up, it is told as not opened.
        ReportFailure(run, PriceFileStatus(opened.code(), FileAction::Open, title));
        ++run.Counts.ErrorCount;
        run.Current.Refusal = LineRefusal::FileError;
        LineFinished(run, LineFate::PassedOver);
      } else {
        // The size before this run's first record of the title; later
        // lines of the title need no look at it.
        if (run.Caches.CountBeforeRun.find(&title) == run.Caches.CountBeforeRun.end())
          run.Caches.CountBeforeRun.emplace(&title, run.Caches.Prices.Count());
        // The append stores nothing when the line's date is not later than
        // the file's last one.
        bool stored = false;
        const Status st = run.Caches.Prices.AppendDaily(
            title, MakePriceRecord(run.Current.DateKey, run.Current.Price, 'T'), AppendVariant::Import, &stored);
        // A record that reached the file is logged as written even when
        // a later step failed, so that an abort can take it out again.
        LogPut(run.Log, stored ? 'W' : 'S');
        if (!st.ok()) {
          // Told as the title's price file not written, whichever step failed.
          ReportFailure(run, PriceFileStatus(st.code(), FileAction::Write, title));
          ++run.Counts.ErrorCount;
        }
        if (stored) {
          LineFinished(run, LineFate::Taken);
        } else {
          run.Current.Refusal = !st.ok() ? LineRefusal::FileError : LineRefusal::NotLater;
          LineFinished(run, LineFate::PassedOver);
        }
      }
    }
    int answer = host.AbortWanted(run);
    if (answer > 0) run.Stop = true;
    if (answer == 2) {
      CloseTitlePrices(run);
      DeleteImportedPrices(run);
      deleted = true;
    }
  }
  CloseTitlePrices(run);
  if (!deleted) LogClose(run.Log);
  host.RunFinished(run);
}

void DeleteImportedPrices(ImportRun& run) {
  ImportHost& host = HostOf(run);
  LogClose(run.Log);
  int linesImported = run.Counts.LineNumber;
  host.DeletionStarted(run);

  LogReader log;
  int err = RewindTextLines(run.Text);
  if (err == 0) {
    err = OpenFileForReading(run.Log.OsPathName, log.Fd);
  }
  // Titles whose files lost prices: their KursMin/KursMax are made anew
  // from what is left.
  std::vector<TitleNode*> cutTitles;
  if (err != 0) {
    host.Message(kDiskError, std::string("      Fehler ") + RightAligned(err, 3) + std::string(" beim Öffnen der Datei"_cp),
                 Trim(run.Input.FileName), "          zum Löschen der Kurse !"_cp, "             Bitte prüfen ! "_cp);
  } else {
    int lines = 0;
    std::int32_t startLine = run.Input.Profile.StartLine.Get();
    std::string line;
    while (lines < startLine - 1 && !TextLinesAtEnd(run.Text)) {
      if (ReadTextLine(run.Text, line) != 0) break;
      log.Next();
      ++lines;
    }
    bool stopped = false;
    while (!stopped && lines < linesImported && !TextLinesAtEnd(run.Text)) {
      if (ReadTextLine(run.Text, line) != 0) break;
      ++lines;
      if (log.Next() != 'W') continue;
      LineCut cut;
      CutImportLine(run, line, cut);
      std::string wpk = run.Input.Profile.WpkColumn > 0 ? cut.Wpk : run.Current.WpkText;
      TitleNode* title = FindImportTitle(run, wpk);
      if (!title) continue;
      std::string key = run.Input.CaptureKey;
      if (run.Input.Profile.DateColumn > 0) {
        if (cut.DateText.empty()) continue;
        key = ScreenDateToKey(cut.DateText);
      }
      double value = 0;
      if (!Blank(cut.PriceText) && !CutPrice(run, cut, cut.PriceText, value)) continue;
      Float48 price;
      if (EncodeFloat48(value, price) != 0) continue;

      // Only a price file this run wrote into, and only its records from
      // the run's own first record on.
      auto floor = run.Caches.CountBeforeRun.find(title);
      if (floor == run.Caches.CountBeforeRun.end()) continue;
      PriceFile prices;
      if (OpenPriceFile(title->DosName.View(), prices) != 0) {
        host.Message(kDiskError, "      Fehler beim Lesen der Kursdatei", Trim(title->DosName.View()),
                     "          zum Löschen der Kurse !"_cp, "               Bitte prüfen ! "_cp);
        stopped = true;
        continue;
      }
      bool removed = false;
      if (CutAppendedPrice(prices, floor->second, key, price, removed) != 0) {
        host.Message(kDiskError, "", "     Fehler beim Löschen der Kurse in"_cp, Trim(title->DosName.View()),
                     "               Bitte prüfen ! "_cp);
      } else if (removed) {
        if (std::find(cutTitles.begin(), cutTitles.end(), title) == cutTitles.end()) cutTitles.push_back(title);
        host.PriceDeleted(run, wpk, *title, cut.PriceText);
      }
      ClosePriceFile(prices);
    }
  }
  for (TitleNode* title : cutTitles) {
    PriceFile prices;
    Status st = OpenPriceFile(title->DosName.View(), prices);
    if (st.ok()) st = RecomputeTitleExtremes(prices, *title);
    if (!st.ok())
      host.Message(kDiskError, "", "  Fehler beim Schreiben der Titeldatei", Trim(title->DosName.View()),
                   "               Bitte prüfen ! "_cp);
  }
  host.DeletionDone(run);
  // The log has served: a scratch file left behind is removed at the next
  // start.
  (void)CloseFile(log.Fd);
  (void)RemoveFile(run.Log.OsPathName);
}

Status CopyOldPrices(ImportRun& run, const PriceFile& prices, const PriceFile& merge) {
  ImportHost& host = HostOf(run);
  std::int32_t n = 0;
  Status st = PriceRecordCount(prices, n);
  PriceRecord buf[kSearchBlock];
  for (std::int32_t p = 0; st.ok() && p < n;) {
    std::int32_t got = 0;
    st = ReadPriceBlock(prices, p, std::min(kSearchBlock, n - p), buf, got);
    if (st.ok() && got == 0) st = Status(kReadPastEnd, FileAction::Read, prices.Kind, prices.Shown);
    for (std::int32_t i = 0; st.ok() && i < got; ++i) {
      if (buf[i].Kurstyp != 'T') continue;
      st = AppendMerged(run, merge, buf[i]);
      if (st.ok()) host.TakenOver(run, buf[i]);
    }
    p += got;
  }
  return st;
}

namespace {

// The old prices of the title in the one-title way.
struct OldPrices {
  std::int32_t Count = 0;
  std::string FirstDate = "21000101";  // of the first old price
  bool Copied = false;                 // already in the new file
};

// Opens the title's price file and the new file the merge writes.
Status OpenMergeFiles(const TitleNode& title, PriceFile& prices, PriceFile& merge) {
  if (Status st = OpenPriceFile(title.DosName.View(), prices); !st.ok()) return st;
  return OpenRecordFile(DirectoryPrefix(Data().Config.PricePath.View()) + std::string(kScratchFileName), merge,
                        FileOpenMode::CreateEmpty);
}

Status ReadOldPrices(const PriceFile& prices, OldPrices& old) {
  PriceRecord first;
  Status st = PriceRecordCount(prices, old.Count);
  if (st.ok() && old.Count > 0) st = ReadPrice(prices, 0, first);
  if (st.ok() && old.Count > 0) old.FirstDate = first.Datum.Str();
  return st;
}

// The old prices must all reach the new file, or it does not replace the
// old one.
Status CopyOld(ImportRun& run, const PriceFile& prices, const PriceFile& merge, OldPrices& old) {
  old.Copied = true;
  // Told as the title's price file not written, whichever file failed.
  return PriceFileStatus(CopyOldPrices(run, prices, merge).code(), FileAction::Write, *run.Input.Title);
}

// Merges the listing's lines with the old prices into the new file. A
// failed file operation comes back; keep turns false when the new file
// must not replace the old one for another reason (the user took the
// prices out again, or the listing could not be read on).
Status MergeLines(ImportRun& run, const PriceFile& prices, const PriceFile& merge, OldPrices& old, bool& keep) {
  ImportHost& host = HostOf(run);
  keep = true;
  std::int32_t startLine = run.Input.Profile.StartLine.Get();
  while (run.Counts.LineNumber < startLine - 1 && !TextLinesAtEnd(run.Text)) {
    if (ReadTextLine(run.Text, run.Current.Line) != 0) break;
    ++run.Counts.LineNumber;
  }
  while (!TextLinesAtEnd(run.Text)) {
    if (ReadTextLine(run.Text, run.Current.Line) != 0) {
      run.Failed = true;
      keep = false;
      return {};
    }
    ++run.Counts.LineNumber;
    if (Blank(run.Current.Line)) {
      run.Current.Result = kLineBlank;
    } else {
      ParseImportLine(run, false);
    }
    if (run.Current.Result == kLineTaken) {
      if (run.Current.DateKey >= old.FirstDate && old.Count > 0 && !old.Copied) {
        if (Status st = CopyOld(run, prices, merge, old); !st.ok()) return st;
      }
      bool stored = false;
      if (Status st = AppendMerged(run, merge, MakePriceRecord(run.Current.DateKey, run.Current.Price, 'T'), &stored);
          !st.ok())
        return PriceFileStatus(st.code(), FileAction::Write, *run.Input.Title);
      if (stored) {
        LineFinished(run, LineFate::Taken);
      } else {
        // Its date lies inside the prices already there.
        run.Current.Refusal = LineRefusal::NotLater;
        LineFinished(run, LineFate::PassedOver);
      }
    } else if (run.Current.Result == kLineSkipped) {
      LineFinished(run, LineFate::PassedOver);
    } else if (run.Current.Result == kLineNoTitle) {
      LineFinished(run, LineFate::Unknown);
    }
    int answer = host.AbortWanted(run);
    if (answer == 2) keep = false;
    if (answer != 0) break;
  }
  if (keep && !old.Copied && old.Count > 0) return CopyOld(run, prices, merge, old);
  return {};
}

// The finished new file takes the old one's place in one step; the old one
// stays as it was until then.
Status ReplaceOldPrices(const TitleNode& title, PriceFile& prices, PriceFile& merge) {
  const std::string pricesOs = prices.OsPathName;
  const std::string mergeOs = merge.OsPathName;
  // Every failure here is told as the title's price file not written.
  int rc = SyncPriceFile(merge).code();
  ClosePriceFile(merge);
  if (rc == 0) {
    ClosePriceFile(prices);
    rc = ReplaceFile(mergeOs, pricesOs);
    // The old file again, for its extremes; when it does not open the
    // extremes stay as they are (the failure is reported).
    if (rc != 0) (void)OpenPriceFile(title.DosName.View(), prices);
  }
  return PriceFileStatus(rc, FileAction::Write, title);
}

}  // namespace

bool ImportOneTitle(ImportRun& run) {
  if (!run.Input.Title) return false;
  ImportHost& host = HostOf(run);
  TitleNode& title = *run.Input.Title;
  PriceFile prices, merge;
  if (Status st = OpenMergeFiles(title, prices, merge); !st.ok()) {
    ReportFailure(run, st);
    host.RunFinished(run);
    return false;
  }
  const std::string mergeOs = merge.OsPathName;
  OldPrices old;
  bool keep = false;
  Status st = ReadOldPrices(prices, old);
  if (st.ok()) st = MergeLines(run, prices, merge, old, keep);
  if (!st.ok()) ReportFailure(run, st);
  // The held records go out; a block that failed (now or before a
  // question) keeps the new file from replacing the old one.
  if (CloseTitlePrices(run) != 0 || run.Failed) keep = false;
  if (keep) {
    st = ReplaceOldPrices(title, prices, merge);
    if (st.ok()) {
      host.RunFinished(run);
      return true;
    }
    ReportFailure(run, st);
  }
  ClosePriceFile(merge);
  (void)RemoveFile(mergeOs);  // a scratch file left behind is removed at the next start
  // Storing into the new file moved the title's KursMin/KursMax; the old
  // file stays, so they follow its prices again.
  if (prices.IsOpen()) {
    if (Status done = RecomputeTitleExtremes(prices, title); !done.ok())
      ReportFailure(run, Status(done.code(), FileAction::Write, FileKind::TitleFile, PricePathAndName(title)));
  }
  ClosePriceFile(prices);
  host.RunFinished(run);
  return false;
}

int ImportListing(ImportRun& run) {
  if (int rc = OpenListing(run); rc != 0) return rc;
  if (run.Input.Profile.WpkColumn == 0)
    ImportOneTitle(run);
  else
    ImportManyTitles(run);
  CloseTextLines(run.Text);
  return 0;
}

namespace {

// The file name as typed into the 49.3 field: the blanks the field puts
// around the name and before the point go; a point without extension too.
std::string TypedFileName(std::string_view typed) {
  std::string t = Trim(typed);
  if (t == ".") return "*.*";
  std::size_t dot = t.rfind('.');
  if (dot == std::string::npos) return t;
  std::string name = TrimRight(t.substr(0, dot));
  std::string ext = Trim(t.substr(dot + 1));
  return ext.empty() ? name : name + "." + ext;
}

void WritePickerHint() {
  if (TheMachine().MousePresent)
    StatusLine("                                                  Menüauswahl"_cp,
               "                        F1 oder rechte Maustaste=    ");
  else
    StatusLine("                                           Menüauswahl"_cp, "                                      F1 =    ");
}

// One run of the dialog (one text file).
void RunImport(ImportRun& run) {
  BeginImportRun(run);
  WriteDesk(3, 6, "BTX/ASCII-Anbieter  : ");
  std::int32_t record = -1;
  int key = 0;
  ChooseProfile(25, record, key);
  if (key == key::kEsc || record == -1) {
    run.Stop = true;
    return;
  }
  if (ReadProfile(record, run.Input.Profile, ImportProfiles(Data())) != 0) {
    ShowMessageLines(kDiskError, "", "        Fehler beim Öffnen/Lesen der "_cp,
                     " BTX/ASCII-Konfigurationsdatei CONFIG.BTX", "               Bitte prüfen ! "_cp);
    return;
  }
  WriteDesk(25, 6, run.Input.Profile.ProviderName.View());
  int csvError = 0;
  run.Input.Delimited = FindDelimitedSettings(run.Input.Profile.ProviderName.View(), run.Input.Csv, csvError);
  if (csvError != 0) {
    ShowMessageLines(kDiskError, "", "        Fehler beim Öffnen/Lesen der "_cp, "      CSV-Konfigurationsdatei CONFIG.CSV",
                     "               Bitte prüfen ! "_cp);
    run.Stop = true;
    return;
  }

  // The text file.
  WritePickerHint();
  WriteDesk(3, 7, "BTX/ASCII-Dateiname : ");
  for (;;) {
    std::string typed = std::string(49, ' ') + "." + std::string(3, ' ');
    EditField(25, 7, typed, std::string(49, 'X') + "." + std::string(3, 'X'), key);
    std::string name = TypedFileName(typed);
    if (key == key::kEsc) {
      if (AskJaNein("BTX/ASCII-Eingabe abbrechen ?", true)) {
        run.Stop = true;
        return;
      }
      key = key::kEnter;
    }
    if (key != key::kEnter && key != scan::kF1) continue;
    if (key == scan::kF1 || name.find_first_of("*?") != std::string::npos) {
      std::string picked;
      PickFile(name, key, picked);
      if (key != key::kEnter) continue;
      name = picked;
    }
    if (!FileExists(name)) continue;
    WriteDesk(25, 7, std::string(53, ' '));
    WriteDesk(25, 7, name);
    StatusLine("                                            einlesen", "                            BTX/ASCII-Daten             ");
    int rc = OpenTextLines(name, run.Text);
    if (rc == 0) {
      run.Input.FileName = name;
      break;
    }
    ShowMessageLines(kDiskError, "", "       Fehler beim Öffnen der Datei"_cp, name, "              Bitte prüfen ! "_cp);
  }

  // The capture date, when the lines carry none.
  if (run.Input.Profile.DateColumn == 0) {
    WriteDesk(3, 8, "Erfassungsdatum     : ");
    std::string dateText = "  .  .    ";
    for (;;) {
      StatusLine("                          Datum im Format            eingeben",
                 "                                          TT.MM.JJJJ");
      if (ReadCaptureDate(25, 8, dateText, key)) {
        std::string t = dateText;
        if (IsDateDigitsValid(t)) {
          run.Input.CaptureDate = t;
          run.Input.CaptureKey = ScreenDateToKey(t);
          break;
        }
        ShowMessageLines("Datumfehler", "", "           Das eingegebene Datum ", "             ist nicht korrekt.",
                         "        Bitte Eingabe wiederholen !");
        run.Counts.ErrorCount = static_cast<std::uint8_t>(run.Counts.ErrorCount + 2);
      }
      if (key == key::kEsc && AskJaNein("BTX/ASCII-Einlesen abbrechen ?", true)) {
        run.Stop = true;
        CloseTextLines(run.Text);
        return;
      }
    }
  }

  // The title, when the lines carry no WPK.
  if (run.Input.Profile.WpkColumn == 0) {
    WriteDesk(3, 9, "Wertpapierkennummer : ");
    for (;;) {
      StatusLine("                                                eingeben",
                 "                            Wertpapierkennummer         ");
      std::string wpk(6, ' ');
      EditField(25, 9, wpk, "XXXXXX", key);
      if (key == key::kEnter) {
        run.Input.Title = FindTitleByWPK(wpk);
        if (run.Input.Title) {
          run.Current.WpkText = wpk;
          break;
        }
        ShowMessageLines("Dateneingabefehler", "", "     Die Wertpapierkennummer ist nicht",
                         "      vorhanden. Bitte neu eingeben !");
      } else if (key == key::kEsc && AskJaNein("BTX/ASCII-Einlesen abbrechen ?", true)) {
        run.Stop = true;
        CloseTextLines(run.Text);
        return;
      }
    }
  } else {
    run.Input.Title = nullptr;
  }

  // The whole file is looked at before a price is stored.
  if (int rc = PrepareListing(run); rc != 0) {
    CloseTextLines(run.Text);
    if (rc == kNotTextFile)
      ShowMessageLines("Datei-Fehler", "", "        Die Datei ist keine Textdatei:", Trim(run.Input.FileName),
                       "          Es wird nichts eingelesen.");
    else if (rc == kOtherDateForm)
      ShowMessageLines("Datumfehler", "   Die Daten passen nicht zum Datumsformat",
                       "   des Profils, aber alle zu " + run.Scan.FittingForm + ".",
                       "          Es wird nichts eingelesen.", "       Bitte das Profil korrigieren !");
    else
      ShowMessageLines(kDiskError, "", "       Fehler beim Lesen der Datei"_cp, Trim(run.Input.FileName),
                       "              Bitte prüfen ! "_cp);
    return;
  }
  // The run is the write step: its titles and price files are read under
  // the lock, as they are now.
  DataFolderLock lock;
  if (!LockForWriting(lock)) {
    CloseTextLines(run.Text);
    return;
  }
  StatusLine("                                     einlesen, Abbruch mit",
             "                     BTX/ASCII-Daten                       <ESC>");
  if (run.Input.Profile.WpkColumn == 0)
    ImportOneTitle(run);
  else
    ImportManyTitles(run);
  CloseTextLines(run.Text);
  // What became of the lines, before the next question covers row 22.
  ShowMessageLines("BTX/ASCII-Einlesen beendet", "", "      Eingelesen    : " + RightAligned(run.Counts.Taken, 8),
                   std::string("      Überlesen     : "_cp) + RightAligned(run.Counts.PassedOver, 8),
                   "      WPK unbekannt : " + RightAligned(run.Counts.Unknown, 8));
}

}  // namespace

void ImportPrices() {
  ScreenStateGuard guard(KeepScreen::StateOnly, WindowAfter::WholeScreen);
  ScreenHeader("BTX/ASCII einlesen");
  ScreenCopy saved;
  SaveScreen(saved);
  ProfileFile& profiles = ImportProfiles(Data());
  std::int32_t n = 0;
  if (OpenProfileFile(profiles) != 0 || ProfileCount(n, profiles) != 0) {
    ShowMessageLines(kDiskError, "", "          Fehler beim Öffnen der "_cp, " BTX/ASCII-Konfigurationsdatei CONFIG.BTX",
                     "              Bitte prüfen ! "_cp);
  } else if (n == 0) {
    ShowMessageLines("Datei-Fehler", "", "     Die BTX/ASCII-Konfigurationsdatei ",
                     "     CONFIG.BTX enthält keine Einträge"_cp, "              Bitte prüfen ! "_cp);
  } else {
    for (;;) {
      auto run = std::make_unique<ImportRun>();
      RunImport(*run);
      if (run->Stop) break;
      if (!AskJaNein("Noch eine Datei einlesen ?", false)) break;
      RestoreScreen(saved);
    }
  }
  CloseProfileFile(profiles);
  RestoreScreen(saved);
}

}  // namespace zov
