#pragma once
// Date and time texts of the activity log, the fixed lines of a run record that
// are made of them, and the elapsed seconds between two date-time stamps. Nothing
// here keeps state; the "current" operations read the clock when they are called.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/process/clock.h"

namespace vendol {

// Index 0 is Sunday, as the clock counts weekdays.
inline constexpr std::array<std::string_view, 7> WeekdayNames = {
    "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
// Indexed 1..12; entry 0 is empty.
inline constexpr std::array<std::string_view, 13> MonthNames = {
    "",     "January", "February", "March",     "April",   "May",      "June",
    "July", "August",  "September", "October", "November", "December"};

// A date-time stamp in the layout of DOS file time stamps, years 1980..2107:
//   bits 31-25 year - 1980, 24-21 month, 20-16 day,
//   bits 15-11 hour, 10-5 minute, 4-0 second / 2.
// Seconds keep a resolution of two: packing drops the odd second.
using PackedDateTime = uint32_t;

// Years outside 1980..2107 are held at the nearer end of the range.
PackedDateTime PackDateTime(const DateTime& when);
// The weekday of the result is 0; the stamp does not hold it.
DateTime UnpackDateTime(PackedDateTime stamp);

// Day of the month as two digits, "01".."31".
std::string DayText(const DateTime& when);
// The year right-aligned in four places.
std::string YearText(const DateTime& when);
// Hour and minute on the 12-hour clock: "00:05 AM" after midnight, "12:00 PM" at noon.
std::string TimeOfDayText(const DateTime& when);

// The pieces of the log's start and end lines, taken from one reading of the clock.
struct DateTexts {
  std::string weekday;  // first three letters: "Sun"
  std::string month;    // first three letters: "Jan"
  std::string day;      // DayText
  std::string year;     // YearText
  std::string time;     // TimeOfDayText
};
DateTexts CurrentDateTexts(Clock& clock);
DateTexts DateTextsOf(const DateTime& when);

bool IsLeapYear(uint16_t year);
// 28..31; 0 for a month outside 1..12.
uint8_t DaysInMonth(uint16_t month, uint16_t year);
// 1..366.
uint16_t DayOfYear(uint16_t month, uint16_t day, uint16_t year);
// 0..86399.
int32_t SecondsOfDay(uint16_t hour, uint16_t minute, uint16_t second);
// Seconds from start to end. An end date with a smaller day number in the same year
// is taken to lie in the following year; an earlier time on the same day gives a
// negative result.
int32_t ElapsedSeconds(PackedDateTime start, PackedDateTime end);

// The fixed lines of a run record in the activity log.

// 79 "-" characters: the first line of every run record, and the only marker by
// which the size reduction finds where a record begins.
std::string RunSeparator();

// "Initializing <title> on Wed, Mar 08, 1995, at 09:05 PM", as of now.
std::string RunStartLine(const std::string& title, Clock& clock);

// "<title> ended on Wed, Mar 08 1995 at 09:07 PM", as of now. Its punctuation
// differs from the start line's; both are the log's established layout.
std::string RunEndLine(const std::string& title, Clock& clock);

}  // namespace vendol
