// A suite run on both databases without a PostgreSQL server: its PostgreSQL
// half is skipped when a developer runs it by hand, and fails it under
// EOC_REQUIRE_PG=1, as scripts/test runs it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "testing/child_process.h"

namespace eoc::test {
namespace {

TEST(PostgresRequiredTest, MissingServerSkipsOrFails) {
  const char* build = std::getenv("EOC_BUILD_DIR");
  ASSERT_TRUE(build) << "EOC_BUILD_DIR is not set";
  struct Case {
    const char* name;
    const char* require;  // EOC_REQUIRE_PG, or nullptr for unset
    int exit_code;
    const char* said;
  } const kCases[] = {
      {"by hand: skipped", nullptr, 0, "SKIPPED"},
      {"required: failed", "1", 1, "EOC_REQUIRE_PG=1: PostgreSQL is required"},
      {"another value: skipped", "0", 0, "SKIPPED"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ChildOptions o;
    o.argv = {std::string(build) + "/bin/settings_test", "--gtest_filter=Db/*/postgres"};
    o.unset_env = {"EOC_TEST_PG_URL", "EOC_REQUIRE_PG"};
    if (c.require) o.extra_env = {std::string("EOC_REQUIRE_PG=") + c.require};
    const ChildResult r = RunChild(o);
    ASSERT_TRUE(r.exited) << r.Describe() << "\n" << r.err;
    EXPECT_EQ(r.exit_code, c.exit_code) << r.out;
    EXPECT_NE(r.out.find(c.said), std::string::npos) << r.out;
    // Nothing ran on SQLite instead: every test the filter names was one
    // on PostgreSQL (a test's name ends its line; a path may hold "/sqlite").
    EXPECT_EQ(r.out.find("/sqlite\n"), std::string::npos) << r.out;
  }
}

}  // namespace
}  // namespace eoc::test
