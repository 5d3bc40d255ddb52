#include "maintenance/import_detect.h"

#include <algorithm>
#include <unordered_map>

#include "base/strings.h"
#include "maintenance/delimited_profiles.h"
#include "maintenance/price_import.h"
#include "maintenance/text_lines.h"
#include "store/dates.h"
#include "store/float48.h"
#include "store/lists.h"
#include "store/price_file.h"

namespace zov {
namespace {

bool IsBlank(std::string_view s) {
  for (char c : s)
    if (c != ' ' && c != '\t') return false;
  return true;
}

// A date text read in a template: its DateKey, or "" when it is no date.
std::string DateKeyIn(std::string_view field, std::string_view tmpl) {
  std::string text = DelimitedDateText(field, tmpl);
  return text.empty() ? std::string() : ScreenDateToKey(text);
}

}  // namespace

int ScanListing(const ImportRun& run, ListingScan& scan) {
  scan = ListingScan{};
  TextLineReader text;
  if (int rc = OpenTextLines(run.Input.FileName, text); rc != 0) return rc;
  const ImportProfile& p = run.Input.Profile;
  const int startLine = std::max<int>(1, p.StartLine.Get());
  const bool dated = p.DateColumn > 0;
  const bool checkForms = dated && run.Input.Delimited;
  const std::string_view given = p.DateFormat.View();
  // Dates that read in each form, of the lines whose date reads in any.
  constexpr std::size_t kForms = std::size(kDateForms);
  int fits[kForms] = {};
  // The order of the dates: newest first only while no date is later
  // than the one before it.
  bool followOrder = dated && p.WpkColumn == 0;
  bool later = false, earlier = false;
  std::string lastKey;
  scan.FirstNumber = startLine;

  std::string line;
  LineCut cut;
  while (!TextLinesAtEnd(text)) {
    int rc = ReadTextLine(text, line);
    if (rc != 0) return rc == kReadPastEnd ? 0 : rc;
    ++scan.Lines;
    if (text.LineNumber < startLine) continue;
    if (followOrder && !later) scan.Starts.push_back(text.LineStartAt);
    scan.End = text.LineEndAt;
    if (!dated || IsBlank(line)) continue;
    CutImportLine(run, line, cut);
    if (checkForms && !cut.DateField.empty()) {
      bool any = false;
      for (std::size_t f = 0; f < kForms; ++f) {
        std::string key = DateKeyIn(cut.DateField, kDateForms[f].Template);
        if (DateValid(key)) {
          ++fits[f];
          any = true;
        }
      }
      if (any) {
        ++scan.DateLines;
        if (cut.DateText.empty() && scan.WrongDates++ == 0) scan.FirstWrongLine = text.LineNumber;
      }
    }
    if (followOrder && !later && !cut.DateText.empty()) {
      std::string key = ScreenDateToKey(cut.DateText);
      if (!lastKey.empty() && key > lastKey) {
        later = true;
        scan.Starts.clear();
        scan.Starts.shrink_to_fit();
      } else if (!lastKey.empty() && key < lastKey) {
        earlier = true;
      }
      lastKey = key;
    }
  }
  if (text.Error != 0) return text.Error;
  scan.NewestFirst = earlier && !later;
  if (!scan.NewestFirst) {
    scan.Starts.clear();
    scan.Starts.shrink_to_fit();
  }
  if (scan.WrongDates > 0)
    for (std::size_t f = 0; f < kForms; ++f)
      if (fits[f] == scan.DateLines && kDateForms[f].Template != given) {
        scan.FittingForm = std::string(kDateForms[f].Name);
        break;
      }
  return 0;
}

int PrepareListing(ImportRun& run) {
  int rc = ScanListing(run, run.Scan);
  if (rc != 0) return rc;
  if (!run.Scan.FittingForm.empty()) return kOtherDateForm;
  if (run.Scan.NewestFirst)
    ReadLinesReversed(run.Text, std::move(run.Scan.Starts), run.Scan.End, run.Scan.FirstNumber);
  return 0;
}

}  // namespace zov

