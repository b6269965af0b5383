/*
 * Checks date and time formatting, the numbering of days and the validity of dates. Formatting is
 * checked against literal texts, mostly for the one sample date. Day numbers and validity are
 * checked twice, by a short table of edge cases and then over long ranges against the calendar of
 * std::chrono. The two day number functions are tested as inverses of each other, so a change to
 * one needs the matching change to the other.
 */
#include "shared/text/date_time.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace shared::text {
namespace {

// Every field differs from the others so that a field taken for another shows.
constexpr DateTime kSample{2004, 3, 5, 9, 7, 3, 45};

TEST(DateTime, RecordDateHasNoLeadingZeroInTheDayOnly) {
  struct Case {
    DateTime value;
    const char* expected;
  };
  // The day loses its zero while the month keeps it: 5 March is "5.03" and 1 December is "1.12".
  const std::vector<Case> cases = {
      {{2004, 3, 5}, "5.03.2004"},
      {{2004, 1, 1}, "1.01.2004"},
      {{2010, 12, 1}, "1.12.2010"},
      {{1999, 10, 31}, "31.10.1999"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(RecordDate(c.value), c.expected);
  }
}

TEST(DateTime, FormatsFollowThePatternInForce) {
  struct Case {
    const char* short_date;
    const char* long_time;
    const char* date;
    const char* time;
  };
  // One letter gives the bare number and a doubled one pads it, so the sample's hour 9 is "9" for
  // H and "09" for hh. "y" alone still gives two digits, "04". Milliseconds 45 are "45" for z and
  // "045" for zzz. Capitals mean the same as small letters.
  const std::vector<Case> cases = {
      {"dd.mm.yyyy", "hh:mm:ss", "05.03.2004", "09:07:03"},
      {"d/M/yy", "H:mm:ss", "5/3/04", "9:07:03"},
      {"DD.MM.YYYY", "HH:MM:SS", "05.03.2004", "09:07:03"},
      {"yyyy-mm-dd", "h:m:s", "2004-03-05", "9:7:3"},
      {"y", "hh:nn:ss.zzz", "04", "09:07:03.045"},
      {"d.m", "s.z", "5.3", "3.45"},
      // Quoted text is copied as it stands, pattern letters and all.
      {"'day' d", "\"at\" hh:nn", "day 5", "at 09:07"},
      {"\"m-d\" m", "'unterminated h", "m-d 3", "unterminated h"},
      // "m" after an hour is minutes even across separators and quoted text, and
      // becomes the month again after a date letter.
      {"hh:mm dd.mm", "hh 'h' mm", "09:07 05.03", "09 h 07"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.short_date) + " / " + c.long_time);
    const DateTimeFormats formats{c.short_date, c.long_time};
    // No hour stands in a date pattern, so its "m" is the month: "d.m" gives "5.3".
    EXPECT_EQ(ShortDate(kSample, formats), c.date);
    EXPECT_EQ(LongTime(kSample, formats), c.time);
    // The joined form is the two results with one blank between them, whatever the patterns are.
    EXPECT_EQ(ShortDateLongTime(kSample, formats), std::string(c.date) + " " + c.time);
  }
}

TEST(DateTime, DefaultFormatsAreThoseOfRussianWindows) {
  EXPECT_EQ(ShortDateLongTime(kSample, DateTimeFormats{}), "05.03.2004 09:07:03");
  // Day 12 and month 11 are both possible as either field, so swapped fields would show.
  EXPECT_EQ(ShortDate({2000, 11, 12}, DateTimeFormats{}), "12.11.2000");
}

TEST(DateTime, StampsHaveFixedForms) {
  EXPECT_EQ(WorkLogStamp(kSample), "05.03.2004 09:07:03");
  // Day, month, year, hour, minute and second with two digits each and no separators: 05 03 04 09
  // 07 03.
  EXPECT_EQ(NodeIdStamp(kSample), "050304090703");
  EXPECT_EQ(WorkLogStamp({2011, 12, 31, 23, 59, 58}), "31.12.2011 23:59:58");
  EXPECT_EQ(NodeIdStamp({2011, 12, 31, 23, 59, 58}), "311211235958");
}

TEST(DateTime, DayNumberCountsFrom30December1899) {
  struct Case {
    DateTime date;
    int expected;
  };
  // 1 January 1900 is day 2 and 28 February is 58 days later, so 60; 1 March follows as 61. Dates
  // before the origin count down, from -1 for 29 December 1899.
  const std::vector<Case> cases = {
      {{1899, 12, 30}, 0},
      {{1899, 12, 31}, 1},
      {{1900, 1, 1}, 2},
      {{1900, 2, 28}, 60},
      // 1900 has no 29 February, so no day is skipped here.
      {{1900, 3, 1}, 61},
      {{2000, 1, 1}, 36526},
      {{2000, 3, 1}, 36586},
      {{1899, 12, 29}, -1},
      {{1, 1, 1}, -693593},
      {{9999, 12, 31}, 2958465},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(DayNumber(c.date), c.expected);
    // The way back from the number must give the same date, for negative numbers too.
    EXPECT_EQ(DateFromDayNumber(c.expected), c.date);
  }
}

TEST(DateTime, DayNumbersMatchRealDaysForEveryDateOfYears1To9999) {
  using namespace std::chrono;
  // sys_days is a plain count of days in the Gregorian calendar extended backwards, so a
  // difference of two values is the expected number.
  const sys_days origin = year{1899} / December / 30;
  const sys_days first = year{1} / January / 1;
  const sys_days last = year{9999} / December / 31;
  // The range runs from -693593 to 2958465, which is 3652059 days.
  for (sys_days day = first; day <= last; day += days{1}) {
    const int number = static_cast<int>((day - origin).count());
    const year_month_day ymd{day};
    // A chrono month or day converts to unsigned only, hence the two casts in a row.
    const DateTime date{static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
                        static_cast<int>(static_cast<unsigned>(ymd.day()))};
    ASSERT_EQ(DayNumber(date), number) << RecordDate(date);
    ASSERT_EQ(DateFromDayNumber(number), date) << number;
  }
}

TEST(DateTime, IsValidDateKnowsMonthLengthsAndLeapYears) {
  struct Case {
    int year, month, day;
    bool valid;
  };
  // Years 1900 and 2000 show both sides of the century rule: a century is a leap year only when
  // 400 divides it. Years outside 1 to 9999 are refused, as are zero and negative months and days.
  const std::vector<Case> cases = {
      {2000, 2, 29, true},  {1900, 2, 29, false}, {2004, 2, 29, true},  {2003, 2, 29, false}, {2003, 2, 28, true},
      {2004, 4, 30, true},  {2004, 4, 31, false}, {2004, 12, 31, true}, {2004, 1, 32, false}, {2004, 1, 0, false},
      {2004, 0, 1, false},  {2004, 13, 1, false}, {1, 1, 1, true},      {9999, 12, 31, true}, {0, 12, 31, false},
      {10000, 1, 1, false}, {2004, -1, 1, false}, {2004, 1, -1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.day) + "." + std::to_string(c.month) + "." + std::to_string(c.year));
    EXPECT_EQ(IsValidDate(c.year, c.month, c.day), c.valid);
  }
}

TEST(DateTime, IsValidDateAgreesWithTheCalendar) {
  using namespace std::chrono;
  // These 841 years hold more than two full 400-year cycles, after which the leap years repeat.
  for (int y = 1580; y <= 2420; ++y) {
    for (int m = 1; m <= 12; ++m) {
      // Going to 32 puts at least one day past the end of each month.
      for (int d = 1; d <= 32; ++d) {
        const bool real = year_month_day{year{y}, month{static_cast<unsigned>(m)}, day{static_cast<unsigned>(d)}}.ok();
        ASSERT_EQ(IsValidDate(y, m, d), real) << d << "." << m << "." << y;
      }
    }
  }
}

}  // namespace
}  // namespace shared::text
