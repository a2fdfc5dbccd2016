// A PostgreSQL password never appears in what the host program writes: not
// on its output, not in its messages, not in the statement trace, whether
// the password comes in the URL or from PGPASSWORD, and also when the
// connection fails.
#include <fstream>
#include <sstream>
#include <string>

#include "eoc/host_api/host.h"
#include "faults/fault_support.h"
#include "gtest/gtest.h"
#include "platform/testing/testing.h"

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

struct Case {
  const char* name;
  bool in_url;  // else PGPASSWORD
  bool unreachable;
  const char* command;
};

TEST(Passwords, NeverInOutputOrMessages) {
  const std::string server = test::TestDatabase::PostgresServerUrl();
  if (server.empty()) EOC_SKIP_WITHOUT_POSTGRES("EOC_TEST_PG_URL is not set");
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
    test::ChildOptions o;
    if (c.in_url)
      url = WithPassword(url);
    else
      o.extra_env = {std::string("PGPASSWORD=") + kPassword};
    std::vector<std::string> args = {c.command, "--db", url};
    if (std::string(c.command) == "print") {
      args.insert(args.end(), {"--company", "01", "--warehouse", "01", "--dest", "MetaFile",
                               "--file", out.File("OC"), "--preview", "skip", "--ui", "unattended",
                               "--on-error", "continue", "--trace-sql", out.File("trace.sql")});
    }
    const test::ChildResult r = RunEoc(args, o);
    EXPECT_TRUE(r.exited) << r.Describe();
    if (c.unreachable || std::string(c.command) == "init-db") {
      EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
      EXPECT_FALSE(r.err.empty());
    } else {
      EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    }
    EXPECT_EQ(r.out.find(kPassword), std::string::npos) << r.out;
    EXPECT_EQ(r.err.find(kPassword), std::string::npos) << r.err;
    EXPECT_EQ(test::ReadFile(out.File("trace.sql")).find(kPassword), std::string::npos);
  }
}

// URLs that a masking by hand misreads, each on a closed loopback port so
// that nothing answers: libpq's own message may quote the URL or a part of
// it, and what the program shows must hold none of the password's pieces.
struct HostileUrl {
  const char* name;
  const char* url;                  // PORT is replaced
  std::vector<const char*> pieces;  // none of them may be shown
};

TEST(Passwords, HostileUrlsNeverShowThePassword) {
  const HostileUrl kUrls[] = {
      {"slash in the password", "postgresql://u:S3cret/PW@127.0.0.1:PORT/db", {"S3cret", "PW"}},
      {"at sign in the password", "postgresql://u:S3cret@PW@127.0.0.1:PORT/db", {"S3cret", "PW"}},
      {"bad escape in the password",
       "postgresql://u:S3%zzcret@127.0.0.1:PORT/db",
       {"S3", "zzcret"}},
      {"IPv6 host without its bracket", "postgresql://u:S3cret@[::1:PORT/db", {"S3cret"}},
      {"password parameter with a bad escape",
       "postgresql://u@127.0.0.1:PORT/db?password=S3%zz",
       {"S3%zz", "S3"}},
      {"password parameter and a bad option",
       "postgres://u@127.0.0.1:PORT/db?password=S3cret&sslmode=nada",
       {"S3cret"}},
      {"port that is not a number", "postgresql://u:S3cret@127.0.0.1:PW/db", {"S3cret"}},
      {"nobody listening", "postgresql://u:S3cret@127.0.0.1:PORT/db", {"S3cret"}},
  };
  for (const HostileUrl& c : kUrls) {
    SCOPED_TRACE(c.name);
    std::string url = c.url;
    if (const std::size_t port = url.find("PORT"); port != std::string::npos)
      url.replace(port, 4, "1");
    const std::string shown = platform::UrlWithoutPassword(url);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"print", "--db", url, "--company", "01", "--warehouse", "01",
                                   "--dest", "printer", "--ui", "unattended"},
          std::vector<std::string>{"init-db", "--db", url}}) {
      const test::ChildResult r = RunEoc(args);
      EXPECT_TRUE(r.exited) << r.Describe();
      EXPECT_EQ(r.exit_code, 1) << r.err;
      EXPECT_FALSE(r.err.empty());
      for (const char* piece : c.pieces) {
        EXPECT_EQ(r.err.find(piece), std::string::npos) << piece << " in: " << r.err;
        EXPECT_EQ(r.out.find(piece), std::string::npos) << piece << " in: " << r.out;
        EXPECT_EQ(shown.find(piece), std::string::npos) << piece << " in: " << shown;
      }
    }
  }
}

}  // namespace
}  // namespace eoc::faults