namespace zov {
namespace {

constexpr int kDetectLines = 200;
constexpr std::string_view kPriceNames[] = {"SCHLUSS", "SCHLUSSKURS", "KURS", "CLOSE", "ZULETZT"};

bool HasDigit(std::string_view s) {
  for (char c : s)
    if (c >= '0' && c <= '9') return true;
  return false;
}

// The decimal mark a number text shows: ',' or '.', 0 when it does not
// tell ("1.061" may be either), -1 when it is no number at all.
int DecimalShown(std::string_view text) {
  double v = 0;
  bool comma = ReadGroupedNumber(text, ',', v), point = ReadGroupedNumber(text, '.', v);
  if (!comma && !point) return -1;
  if (comma && !point) return ',';
  if (point && !comma) return '.';
  return 0;  // both read it: no mark, or one that may group as well
}

}  // namespace

int DetectListing(std::string_view cp437Path, DetectedListing& d) {
  d = DetectedListing{};
  TextLineReader text;
  if (int rc = OpenTextLines(cp437Path, text); rc != 0) return rc;
  std::vector<std::string> lines;
  std::string line;
  while (static_cast<int>(lines.size()) < kDetectLines && !TextLinesAtEnd(text)) {
    if (int rc = ReadTextLine(text, line); rc != 0) return rc == kReadPastEnd ? 0 : rc;
    if (!IsBlank(line)) lines.push_back(line);
  }
  if (text.Error != 0) return text.Error;
  auto missing = [&](std::string_view what) {
    if (!d.Missing.empty()) d.Missing += ", ";
    d.Missing += what;
  };
  if (lines.empty()) {
    missing("--separator, --date-field, --price-field");
    return 0;
  }
  // The separator cuts every line into as many fields, at least two.
  std::vector<std::vector<std::string>> rows;
  for (char sep : {'\t', ';', ','}) {
    rows.clear();
    for (const std::string& l : lines) rows.push_back(SplitDelimited(l, sep, '"'));
    bool even = rows[0].size() >= 2;
    for (const auto& r : rows) even = even && r.size() == rows[0].size();
    if (even) {
      d.Separator = sep;
      break;
    }
  }
  if (d.Separator == 0) {
    missing("--separator");
    return 0;
  }
  const std::size_t fields = rows[0].size();
  // The date field: every value of it (past a header) is a date in a form.
  auto isDate = [](std::string_view v) {
    for (const DateForm& f : kDateForms)
      if (DateValid(DateKeyIn(v, f.Template))) return true;
    return false;
  };
  bool firstHasDate = false;
  for (const std::string& v : rows[0]) firstHasDate = firstHasDate || isDate(v);
  d.Header = !firstHasDate && rows.size() > 1;
  const std::size_t first = d.Header ? 1 : 0;
  for (std::size_t f = 0; f < fields && d.DateField == 0; ++f) {
    bool all = first < rows.size();
    for (std::size_t r = first; r < rows.size() && all; ++r) all = isDate(rows[r][f]);
    if (all) d.DateField = static_cast<int>(f) + 1;
  }
  if (d.DateField == 0) {
    missing("--date-field, --date-format");
  } else {
    // The forms every date reads in; forms that read every date alike
    // count as one.
    std::vector<std::vector<std::string>> readings;
    std::vector<std::string_view> names;
    for (const DateForm& form : kDateForms) {
      std::vector<std::string> keys;
      bool all = true;
      for (std::size_t r = first; r < rows.size() && all; ++r) {
        keys.push_back(DateKeyIn(rows[r][d.DateField - 1], form.Template));
        all = DateValid(keys.back());
      }
      if (!all || std::find(readings.begin(), readings.end(), keys) != readings.end()) continue;
      readings.push_back(keys);
      names.push_back(form.Name);
    }
    if (names.size() == 1)
      d.DateForm = std::string(names[0]);
    else
      missing("--date-format");
  }
  // The price field: by its name, or the only numeric field besides the date.
  if (d.Header)
    for (std::string_view name : kPriceNames) {
      for (std::size_t f = 0; f < fields && d.PriceField == 0; ++f)
        if (UpCaseStr(Trim(rows[0][f])) == name) {
          d.PriceField = static_cast<int>(f) + 1;
          d.PriceName = Trim(rows[0][f]);
        }
      if (d.PriceField != 0) break;
    }
  std::vector<int> numeric;
  for (std::size_t f = 0; f < fields; ++f) {
    if (static_cast<int>(f) + 1 == d.DateField) continue;
    bool any = false, all = true;
    for (std::size_t r = first; r < rows.size() && all; ++r) {
      std::string_view v = rows[r][f];
      if (!HasDigit(v)) continue;  // "null", "-", empty: no value
      any = true;
      all = DecimalShown(v) >= 0;
    }
    if (any && all) numeric.push_back(static_cast<int>(f) + 1);
  }
  if (d.PriceField == 0 && numeric.size() == 1) d.PriceField = numeric[0];
  if (d.PriceField == 0) missing("--price-field");
  // The decimal mark, from the numbers of the numeric fields.
  bool comma = false, point = false;
  for (int f : numeric)
    for (std::size_t r = first; r < rows.size(); ++r) {
      int shown = HasDigit(rows[r][f - 1]) ? DecimalShown(rows[r][f - 1]) : 0;
      comma = comma || shown == ',';
      point = point || shown == '.';
    }
  if (comma != point) {
    d.Decimal = comma ? ',' : '.';
  } else if (!comma) {
    // No number tells: only whole numbers, or marks that may group.
    bool marks = false;
    if (d.PriceField != 0)
      for (std::size_t r = first; r < rows.size(); ++r)
        marks = marks || rows[r][d.PriceField - 1].find_first_of(",.") != std::string::npos;
    if (marks) missing("--decimal");
    else d.Decimal = d.Separator == ',' ? '.' : ',';
  } else {
    missing("--decimal");
  }
  return 0;
}

int OpenListing(ImportRun& run) {
  int rc = OpenTextLines(run.Input.FileName, run.Text);
  if (rc == 0) rc = PrepareListing(run);
  if (rc != 0) {
    CloseTextLines(run.Text);
    return rc;
  }
  if (run.Input.Profile.DateColumn == 0) run.Input.CaptureKey = ScreenDateToKey(run.Input.CaptureDate);
  return 0;
}

int DryRunListing(ImportRun& run, DryRun& result) {
  result = DryRun{};
  if (int rc = OpenListing(run); rc != 0) return rc;
  // The dates a title's prices must keep clear of: its stored daily prices
  // (first and last), and the last date this run would store.
  struct Stored {
    std::string First, Last, Taken;
  };
  std::unordered_map<const TitleNode*, Stored> stored;
  auto storedOf = [&](TitleNode* title) -> Stored& {
    auto it = stored.find(title);
    if (it != stored.end()) return it->second;
    Stored s;
    PriceFile prices;
    std::int32_t n = 0;
    if (OpenPriceFile(title->DosName.View(), prices) == 0 && PriceRecordCount(prices, n) == 0) {
      PriceRecord rec;
      for (std::int32_t i = 0; i < n && s.First.empty(); ++i)
        if (ReadPrice(prices, i, rec) == 0 && rec.Kurstyp == 'T') s.First = rec.Datum.Str();
      for (std::int32_t i = n - 1; i >= 0 && s.Last.empty(); --i)
        if (ReadPrice(prices, i, rec) == 0 && rec.Kurstyp == 'T') s.Last = rec.Datum.Str();
    }
    ClosePriceFile(prices);
    return stored.emplace(title, s).first->second;
  };
  const bool oneTitle = run.Input.Profile.WpkColumn == 0;
  const std::int32_t startLine = run.Input.Profile.StartLine.Get();
  std::string line;
  LineCut cut;
  while (!TextLinesAtEnd(run.Text)) {
    if (ReadTextLine(run.Text, line) != 0) break;
    if (run.Text.LineNumber < startLine || IsBlank(line)) continue;
    CutImportLine(run, line, cut);
    TitleNode* title = oneTitle ? run.Input.Title : FindImportTitle(run, cut.Wpk);
    if (!title) {
      ++result.Unknown;
      continue;
    }
    std::string key = run.Input.Profile.DateColumn > 0 ? (cut.DateText.empty() ? "" : ScreenDateToKey(cut.DateText))
                                                 : run.Input.CaptureKey;
    double value = 0;
    Float48 price;
    bool ok = run.Text.Fault == LineFault::None && !key.empty() && cut.Weekday != 0 && cut.Weekday != 6 &&
              CutPrice(run, cut, cut.PriceText, value) && EncodeFloat48(value, price) == 0 && price.ToDouble() > 0;
    if (ok) {
      Stored& s = storedOf(title);
      // The one-title way merges: a date before the first stored price or
      // after the last is taken; the many-titles way appends only.
      bool clear = s.Last.empty() || key > s.Last || (oneTitle && key < s.First);
      ok = clear && (s.Taken.empty() || key > s.Taken);
      if (ok) s.Taken = key;
    }
    if (!ok) {
      ++result.PassedOver;
      continue;
    }
    ++result.Taken;
    DryRunRow row{key, price};
    if (result.First.size() < 5) {
      result.First.push_back(row);
    } else {
      if (result.Last.size() == 5) result.Last.erase(result.Last.begin());
      result.Last.push_back(row);
    }
  }
  const int rc = run.Text.Error;
  CloseTextLines(run.Text);
  return rc;
}

}  // namespace zov
