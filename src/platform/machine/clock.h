// System date and time as the program reads them.
#pragma once

namespace zov {

struct SystemDate {
  int year, month, day, weekday;  // weekday 0 = Sunday
};
struct SystemTime {
  int hour, minute, second, hundredths;
};

SystemDate GetSystemDate();
SystemTime GetSystemTime();
// Tests fix "today" so dialogs that read the date are repeatable.
void SetTodayOverride(int year, int month, int day);
void ClearTodayOverride();

}  // namespace zov
