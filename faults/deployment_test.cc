// PostgreSQL as it is deployed: behind pgbouncer (transaction and session
// pooling), on a streaming replica, and over TLS. The servers are those
// scripts/lib/pg_server.sh starts beside the test server.
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "eoc/host_api/host.h"
#include "faults/fault_support.h"
#include "gtest/gtest.h"
#include "platform/testing/status_testing.h"

namespace eoc::faults {
namespace {

constexpr int kRunsAtOnce = 16;
constexpr long kOrders = 40;

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

std::vector<std::string> PrintArgs(const std::string& url, const std::string& base) {
  return {"print",  "--db",     url,      "--company", "01",   "--warehouse", "01",
          "--dest", "MetaFile", "--file", base,        "--ui", "unattended"};
}

// The database part of a PostgreSQL URL ("postgresql://u@h:p/NAME").
std::string DatabaseOf(const std::string& url) { return url.substr(url.rfind('/') + 1); }

// The port part of a PostgreSQL URL.
std::string PortOf(const std::string& url) {
  const auto colon = url.rfind(':');
  return url.substr(colon + 1, url.rfind('/') - colon - 1);
}

// "" when the texts are equal, else their first differing line.
std::string FirstDifference(const std::string& a, const std::string& b) {
  std::size_t line = 1, start = 0;
  for (std::size_t i = 0; i < a.size() || i < b.size(); ++i) {
    if (i >= a.size() || i >= b.size() || a[i] != b[i]) {
      auto rest = [&](const std::string& t) {
        return start < t.size() ? t.substr(start, t.find('\n', start) - start) : "(end)";
      };
      return "line " + std::to_string(line) + ": " + rest(a) + " | " + rest(b);
    }
    if (a[i] == '\n') {
      ++line;
      start = i + 1;
    }
  }
  return "";
}

// A demo database on the test server and the pages a direct run prints of
// it, to which every other way of reaching it is compared.
class DeploymentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = test::TestDatabase::PostgresServerUrl();
    if (server_.empty()) EOC_SKIP_WITHOUT_POSTGRES("EOC_TEST_PG_URL is not set");
    demo_ = std::make_unique<DemoDatabase>("postgres", kOrders, server_);
    ASSERT_EQ(demo_->error(), "");
    direct_ = out_.File("d/OC");
    const test::ChildResult r = RunEoc(PrintArgs(demo_->url(), direct_));
    ASSERT_EQ(r.exit_code, 0) << r.err;
  }

  // The same database through the server (or pooler) of `server_url`.
  std::string Through(const std::string& server_url) const {
    return platform::UrlWithDatabase(server_url, DatabaseOf(demo_->url()));
  }

  // A run printed what the direct run printed.
  void ExpectDirectPages(const test::ChildResult& r, const std::string& base) {
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(ComparePages(direct_, base), "");
  }

  std::string server_, direct_;
  std::unique_ptr<DemoDatabase> demo_;
  test::TempDir out_;
};

