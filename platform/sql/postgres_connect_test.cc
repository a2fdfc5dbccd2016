// Connecting to a real PostgreSQL server that refuses: a connection limit
// reached is waited out for a bounded time, other refusals are told at once.
#include "platform/sql/postgres_connect.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "eoc/host_api/connection.h"
#include "platform/testing/status_testing.h"
#include "platform/testing/testing.h"

namespace eoc::platform {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// Measured on the steady clock, so a change of the system time cannot upset the bounds below; a
// part of a millisecond is dropped.
long MillisecondsSince(Clock::time_point start) {
  return static_cast<long>(std::chrono::duration_cast<milliseconds>(Clock::now() - start).count());
}

// Needs no server. The code and its colon are cut out of the first line, the LOCATION line is
// dropped, a DETAIL line is kept, and the line break at the end goes.
TEST(ReadConnectFailureTest, GivesTheDefaultMessageAndTheServersCode) {
  struct Case {
    const char* name;
    const char* verbose;
    const char* message;
    const char* sqlstate;
  } const kCases[] = {
      {"server full",
       "connection to server at \"127.0.0.1\", port 5432 failed: FATAL:  53300: sorry, too many "
       "clients already\nLOCATION:  InitProcess, proc.c:360\n",
       "connection to server at \"127.0.0.1\", port 5432 failed: FATAL:  sorry, too many clients "
       "already",
       "53300"},
      {"starting up, with a detail",
       "connection to server at \"::1\", port 5432 failed: FATAL:  57P03: the database system is "
       "not accepting connections\nDETAIL:  Hot standby mode is disabled.\nLOCATION:  "
       "ProcessStartupPacket, postmaster.c:2469\n",
       "connection to server at \"::1\", port 5432 failed: FATAL:  the database system is not "
       "accepting connections\nDETAIL:  Hot standby mode is disabled.",
       "57P03"},
      {"no server (libpq's own message has no code)",
       "connection to server at \"127.0.0.1\", port 1 failed: Connection refused\n\tIs the server "
       "running on that host and accepting TCP/IP connections?\n",
       "connection to server at \"127.0.0.1\", port 1 failed: Connection refused\n\tIs the server "
       "running on that host and accepting TCP/IP connections?",
       ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Filled beforehand so that the case without a code proves the function empties it; a code
    // left from an earlier attempt could make a lasting failure look worth retrying.
    std::string sqlstate = "stale";
    EXPECT_EQ(ReadConnectFailure(c.verbose, sqlstate), c.message);
    EXPECT_EQ(sqlstate, c.sqlstate);
  }
}

// A role of the test's own whose connection limit the test holds.
class ConnectLimitTest : public ::testing::Test {
 protected:
  // The order matters: the limit is set before held_ is opened, and held_ then takes the only
  // slot, so a further connection as this role is refused until held_ is reset.
  void SetUp() override {
    server_ = test::TestDatabase::PostgresServerUrl();
    if (server_.empty()) EOC_SKIP_WITHOUT_POSTGRES("EOC_TEST_PG_URL is not set");
    role_ = std::make_unique<test::PostgresRole>();
    ASSERT_TRUE(role_->ok()) << role_->error();
    url_ = role_->Url(server_);
    ASSERT_EQ(role_->SetConnectionLimit(1), "");
    EOC_ASSERT_OK(Connection::Open(url_, held_)) << "the one connection the role may hold";
  }

  std::string server_, url_;
  std::unique_ptr<test::PostgresRole> role_;
  // Declared after role_, so it is destroyed first and the connection is closed before the role
  // object goes.
  std::unique_ptr<Connection> held_;
};

// The waits between attempts are 50, 100, 200 and 400 ms, so the tries fall at about 0, 50, 150,
// 350 and 750 ms; the slot freed at 700 ms is found by the fifth.
TEST_F(ConnectLimitTest, AConnectionPastTheLimitWaitsForASlotToFree) {
  std::thread release([this] {
    std::this_thread::sleep_for(milliseconds(700));
    held_.reset();
  });
  const auto start = Clock::now();
  std::unique_ptr<Connection> db;
  const Status s = Connection::Open(url_, db);
  const long waited = MillisecondsSince(start);
  // Joined before any assertion that can leave the test: destroying a thread still joinable ends
  // the process, and the thread uses held_ of the fixture.
  release.join();
  EOC_ASSERT_OK(s) << "expected to connect once the slot was given back";
  // Less than the 700 ms of the sleep, because the thread may begin sleeping before start is read.
  EXPECT_GE(waited, 600) << "connected before the slot was free";
  EXPECT_LT(waited, kConnectPatience.count()) << "waited longer than the slot was held";
}

// The connector gives up once the time spent plus the next wait passes 5000 ms. Its waits double
// from 50 ms up to 1000 ms and add up to about 4550 ms after eight of them; a ninth would pass the
// bound, so it stops there.
TEST_F(ConnectLimitTest, ALimitThatStaysReachedIsToldAfterTheBoundedWait) {
  const auto start = Clock::now();
  std::unique_ptr<Connection> db;
  const Status s = Connection::Open(url_, db);
  const long waited = MillisecondsSince(start);
  ASSERT_FALSE(s.ok()) << "expected the role's limit to refuse the second connection";
  EXPECT_NE(s.message().find("too many connections for role"), std::string::npos) << s.message();
  // This figure is made from kConnectPatience, not from the time measured, so changing the
  // constant changes the text expected here.
  EXPECT_NE(s.message().find("5 s"), std::string::npos)
      << "says how long it tried: " << s.message();
  EXPECT_EQ(s.message().find("53300"), std::string::npos) << "the default form: " << s.message();
  EXPECT_EQ(s.message().find("LOCATION"), std::string::npos) << s.message();
  // No wait exceeds 1000 ms, so giving up takes more than 4000 ms; the upper bound leaves room for
  // the attempts themselves.
  EXPECT_GE(waited, kConnectPatience.count() - 1000) << "gave up too early";
  EXPECT_LT(waited, kConnectPatience.count() + 2000) << "waited past the bound";
}

// The first two are refused by the server with a code that is not one of the two retried; the
// third reaches no server, so its code stays empty, which also counts as final.
TEST_F(ConnectLimitTest, RefusalsThatDoNotEndByThemselvesAreToldAtOnce) {
  struct Case {
    const char* name;
    std::string url;
    const char* told;
  } const kCases[] = {
      {"unknown database", UrlWithDatabase(server_, "eoc_no_existe"), "does not exist"},
      {"unknown role", test::UrlWithUser(server_, "eoc_nadie"), "eoc_nadie"},
      {"no server on the port", "postgresql://u@127.0.0.1:1/db", "127.0.0.1"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto start = Clock::now();
    std::unique_ptr<Connection> db;
    const Status s = Connection::Open(c.url, db);
    ASSERT_FALSE(s.ok()) << c.url;
    EXPECT_NE(s.message().find(c.told), std::string::npos) << s.message();
    // Cut before the accented letter of the phrase that is added only after a wait, so its absence
    // shows that the first refusal was the answer.
    EXPECT_EQ(s.message().find("se intent"), std::string::npos) << "not retried: " << s.message();
    EXPECT_LT(MillisecondsSince(start), 1000) << "a refusal for good is not waited on";
  }
}

// The settings rows are read with are made after connecting (no startup
// options, which poolers refuse), and only where the server's differ.
TEST(SessionSettingsTest, ADatabaseWithOtherDefaultsIsReadWithTheDriversSettings) {
  // In the first case each setting differs and is replaced. In the second, DateStyle only has to
  // begin with ISO, so DMY stays, and 3 float digits are not below 1, so they stay too.
  struct Case {
    const char* name;
    std::vector<std::string> defaults;  // the database's own, for every session
    const char* settings;               // as a connection of the driver finds them
  } const kCases[] = {
      {"all other",
       {"DateStyle = 'SQL, DMY'", "extra_float_digits = 0", "standard_conforming_strings = off"},
       "ISO, YMD|1|on|0.1|2024-03-05"},
      {"already fit: left alone",
       {"DateStyle = 'ISO, DMY'", "extra_float_digits = 3"},
       "ISO, DMY|3|on|0.1|2024-03-05"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // A database for each case, so the defaults of one do not reach the next.
    test::TestDatabase db("postgres");
    if (!db.ok()) EOC_SKIP_WITHOUT_POSTGRES(db.error());
    const std::string name = db.url().substr(db.url().rfind('/') + 1);
    // Has to come before the connection is opened: defaults set with ALTER DATABASE apply only to
    // sessions that start afterwards.
    for (const std::string& d : c.defaults) db.Exec("ALTER DATABASE " + name + " SET " + d);
    std::unique_ptr<Connection> conn;
    EOC_ASSERT_OK(Connection::Open(db.url(), conn));
    std::unique_ptr<Statement> st;
    // Besides the settings, a float and a date are turned into text by the server, which shows the
    // settings at work in what it writes.
    EOC_ASSERT_OK(conn->Query(
        "SELECT current_setting('DateStyle') || '|' || current_setting('extra_float_digits') || "
        "'|' || current_setting('standard_conforming_strings') || '|' || "
        "CAST(0.1 AS DOUBLE PRECISION)::text || '|' || DATE '2024-03-05'::text",
        st));
    ASSERT_TRUE(st->Step()) << st->status().message();
    EXPECT_EQ(st->ColumnText(0), c.settings);
  }
}

}  // namespace
}  // namespace eoc::platform
