// Range criteria columns: only plain column names of the orders pass.
#include "eoc01/selection/range_column.h"

#include <gtest/gtest.h>

#include <string>

namespace eoc01 {
namespace {

// Works against the real declaration of the orders table, so the accepted rows also depend on
// NRO_OC, TRAMITE and F_EMISION being declared there.
TEST(RangeColumnTest, OnlyColumnsOfTheOrdersPass) {
  struct Case {
    const char* name;
    const char* column;
    const char* written;  // nullptr: refused
  };
  // The refusals stop at different checks: ".NRO_OC" has an empty table part, which passes the
  // character loop but does not equal OCP, while "OCP." gets past the table and stops at the empty
  // name.
  const Case cases[] = {
      {"bare", "NRO_OC", "OCP.NRO_OC"},
      {"with table, small letters", "ocp.nro_oc", "OCP.NRO_OC"},
      {"mixed case", "Ocp.Tramite", "OCP.TRAMITE"},
      {"date column", "f_emision", "OCP.F_EMISION"},
      {"empty", "", nullptr},
      {"blank inside", "NRO OC", nullptr},
      {"leading blank", " NRO_OC", nullptr},
      {"quote", "NRO_OC'", nullptr},
      {"statement after", "NRO_OC;DROP TABLE OCP", nullptr},
      {"comment", "NRO_OC--", nullptr},
      {"operator", "1=1 OR NRO_OC", nullptr},
      {"other table", "OCPI.CNSOCP", nullptr},
      {"unknown column", "OCP.NADA", nullptr},
      {"table alone", "OCP.", nullptr},
      {"no table", ".NRO_OC", nullptr},
      {"two dots", "OCP.OCP.NRO_OC", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char out[RangeColumn::kMaxLength + 1];
    const RangeColumn r = CheckRangeColumn(c.column, out);
    if (c.written == nullptr) {
      EXPECT_FALSE(r.ok);
      EXPECT_STRNE(r.problem, "");
    } else {
      // The name is set only when ok is true, so a refusal here ends the test before the
      // comparison.
      ASSERT_TRUE(r.ok) << r.problem;
      EXPECT_EQ(r.name, c.written);
    }
  }
}

}  // namespace
}  // namespace eoc01
