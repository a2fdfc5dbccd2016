// The columns numbers keep to: the widest text a picture prints, and the
// spans where a number too wide for its picture is drawn.
#include "platform/report/number_columns.h"

#include <gtest/gtest.h>

#include <vector>

namespace eoc::platform {
namespace {

// Width counts separators and decimals too. "n9.2" stops at five digits, since "99,999.99" fills
// all 9 positions and a sixth digit would need 10. "n15.2b" leaves one position unused, as the
// next digit brings a comma with it (16), and "n3.2" gives an empty text because even "9.99" needs
// 4.
TEST(NumberColumnsTest, WidestNumberFillsThePositionsAPictureHas) {
  struct Case {
    const char* picture;
    const char* widest;
  } const kCases[] = {
      {"n18.2", "999,999,999,999.99"},
      {"n15.2b", "999,999,999.99"},
      {"n12.2", "9,999,999.99"},
      {"n9.2", "99,999.99"},
      {"n7.2", "999.99"},
      {"n4.1", "99.9"},
      {"n-18.2b", "999,999,999,999.99"},
      {"n3.2", ""},
  };
  for (const Case& c : kCases) {
    Picture p;
    // A picture that fails to parse ends the whole test here, so no width is compared against an
    // unset picture.
    ASSERT_TRUE(ParsePicture(c.picture, p)) << c.picture;
    EXPECT_EQ(WidestNumber(p), c.widest) << "expected the widest text of " << c.picture;
  }
}

TEST(NumberColumnsTest, WholeNumberPictureHoldsWhatTheNarrowOneCannot) {
  Picture p;
  ASSERT_TRUE(ParsePicture("n7.2b", p));
  const Picture wide = WholeNumberPicture(p);
  EXPECT_EQ(FormatPicture("n7.2b", 999999999999.99), "#######");
  std::string out;
  FormatNumber(wide, 999999999999.99, out);
  // The number takes 18 of the wide picture's 40 positions, so leading blanks are dropped before
  // comparing.
  EXPECT_EQ(out.substr(out.find_first_not_of(' ')), "999,999,999,999.99");
  // `out` still holds the previous number, so this also checks that formatting replaces the text
  // instead of appending.
  FormatNumber(wide, 0, out);
  EXPECT_EQ(out, "") << "expected a blank zero to stay blank";
}

// Rules at 0, 1000 and 3000, and what else a case puts on the line.
TEST(NumberColumnsTest, KeptSpansStopAtRulesAndNeighbours) {
  // The rules run from 0 to 500 so that they bound slots on both lines used below, 0 to 100 and
  // 200 to 300.
  const std::vector<Obstacle> rules = {{0, 0, 0, 500}, {1000, 1000, 0, 500}, {3000, 3000, 0, 500}};
  struct Case {
    const char* name;
    std::vector<NumberSlot> slots;
    // Left and right edges expected per slot, gap already taken off: usual spans ending at 1600
    // and starting at 2400 meet at 2000, giving 1990 and 2010.
    std::vector<std::pair<int, int>> kept;
    std::vector<Obstacle> others = {};
  } const kCases[] = {
      {"alone_between_rules", {{0, 100, 200, {200, 700}, {}}}, {{10, 990}}},
      {"left_aligned_pair_in_one_column",
       {{0, 100, 1100, {1100, 1600}, {}}, {0, 100, 2000, {2000, 2500}, {}}},
       {{1010, 1990}, {2010, 2990}}},
      {"right_aligned_left_of_a_left_aligned",
       {{0, 100, 1600, {1100, 1600}, {}}, {0, 100, 2000, {2000, 2500}, {}}},
       {{1010, 1590}, {1610, 2990}}},
      {"right_aligned_pair",
       {{0, 100, 1600, {1100, 1600}, {}}, {0, 100, 2900, {2400, 2900}, {}}},
       {{1010, 1590}, {1610, 2990}}},
      {"left_then_right_meet_halfway",
       {{0, 100, 1100, {1100, 1600}, {}}, {0, 100, 2900, {2400, 2900}, {}}},
       {{1010, 1990}, {2010, 2990}}},
      {"neighbour_across_a_rule",
       {{0, 100, 200, {200, 700}, {}}, {0, 100, 1100, {1100, 1600}, {}}},
       {{10, 990}, {1010, 2990}}},
      {"caption_on_the_left",
       {{0, 100, 1600, {1600, 1900}, {}}},
       {{1510, 2990}},
       {{1200, 1500, 0, 100}}},
      {"caption_on_another_line",
       {{0, 100, 1600, {1600, 1900}, {}}},
       {{1010, 2990}},
       {{1200, 1500, 200, 300}}},
      {"other_line_ignored",
       {{0, 100, 1100, {1100, 1600}, {}}, {200, 300, 2000, {2000, 2500}, {}}},
       {{1010, 2990}, {1010, 2990}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Copied because the call writes each kept span into its slots, and the cases are const.
    std::vector<NumberSlot> slots = c.slots;
    std::vector<Obstacle> obstacles = rules;
    obstacles.insert(obstacles.end(), c.others.begin(), c.others.end());
    // The band ends at 5000, past the last rule, so a right edge of 2990 can only come from the
    // rule at 3000.
    FindNumberColumns(slots, obstacles, 5000, 10);
    ASSERT_EQ(slots.size(), c.kept.size());
    for (std::size_t i = 0; i < slots.size(); ++i) {
      EXPECT_EQ(slots[i].kept.left, c.kept[i].first) << "expected slot " << i << "'s left";
      EXPECT_EQ(slots[i].kept.right, c.kept[i].second) << "expected slot " << i << "'s right";
    }
  }
}

}  // namespace
}  // namespace eoc::platform
