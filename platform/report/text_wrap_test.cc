/*
 * Runs tables of texts through WrapText and FitText with Arial 8 pt metrics and compares the lines
 * that come back with those written in each row. Both tests then measure every returned line
 * again, so a wrong expectation in a table cannot hide a line wider than its room. The line vector
 * is shared by the rows of a test, which relies on each call clearing it first.
 */
#include "platform/report/text_wrap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace eoc::platform {
namespace {

struct WrapCase {
  const char* name;
  const char* text;
  int width;  // thousandths of an inch, Arial 8 pt
  int max_lines;
  // With width 600, "Tornillo de" takes 396 + 31 + 123 = 550 and fits, while adding " acero" would
  // make 895, so the break falls before "acero".
  std::vector<std::string> expected;
};

// Arial 8 pt: "Tornillo" is 396 wide, a blank 31, "de" 123, "acero" 314.
// clang-format off
const WrapCase kWrapCases[] = {
    {"fits_on_one_line", "Tornillo de acero", 2000, 3, {"Tornillo de acero"}},
    {"breaks_at_blank", "Tornillo de acero", 600, 3, {"Tornillo de", "acero"}},
    {"each_word_alone", "Tornillo de acero", 400, 3, {"Tornillo", "de", "acero"}},
    {"cut_to_max_lines", "Tornillo de acero", 400, 2, {"Tornillo", "de"}},
    {"blanks_at_break_dropped", "Tornillo     de", 420, 3, {"Tornillo", "de"}},
    {"long_word_broken_then_cut", "Hexagonalmente", 300, 3, {"Hexa", "gonal", "ment"}},
    {"hard_breaks", "uno\r\ndos\ntres", 2000, 5, {"uno", "dos", "tres"}},
    {"empty_line_kept", "uno\n\ndos", 2000, 5, {"uno", "", "dos"}},
    {"trailing_blanks_ignored", "uno      ", 2000, 5, {"uno"}},
    {"empty_text", "", 2000, 5, {}},
};
// clang-format on

TEST(TextWrapTest, BreaksAtWordBoundaries) {
  const FontMeasure m{&FindFace("Arial", false, false), 8};
  std::vector<std::string_view> lines;
  for (const WrapCase& c : kWrapCases) {
    WrapText(c.text, c.width, m, c.max_lines, lines);
    // The pieces point into the row's literal, which outlives the loop; they are copied only to
    // compare them with strings.
    std::vector<std::string> got(lines.begin(), lines.end());
    EXPECT_EQ(got, c.expected) << c.name;
    for (std::string_view l : lines) EXPECT_LE(m.TextWidth(l), c.width) << c.name << ": " << l;
  }
}

struct FitCase {
  const char* name;
  const char* text;
  int width;
  int max_lines;
  std::vector<std::string> expected;  // "~" stands for the ellipsis
  bool cut;
};

// clang-format off
const FitCase kFitCases[] = {
    {"fits_no_ellipsis", "Tornillo de acero", 2000, 1, {"Tornillo de acero"}, false},
    {"last_line_refilled_then_cut", "Tornillo de acero inoxidable", 1000, 1, {"Tornillo de acero i~"}, true},
    {"cut_after_wrapped_lines", "Tornillo de acero inoxidable", 600, 2, {"Tornillo de", "acero ino~"}, true},
    {"rest_after_a_line_break", "uno\ndos", 2000, 1, {"uno~"}, true},
    {"only_blanks_after", "uno   \n  \n", 2000, 1, {"uno"}, false},
    {"room_for_the_ellipsis_alone", "Tornillo", 100, 1, {"~"}, true},
};
// clang-format on

TEST(TextWrapTest, FitEndsCutTextsWithAnEllipsis) {
  const FontMeasure m{&FindFace("Arial", false, false), 8};
  std::vector<std::string_view> lines;
  // Declared outside the loop because lines.back() may point into it while the lines are read
  // below.
  std::string last;
  for (const FitCase& c : kFitCases) {
    EXPECT_EQ(FitText(c.text, c.width, m, c.max_lines, lines, last), c.cut) << c.name;
    std::vector<std::string> got;
    for (std::string_view l : lines) {
      std::string shown(l);
      for (char& ch : shown)
        if (ch == kEllipsis) ch = '~';
      got.push_back(shown);
    }
    EXPECT_EQ(got, c.expected) << c.name;
    // Where the ellipsis alone is wider than the room, a line holding just the ellipsis cannot
    // meet the bound, so the widths are not checked.
    if (c.width < m.TextWidth(std::string_view(&kEllipsis, 1))) continue;
    for (std::string_view l : lines)
      EXPECT_LE(m.TextWidth(l), c.width) << c.name << ": a line wider than its room: " << l;
  }
}

}  // namespace
}  // namespace eoc::platform
