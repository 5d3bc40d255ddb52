/*
 * Tests date keys written as eight digits, year, month and day. It covers key validity, day
 * numbers counted from 1981 and back, weekdays and week boundaries. It also covers the next
 * business day and the screen form of dates. DayNumber returns -1 for an invalid key, so days
 * before 1981 skip that number.
 */
#include <gtest/gtest.h>

#include "store/dates.h"

namespace zov {
namespace {

TEST(Dates, ValidityFollowsTheFourYearLeapRule) {
  // Every fourth year is a leap year with no century exception, so 19000229 is valid. Characters
  // after the eighth digit are ignored, but a short key, a space or a sign makes it invalid.
  struct { const char* key; bool valid; } cases[] = {
      {"19920229", true},  {"19930229", false}, {"19000229", true},  {"19911131", false},
      {"19911200", false}, {"19911301", false}, {"19911231", true},  {"00000101", true},
      {"1991061", false},  {"1991 615", false}, {"19910615xyz", true}, {"", false},
      {"+9910615", false},
  };
  for (auto& c : cases) EXPECT_EQ(DateValid(c.key), c.valid) << c.key;
}

TEST(Dates, DayNumbersFrom1981) {
  // Day 2 is 19810101, so day 1 is 19801231. Adding the 365 days of 1981 gives 367 for 19820101.
  // Nine years with the leap years 1984 and 1988 give 2 + 3287 = 3289 for 19900101.
  struct { const char* key; int n; } cases[] = {
      {"19810101", 2},    {"19811230", 365},  {"19811231", 366},  {"19820101", 367},
      {"19900101", 3289}, {"19901231", 3653}, {"19910615", 3819},
  };
  for (auto& c : cases) {
    EXPECT_EQ(DayNumber(c.key), c.n) << c.key;
    EXPECT_EQ(DateOfDayNumber(c.n), c.key) << c.n;
  }
  EXPECT_EQ(DayNumber("19930229"), -1);
  // Inverse for every day of 1981..2030.
  for (int n = 2; n < 18300; ++n) {
    std::string k = DateOfDayNumber(n);
    ASSERT_TRUE(DateValid(k)) << n;
    ASSERT_EQ(DayNumber(k), n) << k;
  }
}

TEST(Dates, DatesBefore1981KeepTheirOrderAndAvoidMinusOne) {
  EXPECT_EQ(DayNumber("19801231"), 1);
  EXPECT_EQ(DayNumber("19801230"), 0);
  EXPECT_EQ(DayNumber("19801229"), -2);
  // Counting down from 19801230 = 0, the next day takes -2 instead of -1.
  EXPECT_EQ(DayNumber("19801228"), -3);
  // Strictly increasing, never -1, and inverse, from 1900 to 1981.
  int prev = DayNumber("19000101") - 1;
  // Friday steps to Monday, so the loop visits weekdays only, and 19810102 is reached from
  // Thursday 19810101.
  for (std::string k = "19000101"; k != "19810102"; k = NextBusinessDay(k)) {
    int n = DayNumber(k);
    ASSERT_GT(n, prev) << k;
    ASSERT_NE(n, -1) << k;
    ASSERT_EQ(DateOfDayNumber(n), k) << n;
    prev = n;
  }
  EXPECT_EQ(DateOfDayNumber(-1), "");
  EXPECT_EQ(DayNumber("00000101") < DayNumber("19800101"), true);
  EXPECT_EQ(DateOfDayNumber(DayNumber("00000101")), "00000101");
  EXPECT_EQ(DateOfDayNumber(DayNumber("00000101") - 1), "");
  // Keys outside 00000101..99991231 have no date.
  EXPECT_EQ(DateOfDayNumber(DayNumber("99991231") + 1), "");
  // Weekdays and weeks run on without a break across the year change.
  EXPECT_EQ(Weekday("19801231"), 3);  // Wednesday
  EXPECT_EQ(Weekday("19801228"), 0);  // Sunday
  // Monday 19801229 and Friday 19810102 lie in the same week, across the day-number gap.
  EXPECT_EQ(IsNewWeek("19801229", "19810102"), 0);
  EXPECT_EQ(IsNewWeek("19801227", "19801228"), 1);
  EXPECT_EQ(NextBusinessDay("19801226"), "19801229");  // Friday -> Monday
  EXPECT_EQ(NextBusinessDay("19801231"), "19810101");
}

TEST(Dates, Weekdays) {
  // Sunday is 0 and Saturday is 6; an invalid key gives 255.
  EXPECT_EQ(Weekday("19900101"), 1);
  EXPECT_EQ(Weekday("19910615"), 6);
  EXPECT_EQ(Weekday("19910616"), 0);
  EXPECT_EQ(Weekday("20261216"), 3);  // a Wednesday
  EXPECT_EQ(Weekday("19911301"), 255);
}

TEST(Dates, WeekBoundaries) {
  // Weeks run Sunday to Saturday, so Saturday then Sunday counts as a new week. Dates eight or
  // more days apart always differ, argument order does not matter, and an invalid key gives 255.
  struct { const char* a; const char* b; int result; } cases[] = {
      {"19910614", "19910617", 1},  // Friday, Monday
      {"19910617", "19910614", 1},  // any order
      {"19910610", "19910614", 0},  // Monday, Friday
      {"19910616", "19910622", 0},  // Sunday, Saturday
      {"19910622", "19910623", 1},  // Saturday, Sunday
      {"19910610", "19910618", 1},  // eight days apart
      {"19910612", "19910620", 1},
      {"19910612", "19910612", 0},
      {"19910612", "19911232", 255},
  };
  for (auto& c : cases) EXPECT_EQ(IsNewWeek(c.a, c.b), c.result) << c.a << " " << c.b;
}

TEST(Dates, NextBusinessDay) {
  EXPECT_EQ(NextBusinessDay("19910614"), "19910617");
  EXPECT_EQ(NextBusinessDay("19910612"), "19910613");
  EXPECT_EQ(NextBusinessDay("19911231"), "19920101");
  EXPECT_EQ(NextBusinessDay("19910615"), "19910616");  // Saturday -> Sunday
  EXPECT_EQ(NextBusinessDay("1991061"), "");
}

TEST(Dates, ScreenDates) {
  // A two-digit year is read as 19xx, and four-digit years below 100 are read the same way. Day
  // and month need two digits each, and impossible dates give an empty key.
  struct { const char* screen; const char* key; } cases[] = {
      {"01.02.90", "19900201"},   {"29.02.1993", ""},         {"01.02.00", "19000201"},
      {"15.03.1991", "19910315"}, {"01.02.0090", "19900201"}, {"29.02.1900", "19000229"},
      {"31.04.1991", ""},         {"01.02.xx", ""},           {"1.2.1991", ""},
      {"", ""},                   {"12.03.0999", "09990312"}, {"12.03.0100", "01000312"},
  };
  for (auto& c : cases) EXPECT_EQ(ScreenDateToKey(c.screen), c.key) << c.screen;
  EXPECT_EQ(KeyToScreenDate("19910315"), "15.03.1991");
  // A key with no such day gives an empty screen string.
  EXPECT_EQ(KeyToScreenDate("19910229"), "");
}

}  // namespace
}  // namespace zov
