/*
 * Converts eight-digit date keys to and from a gapless serial day count, and derives day numbers,
 * weekdays, week changes and the next business day from it. SplitKey checks a key, Serial counts
 * days from 01.01.0000 = 1, and the day-number functions shift that count so 01.01.1981 becomes 2.
 * Screen dates pass through ScreenDateToKey and KeyToScreenDate, both checked with DateValid.
 */
#include "store/dates.h"

#include <cstdio>

namespace zov {
namespace {

// Every fourth year, century years included, so 1900 counts as a leap year.
bool IsLeap(int y) { return y % 4 == 0; }

int MonthLength(int m, int y) {
  static constexpr int kLen[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kLen[m - 1];
}

bool ReadDigits(std::string_view s, int& v) {
  if (s.empty()) return false;
  v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  return true;
}

// Reads only the first eight characters, so "198101019" splits like "19810101"; the day is checked
// against the month, e.g. 29 in February passes for 1980 but not 1981.
bool SplitKey(std::string_view key, int& y, int& m, int& d) {
  if (key.size() < 8) return false;
  if (!ReadDigits(key.substr(0, 4), y) || !ReadDigits(key.substr(4, 2), m) ||
      !ReadDigits(key.substr(6, 2), d))
    return false;
  return m >= 1 && m <= 12 && d >= 1 && d <= MonthLength(m, y);
}

// Days from the start of year 0 of this calendar: a gapless count that
// every date of years 0000..9999 has; 01.01.0000 is 1.
std::int64_t Serial(int y, int m, int d) {
  // (y + 3) / 4 counts the leap years before y: for y = 1981 it gives 496, the years 0, 4, ...,
  // 1980.
  std::int64_t n = 365LL * y + (y + 3) / 4;
  for (int k = 1; k < m; ++k) n += MonthLength(k, y);
  return n + d;
}

const std::int64_t kSerial1981 = Serial(1981, 1, 1);       // day number 2
const std::int64_t kSerialFirst = Serial(0, 1, 1);
const std::int64_t kSerialLast = Serial(9999, 12, 31);

std::int64_t SerialOfDayNumber(std::int32_t n) {
  // Day numbers from 0 on are gapless; below 0 they skip -1.
  return n >= 0 ? kSerial1981 - 2 + n : kSerial1981 - 2 + n + 1;
}

// A negative offset moves one step further down to skip -1: 29.12.1980 is kSerial1981 - 3, offset
// -1, day number -2.
std::int32_t DayNumberOfSerial(std::int64_t s) {
  std::int64_t n = s - (kSerial1981 - 2);
  return static_cast<std::int32_t>(n >= 0 ? n : n - 1);
}

std::string KeyOfSerial(std::int64_t s) {
  if (s < kSerialFirst || s > kSerialLast) return "";
  // A first guess from 1461 days per four years, which the two loops correct until Serial(y, 1, 1)
  // <= s < Serial(y + 1, 1, 1).
  int y = static_cast<int>((s - 1) * 4 / 1461);
  while (y > 0 && Serial(y, 1, 1) > s) --y;
  while (y < 9999 && Serial(y + 1, 1, 1) <= s) ++y;
  std::int64_t r = s - Serial(y, 1, 1) + 1;
  int m = 1;
  while (r > MonthLength(m, y)) r -= MonthLength(m++, y);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, static_cast<int>(r));
  return buf;
}

int WeekdayOfSerial(std::int64_t s) {
  // 01.01.1981 was a Thursday.
  std::int64_t w = (s - kSerial1981 + 4) % 7;
  return static_cast<int>(w < 0 ? w + 7 : w);
}

bool SerialOf(std::string_view key, std::int64_t& s) {
  int y, m, d;
  if (!SplitKey(key, y, m, d)) return false;
  s = Serial(y, m, d);
  return true;
}

}  // namespace

bool DateValid(std::string_view key) {
  int y, m, d;
  return SplitKey(key, y, m, d);
}

std::int32_t DayNumber(std::string_view key) {
  std::int64_t s;
  if (!SerialOf(key, s)) return kInvalidDayNumber;
  return DayNumberOfSerial(s);
}

std::string DateOfDayNumber(std::int32_t n) {
  if (n == kInvalidDayNumber) return "";
  return KeyOfSerial(SerialOfDayNumber(n));
}

int Weekday(std::string_view key) {
  std::int64_t s;
  if (!SerialOf(key, s)) return kInvalidWeekday;
  return WeekdayOfSerial(s);
}

int IsNewWeek(std::string_view a, std::string_view b) {
  std::int64_t sa, sb;
  if (!SerialOf(a, sa) || !SerialOf(b, sb)) return 255;
  std::int64_t late = sa > sb ? sa : sb;
  std::int64_t early = sa > sb ? sb : sa;
  // Dates more than six days apart cannot share a Sunday-to-Saturday week; closer ones differ when
  // the later weekday is smaller, i.e. a Sunday lies between.
  if (late - early > 6) return 1;
  return WeekdayOfSerial(late) < WeekdayOfSerial(early) ? 1 : 0;
}

std::string NextBusinessDay(std::string_view key) {
  std::int64_t s;
  if (!SerialOf(key, s)) return "";
  // Weekday 5 is Friday, so +3 lands on Monday; a Saturday or Sunday only moves by one day.
  return KeyOfSerial(s + (WeekdayOfSerial(s) == 5 ? 3 : 1));
}

std::string ScreenDateToKey(std::string_view sd) {
  auto part = [&](std::size_t pos, std::size_t len) {
    return pos < sd.size() ? sd.substr(pos, len) : std::string_view();
  };
  // Text longer than eight characters is read as TT.MM.JJJJ, shorter as TT.MM.JJ; blanks before
  // the year are dropped.
  std::string_view yearText = sd.size() > 8 ? part(6, 4) : part(6, 2);
  while (!yearText.empty() && yearText.front() == ' ') yearText.remove_prefix(1);
  int year = 0;
  if (!ReadDigits(yearText, year)) return "";
  if (year < 100) year += 1900;
  // Four digits also for the years 100..999 ("0999"), which DateValid takes
  // (ReadDigits read at most four, so the year stays below 10000).
  std::string key(4, '0');
  for (int i = 3, y = year; i >= 0; --i, y /= 10) key[static_cast<std::size_t>(i)] = static_cast<char>('0' + y % 10);
  key += part(3, 2);
  key += part(0, 2);
  if (key.size() > 8) key.resize(8);
  return DateValid(key) ? key : "";
}

std::string KeyToScreenDate(std::string_view key) {
  if (!DateValid(key)) return "";
  std::string out;
  out += key.substr(6, 2);
  out += '.';
  out += key.substr(4, 2);
  out += '.';
  out += key.substr(0, 4);
  return out;
}

}  // namespace zov
