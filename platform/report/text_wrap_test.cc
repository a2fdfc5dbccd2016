/*
 * Runs WrapText over a table of texts, widths and line limits, comparing the pieces with the
 * expected lines and measuring each piece again in the same font. The expected breaks rest on the
 * glyph widths of that font, so another face or size would need another table.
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
  // At 600, "Tornillo de" takes 396 + 31 + 123 = 550; " acero" would add 345 and pass the limit,
  // so it starts the next line.
  int width;  // thousandths of an inch, Arial 8 pt
  int max_lines;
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
    // The vector is reused between cases, so lines left over from the previous one would fail the
    // comparison.
    WrapText(c.text, c.width, m, c.max_lines, lines);
    std::vector<std::string> got(lines.begin(), lines.end());
    EXPECT_EQ(got, c.expected) << c.name;
    // Holds for these widths only because each exceeds a single character: WrapText keeps at least
    // one character a line, even one that is too wide.
    for (std::string_view l : lines) EXPECT_LE(m.TextWidth(l), c.width) << c.name << ": " << l;
  }
}

}  // namespace
}  // namespace eoc::platform
