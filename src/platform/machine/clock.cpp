/*
 * Gives the program the local date and time. Once a test fixes today, the date is the fixed one
 * and the time is always 12:00:00.00.
 */
#include "platform/machine/clock.h"

#include <ctime>

namespace zov {
namespace {
bool g_override = false;
int g_year = 0, g_month = 0, g_day = 0;

int WeekdayOf(int y, int m, int d) {
  std::tm t{};
  t.tm_year = y - 1900;
  t.tm_mon = m - 1;
  t.tm_mday = d;
  // Noon keeps a daylight-saving hour applied by mktime from moving the date. Only the weekday
  // that mktime fills in is used.
  t.tm_hour = 12;
  std::mktime(&t);
  return t.tm_wday;
}
}  // namespace

SystemDate GetSystemDate() {
  if (g_override) return {g_year, g_month, g_day, WeekdayOf(g_year, g_month, g_day)};
  std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_wday};
}

SystemTime GetSystemTime() {
  if (g_override) return {12, 0, 0, 0};
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  std::tm t{};
  localtime_r(&ts.tv_sec, &t);
  // Nanoseconds become hundredths, so 123,456,789 ns gives 12.
  return {t.tm_hour, t.tm_min, t.tm_sec, static_cast<int>(ts.tv_nsec / 10000000)};
}

void SetTodayOverride(int year, int month, int day) {
  g_override = true;
  g_year = year;
  g_month = month;
  g_day = day;
}
void ClearTodayOverride() { g_override = false; }

}  // namespace zov
