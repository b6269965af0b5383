/*
 * Renders calendar values as text and converts dates to day counts and back. The fixed stamps and
 * the configurable short and long forms go through FormatDateTime, which consumes a pattern one
 * run of equal letters at a time. The day conversions split time into eras of 400 years and start
 * each year on 1 March, so the leap day falls at the end of a year. Neither formatting nor
 * DayNumber checks its input; IsValidDate does that separately.
 */
#include "shared/text/date_time.h"

#include <cctype>
#include <cstdio>

namespace shared::text {
namespace {

std::string Number(int value, int width) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%0*d", width, value);
  return buffer;
}

// Days from 1 January 1970 of a proleptic Gregorian date (H. Hinnant's algorithm).
long DaysFromCivil(long y, unsigned m, unsigned d) {
  y -= m <= 2;
  // C++ division rounds towards zero, so a negative year is moved down by 399 first to get the
  // floor and keep yoe within 0 to 399.
  const long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Days since 1 March: 3 January 2024 is month 10 of year 2023, so (153 * 10 + 2) / 5 + 3 - 1 =
  // 308.
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long>(doe) - 719468;
}

constexpr long kDaysFrom1899To1970 = 25569;

}  // namespace

std::string FormatDateTime(std::string_view pattern, const DateTime& value) {
  std::string out;
  // Holds across separators and quoted text and ends at the next letter other than h, so in "hh:mm
  // dd.mm" the first mm gives minutes and the second the month.
  bool after_hour = false;
  size_t i = 0;
  while (i < pattern.size()) {
    const char c = pattern[i];
    if (c == '"' || c == '\'') {
      const size_t end = pattern.find(c, i + 1);
      // An unclosed quote copies the rest of the pattern.
      const size_t stop = end == std::string_view::npos ? pattern.size() : end;
      out.append(pattern.substr(i + 1, stop - i - 1));
      i = stop == pattern.size() ? stop : stop + 1;
      continue;
    }
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    size_t run = 1;
    while (i + run < pattern.size() &&
           std::tolower(static_cast<unsigned char>(pattern[i + run])) == lower) {
      ++run;
    }
    switch (lower) {
      case 'd':
        out += Number(value.day, run >= 2 ? 2 : 1);
        break;
      case 'm':
        out += Number(after_hour ? value.minute : value.month, run >= 2 ? 2 : 1);
        break;
      case 'y':
        out += run <= 2 ? Number(value.year % 100, 2) : Number(value.year, 4);
        break;
      case 'h':
        out += Number(value.hour, run >= 2 ? 2 : 1);
        break;
      case 'n':
        out += Number(value.minute, run >= 2 ? 2 : 1);
        break;
      case 's':
        out += Number(value.second, run >= 2 ? 2 : 1);
        break;
      case 'z':
        out += Number(value.millisecond, run >= 3 ? 3 : 1);
        break;
      default:
        out.append(pattern.substr(i, run));
        break;
    }
    if (lower == 'h') after_hour = true;
    else if (std::isalpha(static_cast<unsigned char>(lower))) after_hour = false;
    i += run;
  }
  return out;
}

std::string FormatThousands(long long value, char separator) {
  const bool negative = value < 0;
  std::string digits = std::to_string(negative ? -value : value);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // Counts the digits still to come: 40000 gets its separator at i = 2, where three remain.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += separator;
    out += digits[i];
  }
  return negative ? "-" + out : out;
}

std::string RecordDate(const DateTime& value) {
  return std::to_string(value.day) + "." + Number(value.month, 2) + "." + Number(value.year, 4);
}

std::string ShortDate(const DateTime& value, const DateTimeFormats& formats) {
  return FormatDateTime(formats.short_date, value);
}

std::string LongTime(const DateTime& value, const DateTimeFormats& formats) {
  return FormatDateTime(formats.long_time, value);
}

std::string ShortDateLongTime(const DateTime& value, const DateTimeFormats& formats) {
  return ShortDate(value, formats) + " " + LongTime(value, formats);
}

std::string WorkLogStamp(const DateTime& value) { return FormatDateTime("dd.mm.yyyy hh:nn:ss", value); }

std::string NodeIdStamp(const DateTime& value) { return FormatDateTime("ddmmyyhhnnss", value); }

bool IsValidDate(int year, int month, int day) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

int DayNumber(const DateTime& value) {
  return static_cast<int>(DaysFromCivil(value.year, static_cast<unsigned>(value.month),
                                        static_cast<unsigned>(value.day)) +
                          kDaysFrom1899To1970);
}

// Day 0 gives z = 693899, era 4, yoe 299, doy 304 and mp 9, which is 30 December 1899. The time
// fields keep their zero defaults.
DateTime DateFromDayNumber(int days) {
  // Inverse of DaysFromCivil.
  long z = static_cast<long>(days) - kDaysFrom1899To1970 + 719468;
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  DateTime result;
  result.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  result.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February belong to the March-based year before, so the calendar year is one
  // higher.
  result.year = static_cast<int>(static_cast<long>(yoe) + era * 400 + (result.month <= 2));
  return result;
}

}  // namespace shared::text
