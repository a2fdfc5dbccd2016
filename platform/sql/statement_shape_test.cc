// Splitting statement texts into shape and literals, and the drivers'
// prepared shapes against the texts sent as they are.
#include "platform/sql/statement_shape.h"

#include "eoc/host_api/connection.h"
#include "platform/testing/status_testing.h"
#include "platform/testing/testing.h"

namespace eoc::platform {
namespace {

TEST(SplitStatementTest, TakesOutQuotedTextsAndComparedNumbers) {
  struct Case {
    const char* name;
    const char* sql;
    const char* shape;  // nullptr: not split
    const char* literals;
  } const kCases[] = {
      {"module statement", "SELECT * FROM RQU  WHERE  RQU.CNSRQU =  'R-1' ORDER BY RQU.CNSRQU ",
       "SELECT * FROM RQU  WHERE  RQU.CNSRQU =  ? ORDER BY RQU.CNSRQU ", "t[R-1]"},
      {"doubled quote and blanks", "x = 'it''s  '", "x = ?", "t[it's  ]"},
      {"empty text", "x = ''", "x = ?", "t[]"},
      {"quote in a name", "\"a'b\" = 'c'", "\"a'b\" = ?", "t[c]"},
      {"compared numbers", "a >= 10 AND b<>2.5 AND c=1e3", "a >= ? AND b<>? AND c=?",
       "i[10]d[2.5]d[1e3]"},
      {"numbers elsewhere stay", "SELECT 5, T1 FROM t ORDER BY 1 LIMIT 2 OFFSET 3",
       "SELECT 5, T1 FROM t ORDER BY 1 LIMIT 2 OFFSET 3", ""},
      {"signed number stays", "a = -5", "a = -5", ""},
      {"prefixed text", "x = E'a'", nullptr, ""},
      {"open quote", "x = 'a", nullptr, ""},
      {"comment", "x = 'a' -- y", nullptr, ""},
      {"placeholder", "x = ?", nullptr, ""},
      {"numbered parameter", "x = $1", nullptr, ""},
      {"two statements", "SELECT 1; SELECT 2", nullptr, ""},
      {"number run into a word", "x = 0x1F", nullptr, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    StatementShape shape;
    const bool split = SplitStatement(c.sql, shape);
    ASSERT_EQ(split, c.shape != nullptr);
    if (!split) continue;
    EXPECT_EQ(shape.text, c.shape);
    std::string literals;
    for (const Literal& l : shape.literals) {
      literals += l.kind == Literal::Kind::kText      ? "t"
                  : l.kind == Literal::Kind::kInteger ? "i"
                                                      : "d";
      literals += "[" + l.value + "]";
    }
    EXPECT_EQ(literals, c.literals);
  }
}

// Every case is run through Query (its shape prepared once, its literals
// bound) and as the text itself; rows, values, types and refusals must be
// the same. Cases of one shape follow one another, so the later ones run on
// the shape prepared for the first.
class PreparedShapeTest : public test::OnEachDatabase {
 protected:
  void SetUp() override {
    test::OnEachDatabase::SetUp();
    if (IsSkipped()) return;
    db().Exec(
        "CREATE TABLE SH (I INTEGER, T TEXT, C CHAR(5), V VARCHAR(10), R DOUBLE PRECISION, "
        "N NUMERIC(8,2))");
    db().Exec(
        "INSERT INTO SH VALUES (1, 'a', 'a', 'a ', 1.5, 10), (2, 'it''s', 'b  ', '', 2, 2.5), "
        "(-3, '5', '05', '5', 0, 3.25), (4, 'a\xC3\xB1', '', 'b', 0.1, -1)");
  }

  // The rows as one text: per cell its type and value, then how it ended.
  static std::string Rows(Status s, Statement* st) {
    std::string out;
    if (s.ok()) {
      while (st->Step()) {
        for (int c = 0; c < st->ColumnCount(); ++c) {
          out += st->ColumnType(c) + ":" +
                 (st->IsNull(c) ? "NULL" : std::string(st->ColumnText(c))) + "|";
        }
        out += "\n";
      }
      s = st->status();
    }
    return out + (s.ok() ? "end" : "refused: " + s.message());
  }
  std::string Shaped(const std::string& sql) {
    std::unique_ptr<Statement> st;
    const Status s = db().connection().Query(sql, st);
    return Rows(s, st.get());
  }
  // The text as it is: SQLite prepares it; PostgreSQL sends it as it is
  // inside a transaction.
  std::string AsText(const std::string& sql) {
    std::unique_ptr<Statement> st;
    if (db().dialect() == Dialect::kSqlite) {
      const Status s = db().connection().Prepare(sql, st);
      return Rows(s, st.get());
    }
    EOC_EXPECT_OK(db().connection().Begin());
    const Status s = db().connection().Query(sql, st);
    std::string rows = Rows(s, st.get());
    st.reset();
    EOC_EXPECT_OK(db().connection().Execute("ROLLBACK"));
    return rows;
  }
};

TEST_P(PreparedShapeTest, RowsAreThoseOfTheText) {
  const char* const kCases[] = {
      "SELECT * FROM SH WHERE T = 'a' ORDER BY I",
      "SELECT * FROM SH WHERE T = 'it''s' ORDER BY I",      // doubled quote
      "SELECT * FROM SH WHERE T = 'a\xC3\xB1' ORDER BY I",  // UTF-8
      "SELECT * FROM SH WHERE T = '' ORDER BY I",           // empty text
      "SELECT * FROM SH WHERE C = 'b' ORDER BY I",          // fixed text, blanks
      "SELECT * FROM SH WHERE C = 'b  ' ORDER BY I",
      "SELECT * FROM SH WHERE V = 'a ' ORDER BY I",  // trailing blank
      "SELECT * FROM SH WHERE V = 'a' ORDER BY I",
      "SELECT * FROM SH WHERE V = '' ORDER BY I",
      "SELECT * FROM SH WHERE I = '2' ORDER BY I",  // number written as text
      "SELECT * FROM SH WHERE I = '02' ORDER BY I",
      "SELECT * FROM SH WHERE I = 'abc' ORDER BY I",  // not a number
      "SELECT * FROM SH WHERE T = 5 ORDER BY I",      // number against text
      "SELECT * FROM SH WHERE T = '5' ORDER BY I",
      "SELECT * FROM SH WHERE I = 2 ORDER BY I",
      "SELECT * FROM SH WHERE I = -3 ORDER BY I",           // negative
      "SELECT * FROM SH WHERE I = 99999999999 ORDER BY I",  // beyond 32 bits
      "SELECT * FROM SH WHERE I > 1 ORDER BY 1",            // position
      "SELECT * FROM SH WHERE R = 1.5 ORDER BY I",          // decimal
      "SELECT * FROM SH WHERE R = 2 ORDER BY I",
      "SELECT * FROM SH WHERE N = 2.5 ORDER BY I",
      "SELECT * FROM SH WHERE N = '2.50' ORDER BY I",
      "SELECT * FROM SH ORDER BY I LIMIT 2",  // count
      "SELECT * FROM SH ORDER BY I LIMIT '2'",
      "SELECT 'x', 5, T, 'a' || T FROM SH WHERE I = 1",  // in the column list
      "SELECT 'a' = 'a ', '' IS NULL",
      "SELECT T FROM SH WHERE T IN ('a', '5') ORDER BY T",
      "SELECT T FROM SH WHERE T LIKE 'a%' ORDER BY T",
      "SELECT * FROM SH WHERE T = 'a' -- a comment",  // not split
      "SELECT * FROM NO_EXISTE WHERE T = 'a'",        // refused
      "SELECT * FROM NO_EXISTE WHERE T = 'a'",
      "",
  };
  for (const char* sql : kCases) {
    SCOPED_TRACE(sql);
    const std::string expected = AsText(sql);
    EXPECT_EQ(Shaped(sql), expected);
    EXPECT_EQ(Shaped(sql), expected);  // the shape prepared before
  }
  if (db().dialect() == Dialect::kPostgres) {
    std::unique_ptr<Statement> st;
    EOC_ASSERT_OK(db().connection().Query("SELECT COUNT(*) FROM pg_prepared_statements", st));
    ASSERT_TRUE(st->Step());
    EXPECT_GE(std::stoi(std::string(st->ColumnText(0))), 10);
  }
}

EOC_ON_EACH_DATABASE(PreparedShapeTest);

}  // namespace
}  // namespace eoc::platform
