// The tables of the declarations as the test databases hold them: the
// schema made from AllTables() on each database.
#include <memory>
#include <string>
#include <string_view>

#include "eoc/host_api/connection.h"
#include "eoc/records.h"
#include "platform/testing/status_testing.h"
#include "platform/testing/testing.h"

namespace eoc::platform {
namespace {

class SchemaTest : public test::OnEachDatabase {
 protected:
  std::string One(std::string_view sql) {
    std::unique_ptr<Statement> st;
    const Status s = db().connection().Query(sql, st);
    if (!s.ok()) return "error: " + s.message();
    if (!st->Step()) return st->status().ok() ? "no row" : "error: " + st->status().message();
    return std::string(st->ColumnText(0));
  }
};

TEST_P(SchemaTest, FollowsTheDeclarations) {
  const bool pg = db().dialect() == Dialect::kPostgres;
  for (const host::TableDecl* t : host::AllTables()) {
    SCOPED_TRACE(t->label);
    std::unique_ptr<Statement> cols;
    const std::string sql =
        pg ? "SELECT upper(column_name), character_maximum_length FROM information_schema.columns "
             "WHERE table_name = lower(?) ORDER BY ordinal_position"
           : "SELECT name, NULL FROM pragma_table_info(?) ORDER BY cid";
    EOC_ASSERT_OK(db().connection().Prepare(sql, cols));
    cols->BindText(1, t->label);
    for (const host::FieldDecl& f : t->fields) {
      ASSERT_TRUE(cols->Step()) << f.name;
      EXPECT_EQ(cols->ColumnText(0), f.name);
      if (pg && f.kind == host::ValueKind::kText) {
        EXPECT_EQ(cols->ColumnText(1), std::to_string(f.size - 1)) << f.name;
      }
    }
    EXPECT_FALSE(cols->Step());
  }
  // One index per key.
  const std::string indexes =
      pg ? One("SELECT COUNT(*) FROM pg_indexes WHERE schemaname = current_schema() "
               "AND indexname LIKE '%llave'")
         : One("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name LIKE '%LLAVE'");
  EXPECT_EQ(indexes, "17");
  // Settings keys are unique.
  db().Exec("INSERT INTO VSV (CLAVE, VALOR) VALUES ('K', '1')");
  EXPECT_FALSE(db().connection().Execute("INSERT INTO VSV (CLAVE, VALOR) VALUES ('K', '2')").ok());
  // A database that holds tables is refused.
  const Status again = CreateSchema(db().connection(), host::AllTables());
  ASSERT_FALSE(again.ok());
  EXPECT_NE(again.message().find("ya tiene tablas"), std::string::npos) << again.message();
}

// The selection of one order by range criteria on its number reads the
// order through the index on the number, not by a scan of every order.
TEST_P(SchemaTest, OneOrderIsFoundThroughTheIndexOnItsNumber) {
  if (db().dialect() == Dialect::kPostgres) {
    // The planner scans a table this small whatever indexes it has.
    EXPECT_EQ(One("SELECT COUNT(*) FROM pg_indexes WHERE schemaname = current_schema() "
                  "AND indexname = 'ocpnumero' AND indexdef LIKE '%(nro_oc)'"),
              "1");
    return;
  }
  std::unique_ptr<Statement> plan;
  ASSERT_TRUE(db().connection()
                  .Query("EXPLAIN QUERY PLAN SELECT * FROM OCP WHERE OCP.COMPANIA = '01' AND "
                         "OCP.BODEGA = '01' AND OCP.TRAMITE = '1' AND OCP.NRO_OC <= 'OC-7' AND "
                         "OCP.NRO_OC >= 'OC-7' ORDER BY OCP.COMPANIA",
                         plan)
                  .ok());
  std::string steps;
  while (plan->Step()) steps += std::string(plan->ColumnText(3)) + "\n";
  EXPECT_NE(steps.find("USING INDEX OCPNUMERO"), std::string::npos) << steps;
}

EOC_ON_EACH_DATABASE(SchemaTest);

}  // namespace
}  // namespace eoc::platform
