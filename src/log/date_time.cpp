/*
 * Turns clock readings into the texts and fixed lines of a run record, and into packed stamps
 * whose distance in seconds can be measured. RunStartLine and RunEndLine each take one reading
 * through CurrentDateTexts, which DateTextsOf splits into ready-made pieces. ElapsedSeconds goes
 * the other way: it unpacks two stamps and works from day numbers and seconds of the day. The
 * functions share no state and can be called in any order.
 */
#include "log/date_time.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace vendol {
namespace {

constexpr uint16_t kFirstYear = 1980;
constexpr uint16_t kLastYear = kFirstYear + 127;
constexpr int64_t kSecondsPerDay = 86400;

std::string TwoDigits(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d", value);
  return text;
}

std::string FirstThree(std::string_view name) { return std::string(name.substr(0, 3)); }

}  // namespace

PackedDateTime PackDateTime(const DateTime& when) {
  // Clamping comes before the subtraction, so the offset stays within 0..127 and fits its seven
  // bits: 1979 gives 0, not a negative number.
  const uint32_t year = std::clamp(when.year, kFirstYear, kLastYear) - kFirstYear;
  const uint32_t date = (year << 9) | ((when.month & 0x0Fu) << 5) | (when.day & 0x1Fu);
  const uint32_t time = ((when.hour & 0x1Fu) << 11) | ((when.minute & 0x3Fu) << 5) | ((when.second / 2u) & 0x1Fu);
  // For 1995-03-08 21:05:07 the date half is 7680 + 96 + 8 = 7784 and the time half 43008 + 160 +
  // 3 = 43171; unpacking gives second 6.
  return (date << 16) | time;
}

DateTime UnpackDateTime(PackedDateTime stamp) {
  DateTime when;
  const uint32_t date = stamp >> 16;
  const uint32_t time = stamp & 0xFFFFu;
  when.year = static_cast<uint16_t>(kFirstYear + (date >> 9));
  when.month = static_cast<uint8_t>((date >> 5) & 0x0Fu);
  when.day = static_cast<uint8_t>(date & 0x1Fu);
  // A placeholder: DateTextsOf would print it as "Sun", whatever the date.
  when.weekday = 0;
  when.hour = static_cast<uint8_t>(time >> 11);
  when.minute = static_cast<uint8_t>((time >> 5) & 0x3Fu);
  when.second = static_cast<uint8_t>((time & 0x1Fu) * 2u);
  return when;
}

std::string DayText(const DateTime& when) { return TwoDigits(when.day); }

std::string YearText(const DateTime& when) {
  char text[16];
  std::snprintf(text, sizeof text, "%4u", static_cast<unsigned>(when.year));
  return text;
}

std::string TimeOfDayText(const DateTime& when) {
  int hour = when.hour;
  const char* suffix = " AM";
  // 21 becomes 09 PM, while 12 has its own branch because subtracting would turn noon into 00.
  if (hour > 12) {
    hour -= 12;
    suffix = " PM";
  } else if (hour == 12) {
    suffix = " PM";
  }
  return TwoDigits(hour) + ":" + TwoDigits(when.minute) + suffix;
}

DateTexts CurrentDateTexts(Clock& clock) { return DateTextsOf(clock.Now()); }

DateTexts DateTextsOf(const DateTime& when) {
  DateTexts texts;
  // A weekday or month outside its table leaves that text empty, so the line is still built, with
  // a gap.
  if (when.weekday < WeekdayNames.size()) texts.weekday = FirstThree(WeekdayNames[when.weekday]);
  if (when.month >= 1 && when.month < MonthNames.size()) texts.month = FirstThree(MonthNames[when.month]);
  texts.day = DayText(when);
  texts.year = YearText(when);
  texts.time = TimeOfDayText(when);
  return texts;
}

bool IsLeapYear(uint16_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

uint8_t DaysInMonth(uint16_t month, uint16_t year) {
  switch (month) {
    case 1: case 3: case 5: case 7: case 8: case 10: case 12:
      return 31;
    case 4: case 6: case 9: case 11:
      return 30;
    case 2:
      return IsLeapYear(year) ? 29 : 28;
    default:
      return 0;
  }
}

uint16_t DayOfYear(uint16_t month, uint16_t day, uint16_t year) {
  int total = day;
  // Adds the whole months before this one: 1 March 1996 gives 31 + 29 + 1 = 61.
  for (uint16_t m = 1; m < month; ++m) total += DaysInMonth(m, year);
  return static_cast<uint16_t>(total);
}

int32_t SecondsOfDay(uint16_t hour, uint16_t minute, uint16_t second) {
  return int32_t{hour} * 3600 + int32_t{minute} * 60 + int32_t{second};
}

int32_t ElapsedSeconds(PackedDateTime start, PackedDateTime end) {
  const DateTime from = UnpackDateTime(start);
  const DateTime to = UnpackDateTime(end);
  const int64_t d1 = DayOfYear(from.month, from.day, from.year);
  const int64_t d2 = DayOfYear(to.month, to.day, to.year);
  const int64_t s1 = SecondsOfDay(from.hour, from.minute, from.second);
  const int64_t s2 = SecondsOfDay(to.hour, to.minute, to.second);

  int64_t days = 0;
  // Counts just the full years strictly between the two; the partial years at both ends are added
  // below.
  for (int year = from.year + 1; year < to.year; ++year) {
    days += IsLeapYear(static_cast<uint16_t>(year)) ? 366 : 365;
  }
  if (d2 < d1 || from.year < to.year) {
    // The rest of the first year plus the days into the last: 30 December 1995 to 2 January 1996
    // is 365 - 364 + 2 = 3 days.
    days += (IsLeapYear(from.year) ? 366 : 365) - d1 + d2;
  } else {
    days += d2 - d1;
  }
  // Stamps a century apart would overflow 32 bits; hold the result at the limit.
  const int64_t seconds = days * kSecondsPerDay + s2 - s1;
  return static_cast<int32_t>(std::clamp<int64_t>(seconds, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

namespace {
// The size reduction compares whole lines with this separator, so another length would hide the
// records already in existing logs.
constexpr size_t kSeparatorLength = 79;
}  // namespace

std::string RunSeparator() { return std::string(kSeparatorLength, '-'); }

std::string RunStartLine(const std::string& title, Clock& clock) {
  const DateTexts now = CurrentDateTexts(clock);
  return "Initializing " + title + " on " + now.weekday + ", " + now.month + " " + now.day + ", " + now.year +
         ", at " + now.time;
}

// The title opens the line, which is why ActivityLog::Close capitalizes the default "program"
// first. The caller adds the CR LF.
std::string RunEndLine(const std::string& title, Clock& clock) {
  const DateTexts now = CurrentDateTexts(clock);
  return title + " ended on " + now.weekday + ", " + now.month + " " + now.day + " " + now.year + " at " + now.time;
}

}  // namespace vendol
