// The drivers and the schema against real databases.
#include "eoc/host_api/connection.h"

#include <sys/stat.h>

#include <cctype>
#include <fstream>
#include <string>
#include <vector>

#include "eoc/table_decl.h"
#include "platform/testing/status_testing.h"
#include "platform/testing/testing.h"

namespace eoc::platform {
namespace {

class ConnectionTest : public test::OnEachDatabase {};

TEST_P(ConnectionTest, PreparedStatementsBindAndRunAgain) {
  std::unique_ptr<Statement> st;
  // A "?" inside a quoted text is text, not a placeholder.
  EOC_ASSERT_OK(db().connection().Prepare("SELECT '?' || ? || ?", st));
  struct Case {
    const char* name;
    const char* a;
    std::int64_t b;
    const char* expected;
  } const kCases[] = {{"first", "x", 1, "?x1"}, {"again", "ñ", -7, "?ñ-7"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    st->BindText(1, c.a);
    st->BindInt(2, c.b);
    ASSERT_TRUE(st->Step()) << st->status().message();
    EXPECT_EQ(st->ColumnText(0), c.expected);
    EXPECT_FALSE(st->Step());
    st->Reset();
  }
  EOC_ASSERT_OK(db().connection().Prepare("SELECT ?", st));
  st->BindDouble(1, 0.1);
  ASSERT_TRUE(st->Step());
  EXPECT_EQ(std::stod(std::string(st->ColumnText(0))), 0.1);
  st->Reset();
  st->BindNull(1);
  ASSERT_TRUE(st->Step());
  EXPECT_TRUE(st->IsNull(0));
}

TEST_P(ConnectionTest, FailuresCarryTheDatabaseMessage) {
  std::unique_ptr<Statement> st;
  Status s = db().connection().Query("SELECT * FROM NO_EXISTE", st);
  if (s.ok()) {
    EXPECT_FALSE(st->Step());
    s = st->status();
  }
  ASSERT_FALSE(s.ok());
  std::string lower = s.message();
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_NE(lower.find("no_existe"), std::string::npos) << s.message();
  EXPECT_FALSE(db().connection().Execute("NO ES SQL").ok());
}

EOC_ON_EACH_DATABASE(ConnectionTest);

// The schema is made from the declarations it is given, whatever they name.
// A statement of the caller's is prepared in the round trip of its first
// run: a refusal comes then, with the server's message, and again at each
// run. One no longer used is deallocated with what the connection sends
// next, so a long-lived connection keeps only the shapes it runs.
TEST_P(ConnectionTest, CallersStatementsArePreparedWhenFirstRunAndDroppedAfter) {
  Connection& c = db().connection();
  std::unique_ptr<Statement> st;
  const Status prepared = c.Prepare("SELECT * FROM NO_EXISTE WHERE T = ?", st);
  for (int run = 0; run < 2 && prepared.ok(); ++run) {
    SCOPED_TRACE(run);
    st->BindText(1, "a");
    EXPECT_FALSE(st->Step());
    EXPECT_NE(st->status().message().find("no_existe"), std::string::npos)
        << "the server's reason at the run: " << st->status().message();
    st->Reset();
  }
  if (!prepared.ok()) {
    EXPECT_NE(prepared.message().find("NO_EXISTE"), std::string::npos) << prepared.message();
  } else {
    // A refusal is not kept: once the table is there, the statement runs.
    EOC_ASSERT_OK(c.Execute("CREATE TABLE NO_EXISTE (T TEXT)"));
    st->BindText(1, "a");
    EXPECT_FALSE(st->Step());
    EXPECT_TRUE(st->status().ok()) << "the table is there now: " << st->status().message();
    st->Reset();
    EOC_ASSERT_OK(c.Execute("DROP TABLE NO_EXISTE"));
  }
  if (db().dialect() != Dialect::kPostgres) return;
  auto prepared_now = [&] {
    std::unique_ptr<Statement> count;
    EXPECT_TRUE(c.Query("SELECT COUNT(*) FROM pg_prepared_statements", count).ok());
    EXPECT_TRUE(count->Step()) << count->status().message();
    return std::stoi(std::string(count->ColumnText(0)));
  };
  const int before = prepared_now();
  std::vector<std::unique_ptr<Statement>> used(3);
  for (std::size_t i = 0; i < used.size(); ++i) {
    EOC_ASSERT_OK(c.Prepare("SELECT ? || '" + std::to_string(i) + "'", used[i]));
    used[i]->BindText(1, "x");
    ASSERT_TRUE(used[i]->Step()) << used[i]->status().message();
    EXPECT_EQ(used[i]->ColumnText(0), "x" + std::to_string(i));
    used[i]->Reset();
  }
  EXPECT_EQ(prepared_now(), before + 3) << "each prepared by its first run";
  used.clear();
  EXPECT_EQ(prepared_now(), before) << "deallocated with the next statement sent";
  // Statements the server no longer has (dropped behind the connection's
  // back): their deallocation fails, and the statement sent with it still
  // runs, on its own.
  EOC_ASSERT_OK(c.Prepare("SELECT ? || 'y'", st));
  st->BindText(1, "x");
  ASSERT_TRUE(st->Step()) << st->status().message();
  st.reset();
  EOC_ASSERT_OK(c.Execute("DEALLOCATE ALL"));
  std::unique_ptr<Statement> after;
  EOC_ASSERT_OK(c.Prepare("SELECT ? || 'z'", after));
  after->BindText(1, "x");
  ASSERT_TRUE(after->Step()) << after->status().message();
  EXPECT_EQ(after->ColumnText(0), "xz");
}

TEST(CreateSchemaTest, MakesTheGivenTablesAndTheSettingsTable) {
  struct Row {
    host::Text<5> CODE;
    host::Date SINCE;
  };
  static constexpr host::FieldDecl kFields[] = {EOC_FIELD(Row, CODE), EOC_FIELD(Row, SINCE)};
  static constexpr int kByCode[] = {0};
  static constexpr host::KeyDecl kKeys[] = {{"TST:BYCODE", kByCode}};
  static constexpr host::TableDecl kTable = {"TST", kFields, sizeof(Row), kKeys};
  static constexpr const host::TableDecl* kTables[] = {&kTable};

  test::TempDir dir;
  std::unique_ptr<Connection> db;
  EOC_ASSERT_OK(Connection::Open("sqlite:" + dir.File("t.db"), db));
  const Status made = CreateSchema(*db, kTables);
  EOC_ASSERT_OK(made);
  std::unique_ptr<Statement> st;
  EOC_ASSERT_OK(db->Query("SELECT type, name, sql FROM sqlite_master ORDER BY type, name", st));
  std::string schema;
  while (st->Step()) {
    schema += std::string(st->ColumnText(0)) + " " + std::string(st->ColumnText(1)) + ": " +
              std::string(st->ColumnText(2)) + "\n";
  }
  EXPECT_EQ(
      schema,
      "index BYCODE: CREATE INDEX BYCODE ON TST (CODE)\n"
      "index sqlite_autoindex_VSV_1: \n"
      "table TST: CREATE TABLE TST (CODE TEXT, SINCE TEXT)\n"
      "table VSV: CREATE TABLE VSV (CLAVE TEXT NOT NULL UNIQUE, VALOR TEXT, DESCRIPCION TEXT, "
      "TIPO TEXT)\n");
}

TEST(UseDatabaseTest, RefusesWhatItCannotOpen) {
  test::TempDir dir;
  const std::string missing = dir.File("no_hay.db");
  const std::string fifo = dir.File("fifo.db");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string folder = dir.path().string();
  struct Case {
    const char* name;
    std::string url;
    std::string in_message;
  } const kCases[] = {
      {"missing SQLite file", "sqlite:" + missing,
       "no existe el archivo de base de datos " + missing},
      {"a FIFO", "sqlite:" + fifo,
       fifo + " es una tuber\u00eda (FIFO), no un archivo de base de datos SQLite"},
      {"a device", "sqlite:/dev/null",
       "/dev/null es un dispositivo, no un archivo de base de datos"},
      {"a folder", "sqlite:" + folder, folder + " es una carpeta, no un archivo de base de datos"},
      {"no path", "sqlite:", "sqlite"},
      {"unknown scheme", "mysql://u@h/db", "mysql://u@h/db"},
      {"unreachable server", "postgresql://u@127.0.0.1:1/db", "PostgreSQL"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const Status s = UseDatabase(c.url);
    ASSERT_FALSE(s.ok());
    EXPECT_NE(s.message().find(c.in_message), std::string::npos) << s.message();
    EXPECT_EQ(s.message().find('\n'), std::string::npos) << s.message();
  }
  EXPECT_FALSE(std::ifstream(missing).good());  // not created by the attempt
}

// Opening to make a database (init-db, demo-db) makes a missing file, but
// never opens a FIFO, where SQLite's first read would wait for a writer, nor
// a device.
TEST(ConnectionOpenTest, MakesOnlyRegularFiles) {
  test::TempDir dir;
  const std::string fifo = dir.File("fifo.db");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    const char* name;
    std::string path;
    const char* says;  // nullptr: opens
  } const kCases[] = {
      {"a new file", dir.File("nueva.db"), nullptr},
      {"a FIFO", fifo, "es una tuber\u00eda (FIFO)"},
      {"a device", "/dev/zero", "es un dispositivo"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<Connection> db;
    const Status s = Connection::Open("sqlite:" + c.path, db);
    if (!c.says) {
      EOC_ASSERT_OK(s);
      EOC_EXPECT_OK(db->Execute("CREATE TABLE T (A TEXT)"));
      continue;
    }
    ASSERT_FALSE(s.ok()) << "expected " << c.path << " refused";
    EXPECT_NE(s.message().find(c.path + " " + c.says), std::string::npos) << s.message();
  }
}

TEST(UseDatabaseTest, DisplayNameHasNoPassword) {
  const std::string server = test::TestDatabase::PostgresServerUrl();
  if (server.empty()) EOC_SKIP_WITHOUT_POSTGRES("EOC_TEST_PG_URL is not set");
  // postgresql://user@host... -> postgresql://user:secreto@host...
  std::string url = server;
  const std::size_t at = url.find('@');
  ASSERT_NE(at, std::string::npos);
  url.insert(at, ":secreto");
  url += url.find('?') == std::string::npos ? '?' : '&';
  url += "password=otro";
  const Status s = UseDatabase(url);
  if (!s.ok()) GTEST_SKIP() << "the server asks for a real password: " << s.message();
  EXPECT_EQ(DatabaseDisplayName().find("secreto"), std::string::npos) << DatabaseDisplayName();
  EXPECT_EQ(DatabaseDisplayName().find("otro"), std::string::npos) << DatabaseDisplayName();
  EXPECT_EQ(CurrentDialect(), Dialect::kPostgres);
}

TEST(UrlWithDatabaseTest, NamesAnotherDatabaseOnTheSameServer) {
  struct Case {
    const char* name;
    const char* server;
    const char* expected;
  };
  const Case kCases[] = {
      {"database replaced", "postgresql://u@h:5432/postgres", "postgresql://u@h:5432/eoc_x"},
      {"query kept", "postgresql://u@h:5432/postgres?sslmode=disable",
       "postgresql://u@h:5432/eoc_x?sslmode=disable"},
      {"no database", "postgresql://u@h:5432", "postgresql://u@h:5432/eoc_x"},
      {"no database, query kept", "postgresql://u@h?sslmode=disable",
       "postgresql://u@h/eoc_x?sslmode=disable"},
  };
  for (const Case& c : kCases) EXPECT_EQ(UrlWithDatabase(c.server, "eoc_x"), c.expected) << c.name;
}

}  // namespace
}  // namespace eoc::platform
