// The names print files give their fonts.
#include "platform/printer/pdf_font.h"

#include <gtest/gtest.h>

#include <string>

namespace eoc::platform {
namespace {

TEST(PdfFontNameTest, OnlyNameCharactersWithinWhatASubsetTagLeaves) {
  const std::string long_name(300, 'N');
  struct Case {
    const char* name;
    std::string postscript;
    std::string expected;
  };
  // A tag and '+' take 7 of the 127 bytes, so 120 remain: 300 letters end at 120, and "a b" before
  // them gives two letters and 118, since the blank goes before the cut. The accented name is
  // written in pieces because a hex escape would otherwise take the 'a' of "and" as another digit.
  const Case kCases[] = {
      {"plain", "LiberationSans-Bold", "LiberationSans-Bold"},
      {"blanks and delimiters left out", "My Font (Bold)/[x]<y>{z}%#", "MyFontBoldxyz"},
      {"letters beyond ASCII left out",
       "\xC3\x91"
       "and\xC3\xBA_Sans",
       "and_Sans"},
      {"nothing left", "()/ ", "Font"},
      {"empty", "", "Font"},
      {"cut to 120 bytes", long_name, long_name.substr(0, 120)},
      {"cut after the left-out characters", "a b" + long_name, "ab" + long_name.substr(0, 118)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string name = PdfFontName(c.postscript);
    EXPECT_EQ(name, c.expected);
    // With "ABCDEF+" before it, a PDF name holds at most 127 bytes.
    EXPECT_LE(name.size() + 7, 127u);
  }
}

}  // namespace
}  // namespace eoc::platform
