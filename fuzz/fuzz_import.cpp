// The import's listing reader and line cutting against random profiles:
// the first 45 bytes are a profile record as "Config.BTX" holds it, the
// next 4 choose fixed columns or fields (separator, decimal separator,
// quote), the rest is the listing, read line by line from a file and cut
// as the import cuts it. A date is taken exactly when its text is a date
// of the calendar; a price read is a finite number above 0.
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "maintenance/price_import.h"
#include "maintenance/text_lines.h"

namespace {

// The program keeps the PC's calendar: every fourth year is a leap year,
// which is the calendar from 1901 to 2099. Dates are checked in those years.
bool InPcCalendar(int year) { return year >= 1901 && year <= 2099; }

// The calendar, apart from the program's date code.
bool CalendarDate(int day, int month, int year) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1) return false;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

// Sunday 0 .. Saturday 6 (Sakamoto's method).
int WeekdayOf(int day, int month, int year) {
  static constexpr int kShift[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  if (month < 3) --year;
  return (year + year / 4 - year / 100 + year / 400 + kShift[month - 1] + day) % 7;
}

bool Digits(std::string_view text, int& value) {
  if (text.empty()) return false;
  value = 0;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

// The profile's date template read straight off the line: the digits
// under T, M and J (two-digit years: 69-99 the 1900s, 00-68 the 2000s).
bool TemplateDate(const zov::ImportProfile& profile, std::string_view line, int& day, int& month,
                  int& year) {
  std::string_view format = profile.DateFormat.View();
  std::string d, m, y;
  for (std::size_t i = 0; i < format.size(); ++i) {
    const std::size_t at = static_cast<std::size_t>(profile.DateColumn) + i;
    if (profile.DateColumn < 1 || at > line.size()) return false;
    const char c = line[at - 1];
    if (format[i] == 'T') d += c;
    else if (format[i] == 'M') m += c;
    else if (format[i] == 'J') y += c;
  }
  if (d.size() > 2 || m.size() > 2 || (y.size() != 2 && y.size() != 4)) return false;
  if (!Digits(d, day) || !Digits(m, month) || !Digits(y, year)) return false;
  if (y.size() == 2) year = year >= 69 ? 1900 + year : 2000 + year;
  return true;
}

void CheckLineDate(const zov::ImportProfile& profile, std::string_view line) {
  std::string dateText;
  const int weekday = zov::ParseLineDate(profile, line, dateText);
  int day = 0, month = 0, year = 0;
  const bool plain = TemplateDate(profile, line, day, month, year);
  if (weekday == 7) {
    if (!dateText.empty()) zov::fuzz::Fault("a date refused with the text " + dateText);
    if (plain && InPcCalendar(year) && CalendarDate(day, month, year))
      zov::fuzz::Fault("the date " + std::to_string(day) + "." + std::to_string(month) + "." +
                       std::to_string(year) + " refused: " + std::string(line));
    return;
  }
  if (weekday < 0 || weekday > 6 || dateText.size() != 10) zov::fuzz::Fault("a date taken as \"" + dateText + "\"");
  int d = 0, m = 0, y = 0;
  std::string_view text = dateText;
  std::string_view yearText = text.substr(6, 4);
  while (!yearText.empty() && yearText.front() == ' ') yearText.remove_prefix(1);
  if (text[2] != '.' || text[5] != '.' || !Digits(text.substr(0, 2), d) || !Digits(text.substr(3, 2), m) ||
      !Digits(yearText, y))
    zov::fuzz::Fault("a date taken as \"" + dateText + "\"");
  if (y < 100) y += 1900;
  if (!InPcCalendar(y)) return;
  if (!CalendarDate(d, m, y)) zov::fuzz::Fault("no date of the calendar taken: " + dateText);
  if (weekday != WeekdayOf(d, m, y)) zov::fuzz::Fault("the weekday of " + dateText + " given as " + std::to_string(weekday));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kHead = zov::kImportProfileSize + 4;
  if (size < kHead) return 0;
  zov::fuzz::ScratchDir();
  zov::ImportRun run;
  std::memcpy(&run.Input.Profile, data, zov::kImportProfileSize);
  const std::uint8_t* mode = data + zov::kImportProfileSize;
  run.Input.Delimited = (mode[0] & 1) != 0;
  static constexpr char kSeparators[] = {',', ';', '\t'};
  run.Input.Csv.Separator = kSeparators[mode[1] % 3];
  run.Input.Csv.Decimal = (mode[2] & 1) ? '.' : ',';
  run.Input.Csv.Quote = (mode[3] & 1) ? '"' : 0;
  zov::fuzz::WriteScratchFile("LISTE.TXT", data + kHead, size - kHead);
  if (zov::OpenTextLines("LISTE.TXT", run.Text) != 0) return 0;
  std::string line;
  for (int n = 0; n < 200 && zov::ReadTextLine(run.Text, line) == 0; ++n) {
    zov::LineCut cut;
    zov::CutImportLine(run, line, cut);
    double value = 0;
    if (zov::CutPrice(run, cut, cut.PriceText, value) && !(std::isfinite(value) && value > 0))
      zov::fuzz::Fault("the price \"" + cut.PriceText + "\" taken as " + std::to_string(value));
    if (!run.Input.Delimited) CheckLineDate(run.Input.Profile, line);
  }
  zov::CloseTextLines(run.Text);
  return 0;
}
