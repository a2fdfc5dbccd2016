// Per-order runs against a PostgreSQL server that takes only so many
// connections (a role's CONNECTION LIMIT, refused with SQLSTATE 53300 as a
// full server refuses): the workers together hold no more connections than
// there are of them, a worker that finds no slot leaves its share to the
// others, and a run none of whose workers can connect says so once.
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "faults/fault_support.h"
#include "gtest/gtest.h"
#include "platform/sql/postgres_connect.h"

namespace eoc::faults {
namespace {

std::vector<std::string> PerOrderArgs(const std::string& url, const std::string& dir, int jobs) {
  return {"print",       "--db",        url,      "--company", "01",
          "--warehouse", "01",          "--dest", "Disco",     "--ui",
          "unattended",  "--per-order", dir,      "--jobs",    std::to_string(jobs)};
}

// A demo database and a role of the test's own that may read and write it.
class ConnectionLimitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string server = test::TestDatabase::PostgresServerUrl();
    if (server.empty()) EOC_SKIP_WITHOUT_POSTGRES("EOC_TEST_PG_URL is not set");
    role_ = std::make_unique<test::PostgresRole>();
    ASSERT_TRUE(role_->ok()) << role_->error();
    demo_ = std::make_unique<DemoDatabase>("postgres", 200, server);
    ASSERT_EQ(demo_->error(), "");
    ASSERT_EQ(role_->GrantTablesOf(*demo_->connection()), "");
    url_ = role_->Url(demo_->url());
  }
  // The database goes before the role that has rights in it.
  void TearDown() override {
    demo_.reset();
    role_.reset();
  }

  std::unique_ptr<test::PostgresRole> role_;
  std::unique_ptr<DemoDatabase> demo_;
  std::string url_;
};

TEST_F(ConnectionLimitTest, WorkersTogetherHoldNoMoreConnectionsThanTheyAre) {
  struct Case {
    const char* name;
    int limit;  // the role's; -1 none
    int jobs;
    long most;  // connections the run may hold at once
  } const kCases[] = {
      {"no limit: one connection per worker", -1, 4, 4},
      {"fewer slots than workers: the others wait or leave their share", 3, 8, 3},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(role_->SetConnectionLimit(c.limit), "");
    test::TempDir out;
    long peak = 0;
    test::ChildOptions o;
    o.while_running = [&] {
      peak = std::max(peak, role_->Connections());
      return true;
    };
    const test::ChildResult r = RunEoc(PerOrderArgs(url_, out.File("docs"), c.jobs), o);
    EXPECT_EQ(r.exit_code, 0) << "every document printed:\n" << r.out << r.err;
    EXPECT_TRUE(Contains(r.out, "fallidas 0)")) << r.out << r.err;
    EXPECT_FALSE(Contains(r.err, "too many connections")) << r.err;
    // Besides the workers', the listing's connection may still be going
    // away on the server as they connect.
    EXPECT_LE(peak, c.most + 1) << "connections the role held at once";
    EXPECT_GT(peak, 0) << "the run was seen connected";
  }
}

// Two slots for three workers, the two that connect held up past the
// third's wait: the third leaves its share, the others print it all.
TEST_F(ConnectionLimitTest, AWorkerThatFindsNoSlotLeavesItsShareToTheOthers) {
  ASSERT_EQ(role_->SetConnectionLimit(2), "");
  // The documents' reads of order lines wait on this lock.
  ASSERT_EQ(demo_->Exec("BEGIN; LOCK TABLE OCPI IN ACCESS EXCLUSIVE MODE"), "");
  test::TempDir out;
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  bool released = false;
  test::ChildOptions o;
  o.while_running = [&] {
    const bool two_wait = role_->Connections("wait_event_type = 'Lock'") >= 2;
    const auto waited = Clock::now() - start;
    if (waited < std::chrono::seconds(30) &&
        (!two_wait || waited < platform::kConnectPatience + std::chrono::seconds(2))) {
      return true;
    }
    released = two_wait;
    EXPECT_EQ(demo_->Exec("COMMIT"), "");
    return false;
  };
  const test::ChildResult r = RunEoc(PerOrderArgs(url_, out.File("docs"), 3), o);
  ASSERT_TRUE(released) << "two workers never waited on the lock:\n" << r.err;
  EXPECT_EQ(r.exit_code, 0) << "every document printed:\n" << r.out << r.err;
  EXPECT_TRUE(Contains(r.out, "fallidas 0)")) << r.out;
  EXPECT_EQ(Occurrences(r.err, "1 de 3 procesos no pudieron conectarse"), 1) << r.err;
  EXPECT_EQ(Occurrences(r.err, "too many connections"), 1) << "said once:\n" << r.err;
}

// The run's own reads find a slot; by the time its workers start, the role
// may connect no more.
TEST_F(ConnectionLimitTest, ARunNoneOfWhoseWorkersCanConnectSaysSoOnceAndFails) {
  // The listing of the orders waits on this lock, so the limit can fall
  // between the run's reads and its workers.
  ASSERT_EQ(demo_->Exec("BEGIN; LOCK TABLE OCP IN ACCESS EXCLUSIVE MODE"), "");
  test::TempDir out;
  bool limited = false;
  test::ChildOptions o;
  o.while_running = [&] {
    if (role_->Connections("wait_event_type = 'Lock'") < 1) return true;
    limited = role_->SetConnectionLimit(0).empty();
    EXPECT_EQ(demo_->Exec("COMMIT"), "");
    return false;
  };
  const test::ChildResult r = RunEoc(PerOrderArgs(url_, out.File("docs"), 3), o);
  ASSERT_TRUE(limited) << "the run never waited for the listing:\n" << r.err;
  EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
  EXPECT_EQ(Occurrences(r.err, "too many connections"), 1) << "said once:\n" << r.err;
  EXPECT_EQ(Occurrences(r.err, "conectarse con la base de datos"), 1) << r.err;
  EXPECT_EQ(Occurrences(r.err, "eoc: orden "), 0) << "not once per document:\n" << r.err;
  EXPECT_TRUE(Contains(r.out, "impresas 0,")) << r.out;
  EXPECT_FALSE(Contains(r.out, "fallidas 0)")) << r.out;
  // The manifest gives each order its reason.
  EXPECT_TRUE(Contains(test::ReadFile(out.File("docs/manifest.json")),
                       "no se pudo conectar con la base de datos"));
}

}  // namespace
}  // namespace eoc::faults
