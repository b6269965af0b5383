#pragma once

// Calendar values and the date and time texts of the system.

#include <string>
#include <string_view>

namespace shared::text {

struct DateTime {
  int year = 1899;
  int month = 12;
  int day = 30;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;

  friend bool operator==(const DateTime&, const DateTime&) = default;
};

// The platform's short date and long time patterns. The defaults are those of a
// Russian Windows installation; the platform layer supplies the values in force.
struct DateTimeFormats {
  std::string short_date = "dd.mm.yyyy";
  std::string long_time = "hh:mm:ss";
  // Groups the thousands of whole numbers (a no-break space in code page 1251).
  char thousands_separator = '\xA0';
};

// A whole number with the thousands grouped: 40000 -> "40 000".
std::string FormatThousands(long long value, char separator);

// Formats with the pattern letters d, dd, m, mm, yy, yyyy, h, hh, n, nn, s, ss, z,
// zzz (any letter case); "m" right after an hour means minutes; text in single or
// double quotes and every other character is copied.
std::string FormatDateTime(std::string_view pattern, const DateTime& value);

// Record date of a configuration file: day without leading zero, two-digit month,
// four-digit year ("5.03.2004").
std::string RecordDate(const DateTime& value);

std::string ShortDate(const DateTime& value, const DateTimeFormats& formats);
std::string LongTime(const DateTime& value, const DateTimeFormats& formats);
// Short date, a blank, long time.
std::string ShortDateLongTime(const DateTime& value, const DateTimeFormats& formats);

// "dd.mm.yyyy hh:mm:ss" of the work log.
std::string WorkLogStamp(const DateTime& value);
// "ddmmyyhhnnss" of node identifiers.
std::string NodeIdStamp(const DateTime& value);

bool IsValidDate(int year, int month, int day);
// Whole days counted from 30 December 1899 (day 0); earlier dates are negative.
int DayNumber(const DateTime& value);
DateTime DateFromDayNumber(int days);

}  // namespace shared::text
