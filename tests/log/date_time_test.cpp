/*
 * Checks the date texts, the calendar arithmetic and the packed 32-bit time stamps, along with the
 * seconds between two stamps. Most cases build a DateTime through At, and the elapsed-time tests
 * pack both ends first, so their results carry the two-second steps of the packed form. Nothing
 * here reads the real clock.
 */
#include "fixture/fixed_clock.h"
#include "log/date_time.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace vendol {
namespace {

// Leaves the weekday at its default, so a test that needs its name has to set it afterwards.
DateTime At(uint16_t year, uint8_t month, uint8_t day, uint8_t hour, uint8_t minute, uint8_t second) {
  DateTime when;
  when.year = year;
  when.month = month;
  when.day = day;
  when.hour = hour;
  when.minute = minute;
  when.second = second;
  return when;
}

TEST(TimeOfDayTextTest, TwelveHourClockWithMidnightAsZero) {
  const struct {
    uint8_t hour, minute;
    const char* text;
  } cases[] = {
      {0, 0, "00:00 AM"},  {0, 59, "00:59 AM"},  {9, 5, "09:05 AM"},  {11, 59, "11:59 AM"},
      {12, 0, "12:00 PM"}, {12, 30, "12:30 PM"}, {13, 7, "01:07 PM"}, {23, 59, "11:59 PM"},
  };
  for (const auto& c : cases) {
    // The braces turn the uint8_t values into int; streamed as they are, they would print as
    // characters.
    EXPECT_EQ(TimeOfDayText(At(1995, 3, 8, c.hour, c.minute, 41)), c.text) << int{c.hour} << ":" << int{c.minute};
  }
}

TEST(DateTextTest, DayAndYear) {
  EXPECT_EQ(DayText(At(1995, 3, 5, 21, 5, 0)), "05");
  EXPECT_EQ(YearText(At(1995, 3, 5, 21, 5, 0)), "1995");
  EXPECT_EQ(DayText(At(999, 12, 31, 0, 0, 0)), "31");
  // The year is padded to four places with a blank, while the day is padded with a zero.
  EXPECT_EQ(YearText(At(999, 12, 31, 0, 0, 0)), " 999");
}

TEST(DateTextTest, LogPiecesUseThreeLetterNames) {
  DateTime when = At(1995, 3, 8, 21, 5, 0);
  // Weekdays count from 0 for Sunday, so 3 is Wed and 6 is Saturday. Months count from 1, which
  // makes 12 the index of December.
  when.weekday = 3;
  FixedClock clock(when);
  const DateTexts texts = CurrentDateTexts(clock);
  EXPECT_EQ(texts.weekday, "Wed");
  EXPECT_EQ(texts.month, "Mar");
  EXPECT_EQ(texts.day, "08");
  EXPECT_EQ(texts.year, "1995");
  EXPECT_EQ(texts.time, "09:05 PM");
  EXPECT_EQ(WeekdayNames[6], "Saturday");
  EXPECT_EQ(MonthNames[12], "December");
}

TEST(CalendarTest, LeapYearsMonthsAndDayNumbers) {
  EXPECT_TRUE(IsLeapYear(1996));
  EXPECT_TRUE(IsLeapYear(2000));
  // A century year is a leap year only when 400 divides it, which parts 1900 from 2000.
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_FALSE(IsLeapYear(1995));

  EXPECT_EQ(DaysInMonth(2, 1996), 29);
  EXPECT_EQ(DaysInMonth(2, 1900), 28);
  EXPECT_EQ(DaysInMonth(4, 1995), 30);
  EXPECT_EQ(DaysInMonth(12, 1995), 31);
  // Months outside 1 to 12 have 0 days.
  EXPECT_EQ(DaysInMonth(0, 1995), 0);
  EXPECT_EQ(DaysInMonth(13, 1995), 0);

  // 31 + 29 + 1 = 61 in a leap year, one less otherwise.
  EXPECT_EQ(DayOfYear(3, 1, 1996), 61);
  EXPECT_EQ(DayOfYear(3, 1, 1995), 60);
  EXPECT_EQ(DayOfYear(12, 31, 1996), 366);
  EXPECT_EQ(DayOfYear(12, 31, 1995), 365);
  EXPECT_EQ(DayOfYear(1, 1, 1995), 1);

  EXPECT_EQ(SecondsOfDay(23, 59, 58), 86398);
  EXPECT_EQ(SecondsOfDay(0, 0, 0), 0);
}

TEST(PackedDateTimeTest, RoundTripKeepsEvenSeconds) {
  const DateTime when = At(2024, 11, 30, 23, 59, 59);
  const DateTime back = UnpackDateTime(PackDateTime(when));
  EXPECT_EQ(back.year, 2024);
  EXPECT_EQ(back.month, 11);
  EXPECT_EQ(back.day, 30);
  EXPECT_EQ(back.hour, 23);
  EXPECT_EQ(back.minute, 59);
  // Seconds are stored halved: 59 becomes 29 and comes back as 58.
  EXPECT_EQ(back.second, 58);
  // The layout of DOS file time stamps.
  EXPECT_EQ(PackDateTime(At(1980, 1, 1, 0, 0, 0)), 0x00210000u);
  // The date fills the high word, with the year counted from 1980: 1995 gives 15. The time fills
  // the low word, where 10 seconds become 5.
  EXPECT_EQ(PackDateTime(At(1995, 3, 8, 21, 5, 10)), ((15u << 9 | 3u << 5 | 8u) << 16) | (21u << 11 | 5u << 5 | 5u));
}

TEST(ElapsedSecondsTest, SpansWithinAndAcrossDaysMonthsAndYears) {
  const struct {
    DateTime start, end;
    int32_t seconds;
  } cases[] = {
      {At(1995, 6, 1, 9, 5, 0), At(1995, 6, 1, 9, 7, 10), 130},
      {At(1995, 6, 1, 23, 59, 58), At(1995, 6, 2, 0, 0, 2), 4},
      {At(1995, 1, 31, 23, 0, 0), At(1995, 2, 1, 1, 0, 0), 7200},
      {At(1995, 12, 31, 23, 0, 0), At(1996, 1, 1, 1, 0, 0), 7200},
      {At(1996, 2, 28, 12, 0, 0), At(1996, 3, 1, 12, 0, 0), 172800},
      {At(1995, 1, 1, 0, 0, 0), At(1997, 1, 1, 0, 0, 0), 63158400},
      {At(1995, 6, 1, 10, 1, 0), At(1995, 6, 1, 10, 0, 0), -60},
      // An earlier day of the same year is taken to lie in the following year.
      {At(1995, 6, 2, 0, 0, 0), At(1995, 6, 1, 0, 0, 0), 364 * 86400},
  };
  // Two years from 1995 span 365 + 366 = 731 days, or 63158400 seconds. An earlier time on the
  // same day gives a negative result, whereas an earlier day of the same year gives 365 - 1 = 364
  // days.
  for (const auto& c : cases) {
    EXPECT_EQ(ElapsedSeconds(PackDateTime(c.start), PackDateTime(c.end)), c.seconds);
  }
}

TEST(ElapsedSecondsTest, OddSecondsAreDropped) {
  // Second 1 packs as 0 and second 2 stays 2, so one real second counts as two. Seconds 2 and 3
  // both pack as 2 and give 0.
  const int32_t elapsed = ElapsedSeconds(PackDateTime(At(1995, 6, 1, 9, 0, 1)), PackDateTime(At(1995, 6, 1, 9, 0, 2)));
  EXPECT_EQ(elapsed, 2);
  EXPECT_EQ(ElapsedSeconds(PackDateTime(At(1995, 6, 1, 9, 0, 2)), PackDateTime(At(1995, 6, 1, 9, 0, 3))), 0);
}

TEST(ElapsedSecondsTest, SpanBeyondThirtyTwoBitsIsHeldAtTheLimit) {
  // 128 years do not fit 32 bits; the result stops at the limit instead of wrapping.
  EXPECT_EQ(ElapsedSeconds(PackDateTime(At(1980, 1, 1, 0, 0, 0)), PackDateTime(At(2107, 12, 31, 23, 59, 58))),
            std::numeric_limits<int32_t>::max());
}

}  // namespace
}  // namespace vendol
