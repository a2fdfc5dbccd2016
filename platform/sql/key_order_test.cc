// The table's key after a statement's own sort columns.
#include "platform/sql/key_order.h"

#include "eoc/records.h"
#include "platform/testing/testing.h"

namespace eoc::platform {
namespace {

// Goes through the one-argument overload, so the expected texts rest on the module's own
// declarations: the first key of OCPI holds CNSOCP and ITEM_OC, and a sort by one brings only the
// other. An added column is written as declared, after the table name as the statement spells it,
// hence ocpi.ITEM_OC in the lower-case case.
TEST(AppendKeyOrderTest, AddsTheKeyColumnsNotSortedByYet) {
  struct Case {
    const char* name;
    const char* shape;
    const char* sent;  // nullptr: left as it is
  } const kCases[] = {
      {"an order's lines", "SELECT * FROM OCPI  WHERE  OCPI.CNSOCP =  ? ORDER BY OCPI.CNSOCP ",
       "SELECT * FROM OCPI  WHERE  OCPI.CNSOCP =  ? ORDER BY OCPI.CNSOCP, OCPI.ITEM_OC"},
      {"the run's orders", "SELECT * FROM OCP WHERE OCP.COMPANIA = ? ORDER BY OCP.COMPANIA",
       "SELECT * FROM OCP WHERE OCP.COMPANIA = ? ORDER BY OCP.COMPANIA, OCP.CNSOCP"},
      {"lower case, unqualified, descending", "select * from ocpi order by cnsocp desc",
       "select * from ocpi order by cnsocp desc, ocpi.ITEM_OC"},
      {"already in key order", "SELECT * FROM OCPI ORDER BY ITEM_OC, OCPI.CNSOCP", nullptr},
      {"no ORDER BY", "SELECT * FROM PRO WHERE PRO.IDTERCERO = ?", nullptr},
      {"a position", "SELECT * FROM OCPI ORDER BY 1", nullptr},
      {"an expression", "SELECT * FROM OCPI ORDER BY lower(CNSOCP)", nullptr},
      {"a limit", "SELECT * FROM OCPI ORDER BY CNSOCP LIMIT 5", nullptr},
      {"two tables", "SELECT * FROM OCPI, OCP ORDER BY OCPI.CNSOCP", nullptr},
      {"a join", "SELECT * FROM OCPI JOIN OCP ON 1 = 1 ORDER BY OCPI.CNSOCP", nullptr},
      {"an alias", "SELECT * FROM OCPI i ORDER BY i.CNSOCP", nullptr},
      {"a subquery", "SELECT * FROM OCPI WHERE CNSOCP IN (SELECT CNSOCP FROM OCP) ORDER BY CNSOCP",
       nullptr},
      {"distinct", "SELECT DISTINCT CNSOCP FROM OCPI ORDER BY CNSOCP", nullptr},
      {"grouped", "SELECT CNSOCP FROM OCPI GROUP BY CNSOCP ORDER BY CNSOCP", nullptr},
      {"a quoted name", "SELECT * FROM \"OCPI\" ORDER BY CNSOCP", nullptr},
      {"a table without keys", "SELECT * FROM WDUM ORDER BY VALOR", nullptr},
      {"a table not declared", "SELECT * FROM OTRA ORDER BY A", nullptr},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // A fresh copy, since the call edits its argument and the literal is needed again for the
    // comparison.
    std::string shape = c.shape;
    AppendKeyOrder(shape);
    // Compared byte for byte: the blank at the end of the first shape goes before the comma is
    // added, its doubled blanks inside stay, and a case with nullptr must come back unchanged.
    EXPECT_EQ(shape, c.sent ? c.sent : c.shape);
  }
}

}  // namespace
}  // namespace eoc::platform
