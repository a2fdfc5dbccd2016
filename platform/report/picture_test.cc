/*
 * Checks picture formatting mostly through tables of picture, value and expected text, run by one
 * loop for numbers and one for texts. The loops use the one-off FormatPicture, whose overload
 * follows from the type of the value. Separate tests cover an oversized zero fill, pictures the
 * parser must refuse, and an output string used more than once.
 */
#include "platform/report/picture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace eoc::platform {
namespace {

// A row of the number table; its name is printed when the row fails, since the loop gives no other
// hint of which one it was.
struct NumberCase {
  const char* name;
  const char* picture;
  double value;
  const char* expected;
};

// Day numbers count from 1 = 1 January 1801; time values are hundredths of a
// second since midnight plus one.
constexpr int kDay20210305 = 80418;
// 2000 is a leap year because it divides by 400, so this day exists; it lies 7675 days before the
// one above.
constexpr int kDay20000229 = 72743;
// 14:30:05 is 52205 seconds, so the value is 5220501. The added one keeps midnight (1) apart from
// "none" (0).
constexpr int kTime143005 = (14 * 3600 + 30 * 60 + 5) * 100 + 1;

// clang-format off
const NumberCase kNumberCases[] = {
    {"zero_plain", "n10.2", 0, "      0.00"},
    {"zero_one_decimal", "n5.1", 0, "  0.0"},
    {"zero_blank", "n15.2b", 0, ""},
    {"rounds_to_zero_blank", "n13.2b", 0.004, ""},
    {"minus_zero_not_negative", "n10.2", -0.001, "      0.00"},
    {"thousands", "n15.2", 1234567.891, "   1,234,567.89"},
    {"exact_thousand", "n12.2", 1000, "    1,000.00"},
    {"below_thousand", "n12.2", 999.994, "      999.99"},
    {"half_rounds_up", "n10.2", 2.675, "      2.68"},
    {"fraction_below_one", "n10.2", 0.5, "      0.50"},
    {"negative_with_minus", "n-12.2b", -1234.5, "   -1,234.50"},
    {"negative_with_minus_zero", "n-12.2b", 0, ""},
    {"negative_without_minus", "n10.2", -12.3, "    -12.30"},
    {"negative_fills_exactly", "n5.1", -12.3, "-12.3"},
    {"negative_too_wide", "n5.1", -123.4, "#####"},
    {"exceeds_width", "n10.2", 12345678.9, "##########"},
    {"fills_width_exactly", "n10.2", 123456.78, "123,456.78"},
    {"huge_value", "n15.2", 1e300, "###############"},
    {"no_decimals", "n6", 1234, " 1,234"},
    {"file_number_1", "n03", 1, "001"},
    {"file_number_999", "n03", 999, "999"},
    {"file_number_1000", "n03", 1000, "1000"},
    {"date", "d6.", kDay20210305, "05.03.2021"},
    {"date_leap_day", "d6.", kDay20000229, "29.02.2000"},
    {"date_first_day", "d6.", 1, "01.01.1801"},
    {"date_zero_blank", "d6.", 0, ""},
    {"time", "t4.", kTime143005, "14.30.05"},
    {"time_midnight", "t4.", 1, "00.00.00"},
    {"time_zero_blank", "t4.", 0, ""},
    {"page_7", "pPagina <<<#p", 7, "Pagina    7"},
    {"page_12", "pPagina <<<#p", 12, "Pagina   12"},
    {"page_1234", "pPagina <<<#p", 1234, "Pagina 1234"},
    {"page_1004", "pPagina <<<#p", 1004, "Pagina 1004"},
    {"page_too_wide", "pPagina <<<#p", 12345, "Pagina ####"},
    {"number_through_text", "s4", 12, "12"},
    // Pictures and values no form of ours uses, as damaged data could bring.
    {"date_huge_value_blank", "d6.", 1e300, ""},
    {"date_nan_blank", "d6.", std::nan(""), ""},
};
// clang-format on

TEST(PictureTest, ZeroFillWiderThanAnyNumberPrintsSigns) {
  // The largest finite double has 309 digits before the point, so 516 positions exceed what a
  // number can fill. The expected result is '#' throughout, not 515 zeros and a 5.
  EXPECT_EQ(FormatPicture("n0516.0", 5), std::string(516, '#'));
}

TEST(PictureTest, FormatsNumbers) {
  for (const NumberCase& c : kNumberCases) {
    // EXPECT, not ASSERT, so one failing row does not hide the rows after it.
    EXPECT_EQ(FormatPicture(c.picture, c.value), c.expected) << c.name;
  }
}

// Like NumberCase, but the value is a C string, which selects the string_view overload of
// FormatPicture.
struct TextCase {
  const char* name;
  const char* picture;
  const char* value;
  const char* expected;
};

// clang-format off
const TextCase kTextCases[] = {
    {"cut", "s4", "ABCDEFG", "ABCD"},
    {"shorter_kept", "s12", "555-1234", "555-1234"},
    {"trailing_blanks_dropped", "s45", "Costo de obra     ", "Costo de obra"},
    {"cut_then_trailing_blank", "s3", "AB CD", "AB"},
    {"leading_blanks_kept", "s5", "  7", "  7"},
    {"windows_1252_bytes", "s3", "Ca\xF1o", "Ca\xF1"},
    {"number_held_as_text", "n10.2", "1234.5", "  1,234.50"},
    {"no_picture_as_is", "", "libre", "libre"},
};
// clang-format on

TEST(PictureTest, FormatsTexts) {
  for (const TextCase& c : kTextCases) {
    EXPECT_EQ(FormatPicture(c.picture, c.value), c.expected) << c.name;
  }
}

TEST(PictureTest, RejectsUnknownPictures) {
  // Among these are an unknown letter, missing widths, more decimals than positions (n5.7), an
  // empty pattern and a stray character after a valid picture (n12.2q).
  const char* const kBad[] = {"x12", "n", "n5.7", "s", "d9.", "t7", "p", "n12.2q", "sABC"};
  for (const char* text : kBad) {
    Picture p;
    EXPECT_FALSE(ParsePicture(text, p)) << text;
    EXPECT_EQ(p.kind, Picture::Kind::kNone) << text;
  }
}

TEST(PictureTest, ReusedOutputIsReplaced) {
  Picture p;
  ASSERT_TRUE(ParsePicture("n15.2b", p));
  // The old content is longer than both results, so leftovers of it would show. The second call
  // must also clear the string, although a blank zero prints nothing.
  std::string out = "stale text that is long";
  FormatNumber(p, 5, out);
  EXPECT_EQ(out, "           5.00");
  FormatNumber(p, 0, out);
  EXPECT_EQ(out, "");
}

}  // namespace
}  // namespace eoc::platform
