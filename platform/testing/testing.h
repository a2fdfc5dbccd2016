// Test support for every test in the tree: temporary directories, fresh
// databases with the schema, and a fixture that runs a test on each
// database.
//
//   class OrdersTest : public eoc::test::OnEachDatabase {};
//   TEST_P(OrdersTest, ...) {
//     db().Exec("INSERT INTO OCP (CNSOCP) VALUES ('A')");   // UTF-8 text
//     ... eoc::host::ThreadTables() reads the same database ...
//   }
//   EOC_ON_EACH_DATABASE(OrdersTest);
//
// PostgreSQL runs use the server of EOC_TEST_PG_URL and are skipped when it
// is unset, unless EOC_REQUIRE_PG=1 (scripts/test sets it): then a missing
// server fails them, so the suite cannot pass with its PostgreSQL half
// skipped.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "eoc/host_api/connection.h"
#include "eoc/host_api/host.h"
// Every test that uses this support prints a Status the same way.
#include "platform/testing/status_testing.h"

namespace eoc::test {

// EOC_REQUIRE_PG=1: a test that needs PostgreSQL fails without a server.
bool PostgresRequired();

// Leaves the calling test or SetUp that needs PostgreSQL and has no server:
// skipped, or failed when PostgresRequired(). `why` says what is missing.
#define EOC_SKIP_WITHOUT_POSTGRES(why)                                        \
  do {                                                                        \
    if (::eoc::test::PostgresRequired())                                      \
      GTEST_FAIL() << (why) << " (EOC_REQUIRE_PG=1: PostgreSQL is required)"; \
    GTEST_SKIP() << (why);                                                    \
  } while (0)

// What a shell command writes on standard output (a third-party reader of
// our files: pdftotext, pdfinfo, ...). `ok`, when given, tells whether it
// exited 0. A command of poppler's that reads a PDF (its first argument in
// single quotes, as "pdfinfo '" + pdf + "'") has the file checked first by
// ExpectPdfPassesQpdf, unless `check_pdf` is false (a file another
// program may still be writing, waited for with PdfPassesQpdf).
std::string CommandOutput(const std::string& command, bool* ok = nullptr, bool check_pdf = true);

// Whether `qpdf --check` finds neither an error nor a warning in the PDF at
// `path`; `said`, when given, gets qpdf's words.
bool PdfPassesQpdf(const std::string& path, std::string* said = nullptr);

// Fails the calling test, with qpdf's words, when the PDF at `path` does
// not pass qpdf --check. A file that is not there is left to the test.
void ExpectPdfPassesQpdf(const std::string& path);

// What our PDF/A-1b checker (bin/eoc-pdfa-check) says of the file at
// `path`: one line for each rule it breaks, empty when it keeps them all.
std::string PdfaProblems(const std::string& path);

// The whole file's bytes; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);
// Makes the file hold exactly `bytes`.
void WriteFile(const std::filesystem::path& path, std::string_view bytes);

// A new empty directory, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  // path() / name, as a string.
  std::string File(std::string_view name) const;

 private:
  std::filesystem::path path_;
};

// A fresh database with the schema, made the current database of the
// process (UseDatabase). "sqlite": a file in a temporary directory;
// "postgres": a new database on EOC_TEST_PG_URL's server, dropped at the
// end. The SQLite file uses write-ahead logging, so Exec may write while
// tables have row sequences open. Check ok() (or use OnEachDatabase, which
// does).
class TestDatabase {
 public:
  explicit TestDatabase(std::string_view kind);
  ~TestDatabase();
  TestDatabase(const TestDatabase&) = delete;
  TestDatabase& operator=(const TestDatabase&) = delete;

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  const std::string& url() const { return url_; }
  platform::Dialect dialect() const { return dialect_; }

  // Runs statements (UTF-8) on a connection of its own; a failure fails
  // the test.
  void Exec(std::string_view sql);
  platform::Connection& connection() { return *connection_; }

  // EOC_TEST_PG_URL, or empty.
  static std::string PostgresServerUrl();

 private:
  std::string error_;
  std::string url_;
  platform::Dialect dialect_ = platform::Dialect::kSqlite;
  std::unique_ptr<TempDir> dir_;
  std::string pg_name_;  // the database to drop
  std::unique_ptr<platform::Connection> connection_;
};

// `url` (a PostgreSQL URL "scheme://user@...") with `user` as its user.
std::string UrlWithUser(const std::string& url, std::string_view user);

// A login role of the test's own on EOC_TEST_PG_URL's server, to run
// programs under a connection limit (CONNECTION LIMIT: a connection past it
// is refused with SQLSTATE 53300, as by a full server). Dropped at the end;
// a database it was given rights in must be dropped before. Check ok().
class PostgresRole {
 public:
  PostgresRole();
  ~PostgresRole();
  PostgresRole(const PostgresRole&) = delete;
  PostgresRole& operator=(const PostgresRole&) = delete;

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  const std::string& name() const { return name_; }
  // `url` with this role as its user.
  std::string Url(const std::string& url) const { return UrlWithUser(url, name_); }
  // -1: no limit. An empty text when it worked, else the failure.
  std::string SetConnectionLimit(int n);
  // Every right on the tables of `db` (a connection to that database).
  std::string GrantTablesOf(platform::Connection& db);
  // The connections the role holds now, those that meet `condition` (SQL
  // on pg_stat_activity) when given; -1 when it cannot be said.
  long Connections(std::string_view condition = "");

 private:
  std::string error_, name_;
  std::unique_ptr<platform::Connection> admin_;
};

// A value-parameterised fixture: the parameter is "sqlite" or "postgres".
// SetUp makes db() (skipping postgres without a server); TearDown closes
// the calling thread's connections and drops the database.
class OnEachDatabase : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override;
  void TearDown() override;
  TestDatabase& db() { return *db_; }

 private:
  std::unique_ptr<TestDatabase> db_;
};

}  // namespace eoc::test

// Instantiates a suite derived from OnEachDatabase on both databases.
#define EOC_ON_EACH_DATABASE(Suite)                       \
  INSTANTIATE_TEST_SUITE_P(                               \
      Db, Suite, ::testing::Values("sqlite", "postgres"), \
      [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); })
