// A PostgreSQL password never appears in what the host program writes: not
// on its output, not in its messages, not in the statement trace, whether
// the password comes in the URL or from PGPASSWORD, and also when the
// connection fails.
#include <fstream>
#include <sstream>
#include <string>

#include "faults/fault_support.h"
#include "gtest/gtest.h"

namespace eoc::faults {
namespace {

constexpr const char* kPassword = "Zq7-secreto-91";

// postgresql://user@host... -> postgresql://user:PASSWORD@host...
std::string WithPassword(const std::string& url) {
  const std::size_t at = url.find('@');
  return url.substr(0, at) + ":" + kPassword + url.substr(at);
}

// The same URL on a port nobody listens on.
std::string Unreachable(const std::string& url) {
  const std::size_t colon = url.rfind(':');
  const std::size_t slash = url.find('/', colon);
  return url.substr(0, colon) + ":1" + url.substr(slash);
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Case {
  const char* name;
  bool in_url;        // else PGPASSWORD
  bool unreachable;
  const char* command;
};

TEST(Passwords, NeverInOutputOrMessages) {
  const std::string server = test::TestDatabase::PostgresServerUrl();
  if (server.empty()) GTEST_SKIP() << "EOC_TEST_PG_URL is not set";
  DemoDatabase demo("postgres", 5, server);
  ASSERT_EQ(demo.error(), "");
  const Case kCases[] = {
      {"print, password in the URL", true, false, "print"},
      {"print, password from PGPASSWORD", false, false, "print"},
      {"print, password in the URL, no server", true, true, "print"},
      {"print, PGPASSWORD, no server", false, true, "print"},
      {"init-db on a database with tables, password in the URL", true, false, "init-db"},
      {"init-db, password in the URL, no server", true, true, "init-db"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    test::TempDir out;
    std::string url = c.unreachable ? Unreachable(demo.url()) : demo.url();
    bench::ChildOptions o;
    if (c.in_url) url = WithPassword(url);
    else o.extra_env = {std::string("PGPASSWORD=") + kPassword};
    std::vector<std::string> args = {c.command, "--db", url};
    if (std::string(c.command) == "print") {
      args.insert(args.end(), {"--company", "01", "--warehouse", "01", "--dest", "MetaFile",
                               "--file", out.File("OC"), "--preview", "skip", "--ui",
                               "unattended", "--on-error", "continue", "--trace-sql",
                               out.File("trace.sql")});
    }
    const bench::ChildResult r = RunEoc(args, o);
    EXPECT_TRUE(r.exited) << r.Describe();
    if (c.unreachable || std::string(c.command) == "init-db") {
      EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
      EXPECT_FALSE(r.err.empty());
    } else {
      EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    }
    EXPECT_EQ(r.out.find(kPassword), std::string::npos) << r.out;
    EXPECT_EQ(r.err.find(kPassword), std::string::npos) << r.err;
    EXPECT_EQ(Slurp(out.File("trace.sql")).find(kPassword), std::string::npos);
  }
}

}  // namespace
}  // namespace eoc::faults
