/*
 * Gives tests their files, the output of outside programs and databases of their own. Commands all
 * run through CommandOutput, which first sends the PDF of a poppler command through qpdf, itself
 * run by CommandOutput. TestDatabase opens a database, creates the schema and only then makes it
 * the current one; OnEachDatabase wraps one around each test. The database and role constructors
 * do not throw on a failed Status but keep its text, so callers must check ok() before using the
 * object.
 */
#include "platform/testing/testing.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <random>

#include "eoc/host_api/host.h"
#include "eoc/records.h"

namespace eoc::test {

std::string ReadFile(const std::filesystem::path& path) {
  // Streaming the buffer (rather than iterating it) turns a read error, as
  // of a folder, into an empty text instead of an exception.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

namespace {

// The PDF a poppler command reads: its first argument in single quotes;
// empty for any other command.
std::string PopplerInput(const std::string& command) {
  // The space after each name makes the whole command word match. qpdf is not listed, which keeps
  // CommandOutput from checking its own check without end.
  static constexpr const char* kReaders[] = {"pdftotext ", "pdfinfo ",   "pdffonts ",
                                             "pdftoppm ",  "pdfimages ", "pdftocairo "};
  bool reader = false;
  for (const char* r : kReaders) reader = reader || command.rfind(r, 0) == 0;
  // "pdfinfo 'a.pdf' 2>&1" gives a.pdf; a missing opening or closing quote gives an empty text,
  // and so no check.
  const std::size_t open = command.find('\'');
  if (!reader || open == std::string::npos) return {};
  const std::size_t close = command.find('\'', open + 1);
  return close == std::string::npos ? std::string() : command.substr(open + 1, close - open - 1);
}

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

}  // namespace

bool PdfPassesQpdf(const std::string& path, std::string* said) {
  bool ok = false;
  // Exit 0 alone: 2 is an error, 3 a warning.
  const std::string words = CommandOutput("qpdf --check " + Quoted(path) + " 2>&1", &ok);
  if (said) *said = words;
  return ok;
}

void ExpectPdfPassesQpdf(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return;
  std::string said;
  EXPECT_TRUE(PdfPassesQpdf(path, &said)) << "expected qpdf --check to pass " << path << ":\n"
                                          << said;
}

std::string PdfaProblems(const std::string& path) {
  // Beside the tests, in the build's bin/.
  std::error_code ec;
  // Found from the running program's own path, so the working directory does not matter.
  const std::string tool =
      (std::filesystem::read_symlink("/proc/self/exe", ec).parent_path() / "eoc-pdfa-check")
          .string();
  bool ok = false;
  std::string said = CommandOutput(Quoted(tool) + " " + Quoted(path) + " 2>&1", &ok);
  // An empty answer means that the file keeps the rules, so a checker that fails silently must be
  // given words.
  if (!ok && said.empty()) return "eoc-pdfa-check failed without a word";
  return said;
}

std::string CommandOutput(const std::string& command, bool* ok, bool check_pdf) {
  // A PDF that fails the check marks the test as failed, but the command still runs and its output
  // is returned.
  if (const std::string pdf = check_pdf ? PopplerInput(command) : ""; !pdf.empty())
    ExpectPdfPassesQpdf(pdf);
  std::string out;
  std::FILE* p = ::popen(command.c_str(), "r");
  if (!p) {
    if (ok) *ok = false;
    return out;
  }
  char buf[4096];
  // Read to the end before pclose, which would otherwise cut off a command still writing.
  // Appending by count keeps zero bytes.
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  const int status = ::pclose(p);
  // pclose gives a wait status, so a command ended by a signal, or a failed pclose (-1), also
  // counts as not ok.
  if (ok) *ok = status == 0;
  return out;
}
namespace {

// The count tells names within a process apart, and the random part helps when a process id comes
// round again on the same server. Digits and underscores alone, as in 4242_1_57310, can stand
// unquoted in an SQL name.
std::string UniqueSuffix() {
  static std::atomic<int> counter{0};
  std::random_device rd;
  return std::to_string(getpid()) + "_" + std::to_string(++counter) + "_" +
         std::to_string(rd() % 100000);
}

}  // namespace

TempDir::TempDir() {
  std::string templ = (std::filesystem::temp_directory_path() / "eoc_test_XXXXXX").string();
  // mkdtemp writes the real name over the X's in place, so templ holds the directory's path
  // afterwards.
  if (mkdtemp(templ.data()) == nullptr) {
    ADD_FAILURE() << "no se pudo crear un directorio temporal";
  }
  path_ = templ;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code form keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::File(std::string_view name) const { return (path_ / name).string(); }

bool PostgresRequired() {
  const char* required = std::getenv("EOC_REQUIRE_PG");
  return required && std::string_view(required) == "1";
}

std::string TestDatabase::PostgresServerUrl() {
  const char* url = std::getenv("EOC_TEST_PG_URL");
  return url ? url : "";
}

// Each step runs only while `s` is ok, so error_ ends up with the first failure and the later
// steps are skipped.
TestDatabase::TestDatabase(std::string_view kind) {
  platform::Status s;
  if (kind == "sqlite") {
    dir_ = std::make_unique<TempDir>();
    url_ = "sqlite:" + dir_->File("eoc.db");
    s = platform::Connection::Open(url_, connection_);
  } else if (kind == "postgres") {
    dialect_ = platform::Dialect::kPostgres;
    const std::string server = PostgresServerUrl();
    if (server.empty()) {
      error_ = "EOC_TEST_PG_URL is not set";
      return;
    }
    std::unique_ptr<platform::Connection> admin;
    s = platform::Connection::Open(server, admin);
    if (s.ok()) {
      pg_name_ = "eoc_test_" + UniqueSuffix();
      // template0 accepts any encoding, while a copy of the default template must keep that
      // template's own.
      s = admin->Execute("CREATE DATABASE " + pg_name_ + " TEMPLATE template0 ENCODING 'UTF8'");
      // An empty name tells the destructor that there is nothing to drop.
      if (!s.ok()) pg_name_.clear();
    }
    if (s.ok()) {
      url_ = platform::UrlWithDatabase(server, pg_name_);
      s = platform::Connection::Open(url_, connection_);
    }
  } else {
    error_ = "unknown database kind " + std::string(kind);
    return;
  }
  // Write-ahead logging, so that a test may write while a table of the
  // thread still has a row sequence open.
  if (s.ok() && dialect_ == platform::Dialect::kSqlite) {
    s = connection_->Execute("PRAGMA journal_mode = WAL");
  }
  if (s.ok()) s = platform::CreateSchema(*connection_, host::AllTables());
  if (s.ok()) s = platform::UseDatabase(url_);
  if (!s.ok()) error_ = s.message();
}

TestDatabase::~TestDatabase() {
  // Connections close first: the SQLite file goes with dir_ after this body, and the PostgreSQL
  // database is dropped below.
  connection_.reset();
  platform::CloseThreadDatabase();
  if (pg_name_.empty()) return;
  // A session cannot drop the database it is connected to, so this one opens the server's own URL.
  // FORCE ends sessions that other threads or programs still hold.
  std::unique_ptr<platform::Connection> admin;
  if (platform::Connection::Open(PostgresServerUrl(), admin).ok()) {
    // One left behind goes with the private server.
    admin->Execute("DROP DATABASE IF EXISTS " + pg_name_ + " WITH (FORCE)").IgnoreFailure();
  }
}

PostgresRole::PostgresRole() {
  const std::string server = TestDatabase::PostgresServerUrl();
  if (server.empty()) {
    error_ = "EOC_TEST_PG_URL is not set";
    return;
  }
  platform::Status s = platform::Connection::Open(server, admin_);
  // All in lower case, because PostgreSQL folds an unquoted name to it and Connections compares
  // the name as a string.
  name_ = "eoc_role_" + UniqueSuffix();
  if (s.ok()) s = admin_->Execute("CREATE ROLE " + name_ + " LOGIN");
  if (!s.ok()) {
    error_ = s.message();
    name_.clear();
  }
}

PostgresRole::~PostgresRole() {
  if (admin_ && !name_.empty()) admin_->Execute("DROP ROLE IF EXISTS " + name_).IgnoreFailure();
}

std::string UrlWithUser(const std::string& url, std::string_view user) {
  const std::size_t scheme = url.find("://");
  const std::size_t at = url.find('@');
  if (scheme == std::string::npos || at == std::string::npos) return url;
  return url.substr(0, scheme + 3) + std::string(user) + url.substr(at);
}

std::string PostgresRole::SetConnectionLimit(int n) {
  if (!admin_) return error_;
  const platform::Status s =
      admin_->Execute("ALTER ROLE " + name_ + " CONNECTION LIMIT " + std::to_string(n));
  return s.ok() ? "" : s.message();
}

std::string PostgresRole::GrantTablesOf(platform::Connection& db) {
  // Must run on `db`, not admin_, since the grant covers the connected database only. It reaches
  // the tables that exist now, not those created later.
  const platform::Status s = db.Execute("GRANT ALL ON ALL TABLES IN SCHEMA public TO " + name_);
  return s.ok() ? "" : s.message();
}

long PostgresRole::Connections(std::string_view condition) {
  std::string sql = "SELECT count(*) FROM pg_stat_activity WHERE usename = '" + name_ + "'";
  // The condition follows an AND, so one with OR at its top level needs its own parentheses, or it
  // would count other roles' connections.
  if (!condition.empty()) sql += " AND " + std::string(condition);
  std::unique_ptr<platform::Statement> st;
  if (!admin_ || !admin_->Query(sql, st).ok() || !st->Step()) return -1;
  return std::atol(std::string(st->ColumnText(0)).c_str());
}

void TestDatabase::Exec(std::string_view sql) {
  // ASSERT_TRUE returns from Exec alone: the test is marked as failed, but its next lines still
  // run.
  ASSERT_TRUE(connection_) << error_;
  const platform::Status s = connection_->Execute(sql);
  ASSERT_TRUE(s.ok()) << s.message() << "\n  in: " << sql;
}

void OnEachDatabase::SetUp() {
  const std::string kind = GetParam();
  if (kind == "postgres" && TestDatabase::PostgresServerUrl().empty()) {
    // The macro returns from SetUp, so db_ stays null and the test body is not run. Without this
    // branch TestDatabase would report the missing server as an error, and a run by hand would
    // fail instead of skipping.
    EOC_SKIP_WITHOUT_POSTGRES("EOC_TEST_PG_URL is not set");
  }
  db_ = std::make_unique<TestDatabase>(kind);
  ASSERT_TRUE(db_->ok()) << db_->error();
}

// Also runs after a skipped SetUp, where resetting the null db_ does nothing.
void OnEachDatabase::TearDown() { db_.reset(); }

}  // namespace eoc::test
