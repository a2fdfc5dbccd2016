// The run's packed lists: the once-only list of orders started and lost, the
// result's TextList, and the record of written files let go at the run's end.
#include "platform/run_tally.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace eoc::platform {
namespace {

std::vector<std::string> Strings(const TextList& list) {
  return std::vector<std::string>(list.begin(), list.end());
}

TEST(OnceListTest, KeepsEachTextOnceInTheOrderItFirstCame) {
  struct Case {
    const char* name;
    std::vector<std::string> added;
    std::vector<std::string> kept;
  } const kCases[] = {
      {"none", {}, {}},
      {"repeats",
       {"0101 7", "0101 3", "0101 7", "0101 3", "0101 9"},
       {"0101 7", "0101 3", "0101 9"}},
      {"the empty text", {"", "a", "", "a"}, {"", "a"}},
      {"prefixes and trailing blanks", {"ab", "a", "ab ", "abc", "a"}, {"ab", "a", "ab ", "abc"}},
      {"bytes past ASCII", {"\xd1", "\xf1", "\xd1"}, {"\xd1", "\xf1"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    OnceList list;
    std::vector<std::string> fresh;
    for (const std::string& t : c.added) {
      // A plain linear search over the texts seen so far serves as the model that Add's answer is
      // checked against.
      const bool first = std::find(fresh.begin(), fresh.end(), t) == fresh.end();
      EXPECT_EQ(list.Add(t), first) << "expected Add to say whether \"" << t << "\" was new";
      if (first) fresh.push_back(t);
    }
    EXPECT_EQ(Strings(list.texts()), c.kept);
    EXPECT_EQ(list.Strings(), c.kept);
  }
}

// The table goes from 16 slots to 131072, thirteen doublings, since 50000 texts need at least
// 100000 slots. Each doubling places all the texts anew, and any one misplaced would be taken for
// new in the second loop. ASSERT stops at the first such key instead of reporting thousands.
TEST(OnceListTest, FindsEveryTextAgainAcrossItsGrowth) {
  // Enough keys for the table of positions to grow many times over.
  OnceList list;
  for (int i = 0; i < 50000; ++i) ASSERT_TRUE(list.Add("0101 " + std::to_string(i))) << i;
  for (int i = 49999; i >= 0; --i)
    ASSERT_FALSE(list.Add("0101 " + std::to_string(i))) << "expected key " << i << " known";
  ASSERT_EQ(list.texts().size(), 50000u);
  EXPECT_EQ(list.texts().front(), "0101 0");
  // Key i was added as number i, so its index shows that growth left the order alone.
  EXPECT_EQ(list.texts()[12345], "0101 12345");
  EXPECT_EQ(list.texts().back(), "0101 49999");
}

TEST(OnceListTest, TakeGivesTheTextsAwayAndStartsAgainEmpty) {
  OnceList list;
  list.Add("x");
  list.Add("y");
  const TextList taken = list.Take();
  EXPECT_EQ(Strings(taken), (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(list.texts().size(), 0u) << "expected the list empty once taken";
  // Checks that Take emptied the table of positions too, not only the texts.
  EXPECT_TRUE(list.Add("x")) << "expected a taken text to be new again";
  EXPECT_EQ(Strings(list.texts()), (std::vector<std::string>{"x"}));
}

TEST(TextListTest, ComparesByItsTextsInOrder) {
  const auto list = [](const std::vector<std::string>& texts) {
    TextList l;
    for (const std::string& t : texts) l.push_back(t);
    return l;
  };
  EXPECT_EQ(list({"ab", "c"}), list({"ab", "c"}));
  // Both lists hold the bytes "abc"; only the ends differ, after 2 and 3 bytes against 1 and 3, so
  // comparing bytes alone would call them equal.
  EXPECT_NE(list({"ab", "c"}), list({"a", "bc"})) << "same bytes, other texts";
  EXPECT_NE(list({"ab", "c"}), list({"c", "ab"}));
  // An empty text adds no bytes but still counts as an entry.
  EXPECT_NE(list({""}), list({})) << "one empty text is not none";
  EXPECT_TRUE(list({}).empty());
}

TEST(WrittenFilesTest, ClearForgetsWhatWasRecordedAndRecordsAgain) {
  // mkdtemp writes the chosen name over the X's, so this must be a writable array, and `dir` is
  // copied from it only afterwards.
  char dir_template[] = "/tmp/eoc-written-XXXXXX";
  ASSERT_NE(::mkdtemp(dir_template), nullptr);
  const std::string dir = dir_template;
  const auto write = [&](WrittenFiles& w, const std::string& name) {
    const std::string path = dir + "/" + name;
    // The temporary stream closes at the end of this statement, so the file is complete before
    // stat reads its device and inode.
    std::ofstream(path) << name;
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0) << path;
    w.Record(path, st.st_dev, st.st_ino);
  };
  WrittenFiles written;
  write(written, "OC001.wmf");
  write(written, "OC002.wmf");
  // Writing the first name again moves it behind OC002 in the order and adds no second entry.
  write(written, "OC001.wmf");
  EXPECT_EQ(Strings(written.InOrder()),
            (std::vector<std::string>{dir + "/OC002.wmf", dir + "/OC001.wmf"}))
      << "expected a name written again at its last";
  written.Clear();
  EXPECT_TRUE(written.InOrder().empty()) << "expected nothing recorded after Clear";
  // The file is still on disk here, so the answer must come from the cleared record and not from a
  // missing file.
  EXPECT_FALSE(written.Holds(dir + "/OC001.wmf"));
  write(written, "OC003.wmf");
  EXPECT_EQ(Strings(written.InOrder()), (std::vector<std::string>{dir + "/OC003.wmf"}));
  EXPECT_TRUE(written.Holds(dir + "/OC003.wmf"));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace eoc::platform