TEST_F(DeploymentTest, ManyRunsAtOnceThroughAPoolerAllPrintTheDirectPages) {
  struct Case {
    const char* name;
    const char* url_variable;
  } const kCases[] = {
      {"transaction pooling, two server connections", "EOC_TEST_PGBOUNCER_URL"},
      {"session pooling", "EOC_TEST_PGBOUNCER_SESSION_URL"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string pooler = Env(c.url_variable);
    if (pooler.empty()) EOC_SKIP_WITHOUT_POSTGRES(std::string(c.url_variable) + " is not set");
    std::vector<test::ChildResult> results(kRunsAtOnce);
    std::vector<std::string> bases;
    bases.reserve(kRunsAtOnce);
    // Short names: the file base may have 60 characters at most.
    for (int i = 0; i < kRunsAtOnce; ++i)
      bases.push_back(out_.File(std::to_string(&c - kCases) + "-" + std::to_string(i) + "/OC"));
    std::vector<std::thread> runs;
    runs.reserve(kRunsAtOnce);
    for (int i = 0; i < kRunsAtOnce; ++i) {
      runs.emplace_back([&, i] {
        results[static_cast<std::size_t>(i)] =
            RunEocWithin(120, PrintArgs(Through(pooler), bases[static_cast<std::size_t>(i)]));
      });
    }
    for (std::thread& t : runs) t.join();
    for (int i = 0; i < kRunsAtOnce; ++i) {
      SCOPED_TRACE("run " + std::to_string(i));
      ExpectDirectPages(results[static_cast<std::size_t>(i)], bases[static_cast<std::size_t>(i)]);
    }
  }
}

TEST_F(DeploymentTest, ARunOnTheReplicaPrintsThePrimarysPages) {
  const std::string replica = Env("EOC_TEST_PG_REPLICA_URL");
  if (replica.empty()) EOC_SKIP_WITHOUT_POSTGRES("EOC_TEST_PG_REPLICA_URL is not set");
  // The replica has the data once it has replayed what the primary wrote.
  std::unique_ptr<platform::Connection> primary;
  EOC_ASSERT_OK(platform::Connection::Open(server_, primary));
  std::unique_ptr<platform::Statement> at;
  EOC_ASSERT_OK(primary->Query("SELECT pg_current_wal_lsn()::text", at));
  ASSERT_TRUE(at->Step()) << at->status().message();
  const std::string written(at->ColumnText(0));
  std::unique_ptr<platform::Connection> standby;
  EOC_ASSERT_OK(platform::Connection::Open(replica, standby));
  bool replayed = false;
  for (int i = 0; i < 100 && !replayed; ++i) {
    std::unique_ptr<platform::Statement> st;
    EOC_ASSERT_OK(
        standby->Query("SELECT pg_last_wal_replay_lsn() >= '" + written + "'::pg_lsn", st));
    replayed = st->Step() && st->ColumnText(0) == "t";
    if (!replayed) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_TRUE(replayed) << "the replica did not replay the demo data within 10 s";
  const std::string base = out_.File("r/OC");
  ExpectDirectPages(RunEoc(PrintArgs(Through(replica), base)), base);
}

TEST_F(DeploymentTest, TlsIsVerifiedAndARefusalIsOneLineWithoutThePassword) {
  const std::string ca = Env("EOC_TEST_PG_CA"), other_ca = Env("EOC_TEST_PG_OTHER_CA");
  if (ca.empty() || other_ca.empty()) EOC_SKIP_WITHOUT_POSTGRES("EOC_TEST_PG_CA is not set");
  constexpr const char* kPassword = "s3cr3t-pw";
  // The host named is checked against the certificate (localhost and
  // 127.0.0.1); hostaddr keeps every connection on the loopback.
  struct Case {
    const char* name;
    const char* host;
    bool right_ca;
    const char* refusal;  // nullptr: the run prints
  } const kCases[] = {
      {"the server's name and CA", "localhost", true, nullptr},
      {"another host name", "wrong.name", true, "does not match host name"},
      {"a CA that did not sign it", "localhost", false, "certificate verify failed"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string url =
        "postgresql://postgres:" + std::string(kPassword) + "@" + c.host + ":" + PortOf(server_) +
        "/" + DatabaseOf(demo_->url()) +
        "?hostaddr=127.0.0.1&sslmode=verify-full&sslrootcert=" + (c.right_ca ? ca : other_ca);
    const std::string base = out_.File("tls" + std::to_string(&c - kCases));
    const test::ChildResult r = RunEoc(PrintArgs(url, base + "/OC"));
    EXPECT_FALSE(Contains(r.err + r.out, kPassword)) << r.err;
    if (c.refusal == nullptr) {
      ExpectDirectPages(r, base + "/OC");
      continue;
    }
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_TRUE(Contains(r.err, c.refusal)) << r.err;
    EXPECT_TRUE(Contains(r.err, "no se pudo conectar con PostgreSQL")) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line expected:\n" << r.err;
  }
}

// Rows that tie on what a statement sorts by print in the order of the
// table's key on both databases: the run's orders sort by company only, and
// PostgreSQL moves an updated row to the end of its table, SQLite keeps it
// in its place.
TEST_F(DeploymentTest, SqliteAndPostgresPrintTheSamePagesAndSendTheSameStatements) {
  DemoDatabase lite("sqlite", kOrders);
  ASSERT_EQ(lite.error(), "");
  const std::string moved =
      "UPDATE OCP SET OBSERVACIONES = OBSERVACIONES WHERE CNSOCP = (SELECT MIN(CNSOCP) FROM OCP "
      "WHERE COMPANIA = '01' AND BODEGA = '01' AND TRAMITE = '1')";
  ASSERT_EQ(lite.Exec(moved), "");
  ASSERT_EQ(demo_->Exec(moved), "");
  struct Run {
    std::string url, base, trace;
  } runs[] = {{lite.url(), out_.File("l/OC"), out_.File("l.sql")},
              {demo_->url(), out_.File("p/OC"), out_.File("p.sql")}};
  for (const Run& run : runs) {
    std::vector<std::string> args = PrintArgs(run.url, run.base);
    args.insert(args.end(), {"--trace-sql", run.trace});
    const test::ChildResult r = RunEoc(args);
    ASSERT_EQ(r.exit_code, 0) << run.url << "\n" << r.err;
  }
  EXPECT_EQ(ComparePages(runs[0].base, runs[1].base), "");
  EXPECT_EQ(FirstDifference(test::ReadFile(runs[0].trace), test::ReadFile(runs[1].trace)), "")
      << "the statements traced are the same on both";
}

}  // namespace
}  // namespace eoc::faults
