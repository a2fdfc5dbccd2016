// Day numbers and time values of the host: day 1 is 1 January 1801, a time
// is hundredths of a second since midnight plus one; 0 is "none" for both.
#include <ctime>

#include "eoc/services.h"
#include "eoc/types.h"

namespace eoc::host {
namespace {

constexpr int kFirstYear = 1801;
constexpr int kLastYear = 9999;

// Days from 1970-01-01 of a proleptic Gregorian date (H. Hinnant's method).
constexpr long DaysFromCivil(long y, unsigned m, unsigned d) {
  // January and February count as the end of the previous year, which puts the leap day last and
  // keeps the month lengths before it regular.
  y -= m <= 2;
  // Rounds down for negative years too, so the year within the 400-year era stays in 0..399.
  const long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Day of the year counted from 1 March. For 1 April the shifted month is 1 and (153 + 2) / 5
  // gives the 31 days of March.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long>(doe) - 719468;
}

constexpr bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month must be 1 to 12, since it indexes the table; DayNumber checks it first.
constexpr int DaysInMonth(int y, int m) {
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// One less than the first date, so that 1 January 1801 becomes 1 and 0 stays free for "none".
constexpr long kEpoch = DaysFromCivil(kFirstYear, 1, 1) - 1;  // day 0
constexpr long kLastDay = DaysFromCivil(kLastYear, 12, 31) - kEpoch;

}  // namespace

std::int32_t DayNumber(int year, int month, int day) {
  if (year < kFirstYear || year > kLastYear || month < 1 || month > 12) return 0;
  if (day < 1 || day > DaysInMonth(year, month)) return 0;
  return static_cast<std::int32_t>(
      DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - kEpoch);
}

// Reverses DayNumber. On a number out of range it returns false and leaves the three outputs
// untouched.
bool CivilDate(std::int32_t day_number, int& year, int& month, int& day) {
  if (day_number < 1 || day_number > kLastDay) return false;
  // Days since 1 March of year 0. The range check keeps this positive, so plain division finds the
  // era.
  const long z = day_number + kEpoch + 719468;
  const long era = z / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes out the leap days passed so far, so that dividing by 365 gives the year of the era.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // Shifted months 10 and 11 are January and February, which belong to the next calendar year.
  year = static_cast<int>(static_cast<long>(yoe) + era * 400 + (month <= 2));
  return true;
}

std::int32_t TimeValue(int hours, int minutes, int seconds, int hundredths) {
  if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59 || seconds < 0 || seconds > 59 ||
      hundredths < 0 || hundredths > 99) {
    return 0;
  }
  // 01:02:03.04 gives 3723 * 100 + 4 + 1 = 372305. The largest value, 8640000, fits 32 bits
  // easily.
  return ((hours * 60 + minutes) * 60 + seconds) * 100 + hundredths + 1;
}

namespace {
struct LocalNow {
  std::tm tm{};
  long centis = 0;
};
// One clock reading supplies both the local fields and the hundredths, so they cannot come from
// different seconds.
LocalNow Now() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  LocalNow n;
  localtime_r(&ts.tv_sec, &n.tm);
  n.centis = ts.tv_nsec / 10'000'000;
  return n;
}
}  // namespace

std::int32_t Today() {
  const LocalNow n = Now();
  return DayNumber(n.tm.tm_year + 1900, n.tm.tm_mon + 1, n.tm.tm_mday);
}

std::int32_t Clock() {
  const LocalNow n = Now();
  // A leap second reads as the last second of its minute.
  const int sec = n.tm.tm_sec > 59 ? 59 : n.tm.tm_sec;
  return TimeValue(n.tm.tm_hour, n.tm.tm_min, sec, static_cast<int>(n.centis));
}

}  // namespace eoc::host
