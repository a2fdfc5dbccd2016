// The read plan says where each value of a statement comes from; the
// statement table's value sources must agree, or the reads made ahead are
// not the run's (they would only be wasted, but then nothing is saved).
#include "eoc01/statements/read_plan.h"

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace eoc01 {
namespace {

host::Table* TableOf(host::Tables& t, const host::TableDecl* decl) {
  host::Table* all[] = {&t.OCP,  &t.OCPI, &t.OCPC, &t.PRO,  &t.UNC, &t.ART,
                        &t.IPF,  &t.ANX,  &t.RQU,  &t.RQUI, &t.CTZ, &t.CTZI,
                        &t.CTZC, &t.EPR,  &t.CIU,  &t.FUN,  &t.BDG, &t.WDUM};
  for (host::Table* table : all) {
    if (&table->decl() == decl) return table;
  }
  return nullptr;
}

TEST(ReadPlanTest, EachPlannedColumnIsTheValueItsStatementSends) {
  host::Tables& tables = host::ThreadTables();
  SqlBuffers sql;
  const StatementContext run{tables, sql, "C9", "B9"};
  std::set<Query> planned;
  for (const ReadFollows& f : ReadPlan()) {
    const StatementDecl& decl = StatementOf(f.query);
    SCOPED_TRACE(decl.operation);
    EXPECT_TRUE(planned.insert(f.query).second) << "one plan entry per statement";
    host::Table* from = TableOf(tables, f.from);
    ASSERT_NE(from, nullptr) << "the table the values come from";
    from->ClearRecord();
    for (int i = 0; i < 3 && decl.pieces[i].text != nullptr; ++i) {
      const std::string_view value = decl.pieces[i].value(run);
      if (f.columns[i] == nullptr) {
        EXPECT_TRUE(value == "C9" || value == "B9") << "piece " << i << " is a value of the run";
        continue;
      }
      // Each column of the row holds a mark of its own; the piece must send
      // the planned column's.
      const host::FieldDecl* field = nullptr;
      for (const host::FieldDecl& fd : f.from->fields) {
        if (std::strcmp(fd.name, f.columns[i]) == 0) field = &fd;
      }
      ASSERT_NE(field, nullptr) << f.columns[i] << " is a field of " << f.from->label;
      EXPECT_EQ(field->kind, host::ValueKind::kText) << f.columns[i];
      for (const host::FieldDecl& fd : f.from->fields) {
        if (fd.kind != host::ValueKind::kText || fd.size < 3) continue;
        std::snprintf(reinterpret_cast<char*>(from->buffer() + fd.offset), fd.size, "%.*s",
                      static_cast<int>(fd.size - 1), fd.name);
      }
      EXPECT_EQ(std::string(decl.pieces[i].value(run)),
                std::string(f.columns[i]).substr(0, field->size - 1))
          << "piece " << i << " sends " << f.columns[i] << " of " << f.from->label;
    }
  }
  // Every statement made from one row is planned: the order's lines from the
  // order, and all that follows from them.
  EXPECT_EQ(planned.size(), 13u) << "every statement of the table is planned";
}

}  // namespace
}  // namespace eoc01
