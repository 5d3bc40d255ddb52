// Calendar dates. A DateKey is eight CP437 digits JJJJMMTT (empty = no
// date), so text order is time order. Leap years are the years divisible
// by 4, without a century rule. All functions are pure.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zov {

// Day numbers count days without gaps from 01.01.1981 = 2 (31.12.1980 = 1,
// 30.12.1980 = 0). Earlier dates continue downwards but skip -1, which
// stays the code of an invalid key: 29.12.1980 = -2, 28.12.1980 = -3, ...
// Order is kept for every date from year 0000 to 9999.
inline constexpr std::int32_t kInvalidDayNumber = -1;
inline constexpr int kInvalidWeekday = 255;

bool DateValid(std::string_view key);
// -1 when the key is not valid.
std::int32_t DayNumber(std::string_view key);
// The DateKey of a day number (exact inverse of DayNumber); empty for -1
// and for numbers outside years 0000..9999.
std::string DateOfDayNumber(std::int32_t n);
// 0 = Sunday .. 6 = Saturday; 255 when the key is not valid.
int Weekday(std::string_view key);
// 0 same week (Sunday..Saturday), 1 different weeks, 255 a key not valid.
int IsNewWeek(std::string_view a, std::string_view b);
// Next price day: Friday + 3 days, any other day + 1; empty when invalid.
std::string NextBusinessDay(std::string_view key);
// "TT.MM.JJ" or "TT.MM.JJJJ" to a DateKey (two-digit years are 1900..1999);
// empty when the result is not a valid date.
std::string ScreenDateToKey(std::string_view screenDate);
// The year of a two-digit year in a listing (the POSIX rule): 69..99 are
// 1969..1999, 00..68 are 2000..2068.
inline int ListingYear(int twoDigits) { return twoDigits >= 69 ? 1900 + twoDigits : 2000 + twoDigits; }
// DateKey to "TT.MM.JJJJ"; empty when the key is not valid.
std::string KeyToScreenDate(std::string_view key);

}  // namespace zov
