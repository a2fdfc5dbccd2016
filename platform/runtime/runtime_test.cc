/*
 * Checks the host's trimming, day numbers, time values and decimal rounding, mostly with tables of
 * named cases whose name is traced on failure. Dates are also converted back, so DayNumber and
 * CivilDate must agree with each other as well as with the known values.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "eoc/services.h"
#include "eoc/types.h"

namespace eoc::host {
namespace {

// Blanks and tabs go from the ends only; a text of nothing but them empties.
TEST(TrimTest, EndsOnlyAndEveryCharacterOfTheSet) {
  struct Case {
    const char* name;
    std::string_view text, set, right, both;
  } const kCases[] = {
      {"empty", "", " \t", "", ""},
      {"only trimmed characters", " \t \t", " \t", "", ""},
      {"inner ones kept", "\t a b \t", " \t", "\t a b", "a b"},
      {"outside the set kept", "x\n \n", " ", "x\n \n", "x\n \n"},
      {"line ends and blanks", " msg \n\n", "\n ", " msg", "msg"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TrimRight(c.text, c.set), c.right);
    EXPECT_EQ(Trim(c.text, c.set), c.both);
  }
  // Without a set only blanks go: the tab stops the trimming.
  EXPECT_EQ(TrimRight("a\t  "), "a\t");
}

TEST(DayNumberTest, KnownDatesAndRoundTrip) {
  struct Case {
    const char* name;
    int y, m, d;
    std::int32_t day;
  } const kCases[] = {
      {"epoch", 1801, 1, 1, 1},
      {"end of first year", 1801, 12, 31, 365},
      {"leap day 2000", 2000, 2, 29, 72743},
      {"day after", 2000, 3, 1, 72744},
      {"1900 not leap", 1900, 3, 1, 36219},
      {"bad month", 2024, 13, 1, 0},
      {"no Feb 29 in 2023", 2023, 2, 29, 0},
      {"before epoch", 1800, 12, 31, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DayNumber(c.y, c.m, c.d), c.day);
    // Rows expecting 0 are invalid dates, so there is nothing to convert back.
    if (c.day == 0) continue;
    int y = 0, m = 0, d = 0;
    ASSERT_TRUE(CivilDate(c.day, y, m, d));
    // Packs each date into one number, such as 20000229, to compare all three parts at once.
    EXPECT_EQ(y * 10000 + m * 100 + d, c.y * 10000 + c.m * 100 + c.d);
  }
  int y, m, d;
  EXPECT_FALSE(CivilDate(0, y, m, d));
  // Every day of a span maps back to itself.
  for (std::int32_t n = 70000; n < 80000; ++n) {
    ASSERT_TRUE(CivilDate(n, y, m, d));
    ASSERT_EQ(DayNumber(y, m, d), n);
  }
}

TEST(TimeValueTest, MidnightIsOneAndLimits) {
  EXPECT_EQ(TimeValue(0, 0, 0), 1);
  // The last hundredth of the day: 24 * 60 * 60 * 100 = 8640000, counting midnight as 1.
  EXPECT_EQ(TimeValue(23, 59, 59, 99), 8640000);
  EXPECT_EQ(TimeValue(1, 2, 3, 4), ((1 * 60 + 2) * 60 + 3) * 100 + 4 + 1);
  EXPECT_EQ(TimeValue(24, 0, 0), 0);
  // Depends on the machine's clock, so only a lower bound can be checked.
  EXPECT_GT(Today(), DayNumber(2020, 1, 1));
  EXPECT_GE(Clock(), 1);
}

// Covers both ways of scaling: step 0.5 multiplies by 2 (1.25 to 2.5, rounded to 3, back to 1.5),
// while step 10 divides (1234 to 123.4, rounded to 123, back to 1230).
TEST(RoundDecimalTest, RoundsTheDecimalHalfAwayFromZero) {
  struct Case {
    const char* name;
    double value, step, expected;
  } const kCases[] = {
      {"binary below half", 2.675, 0.01, 2.68},
      {"negative", -2.675, 0.01, -2.68},
      {"1.005", 1.005, 0.01, 1.01},
      {"0.285", 0.285, 0.01, 0.29},
      {"1.015", 1.015, 0.01, 1.02},
      {"below half", 1.0049, 0.01, 1.0},
      {"half to whole", 2.5, 1, 3},
      {"negative half", -2.5, 1, -3},
      {"large amount", 123456789.125, 0.01, 123456789.13},
      {"total of lines", 1234.5678, 0.01, 1234.57},
      {"half step", 1.25, 0.5, 1.5},
      {"step of ten", 1234.0, 10, 1230},
      {"zero", 0.0, 0.01, 0.0},
      {"no step", 3.14159, 0, 3.14159},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Exact comparison on purpose: the result must be the very double that the decimal literal
    // gives, not merely one close to it.
    EXPECT_EQ(RoundDecimal(c.value, c.step), c.expected);
  }
  // Rounding -0.001 to a whole gives negative zero, which == cannot tell from zero, hence the look
  // at the sign bit.
  EXPECT_FALSE(std::signbit(RoundDecimal(-0.001, 1)));
}

}  // namespace
}  // namespace eoc::host
