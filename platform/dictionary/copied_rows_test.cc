// A copied row reads back as the driver's row did, through every call a
// record is filled with: a run's kept answer fills the same fields as the
// read it spares.
#include "platform/dictionary/copied_rows.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/testing/testing.h"

namespace eoc::platform {
namespace {

// What a row's one column reads as, through each call.
struct Seen {
  bool null = false;
  Statement::ColumnValue::Kind kind = Statement::ColumnValue::Kind::kNull;
  std::uint64_t number_bits = 0;  // the double bit for bit: -0.0 is not 0.0
  std::string value_text;         // ReadColumn's text
  std::string text;               // ColumnText

  // Reads column 0 of the current row through IsNull, ReadColumn and ColumnText, and copies the
  // texts into strings, so the result outlives the row's own storage.
  static Seen Of(const Statement& row) {
    Seen s;
    s.null = row.IsNull(0);
    const Statement::ColumnValue v = row.ReadColumn(0);
    s.kind = v.kind;
    std::memcpy(&s.number_bits, &v.number, sizeof v.number);
    s.value_text = v.text;
    s.text = row.ColumnText(0);
    return s;
  }
  // Compares every member, the number by its bits, so a copy that turned -0.0 into 0.0 would fail.
  bool operator==(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Seen& s) {
  // The bits are shown in hex because two doubles can differ there and still print alike; std::dec
  // puts the stream back, since hex would stick to it.
  return out << "null " << s.null << ", kind " << static_cast<int>(s.kind) << ", bits " << std::hex
             << s.number_bits << std::dec << ", value text \"" << s.value_text << "\", text \""
             << s.text << "\"";
}

// Builds one query with a row for each case, notes how the driver reads each row while copying it,
// then checks that the copy, and a copy of that copy, read the same.
TEST(CopiedRowsTest, ASqliteRowReadsBackAsTheDriversDid) {
  using Kind = Statement::ColumnValue::Kind;
  // The order matters: row i of the result is checked against case i. 9007199254740993 is 2^53 +
  // 1, which a double rounds to 9007199254740992, so the number and the text are compared
  // separately. The empty text and the empty blob must stay apart from NULL.
  struct Case {
    const char* name;
    const char* value;  // an SQL expression
    Kind kind;          // what the driver reads it as
  } const kCases[] = {
      {"a small integer", "7", Kind::kNumber},
      {"a negative integer", "-42", Kind::kNumber},
      {"an integer a double cannot hold", "9007199254740993", Kind::kNumber},
      {"the least integer", "-9223372036854775808", Kind::kNumber},
      {"a real needing 17 digits", "0.1 + 0.2", Kind::kNumber},
      {"a third", "1.0 / 3", Kind::kNumber},
      {"the least subnormal", "4.9406564584124654e-324", Kind::kNumber},
      {"negative zero", "-0.0", Kind::kNumber},
      {"a large real", "1.7976931348623157e308", Kind::kNumber},
      {"NULL", "NULL", Kind::kNull},
      {"an empty text", "''", Kind::kText},
      {"a text of digits", "'0012'", Kind::kText},
      {"a non-ASCII text", "'Bogot\xC3\xA1 \xC3\xB1 \xE2\x82\xAC'", Kind::kText},
      {"a blob with a zero byte", "x'00FF41'", Kind::kText},
      {"an empty blob", "x''", Kind::kText},
  };
  test::TestDatabase db("sqlite");
  ASSERT_TRUE(db.ok()) << db.error();
  std::string sql;
  for (const Case& c : kCases) {
    // UNION ALL, unlike UNION, does not merge equal rows, so each case keeps its row.
    sql += sql.empty() ? "SELECT " : " UNION ALL SELECT ";
    sql += c.value;
    sql += " AS V";
  }
  std::unique_ptr<Statement> rows;
  ASSERT_TRUE(db.connection().Query(sql, rows).ok()) << sql;
  CopiedRows copied;
  std::vector<Seen> driver;
  std::uint64_t mark = 0;
  while (rows->Step()) {
    mark = rows->ColumnsMark();
    // Noted while the driver still stands on this row; the next Step replaces it.
    driver.push_back(Seen::Of(*rows));
    copied.Append(*rows);
    // The row was just pushed, so size() - 1 is the index of its case. Checking the kind here
    // keeps a wrong expectation from passing just because driver and copy agree.
    ASSERT_EQ(driver.back().kind, kCases[driver.size() - 1].kind)
        << "the driver reads " << kCases[driver.size() - 1].name << " as expected";
  }
  ASSERT_TRUE(rows->status().ok()) << rows->status().message();
  ASSERT_EQ(driver.size(), std::size(kCases)) << "one row for each case";
  // The run's answers hold copies of copies.
  const CopiedRows kept = copied;
  // `kept` holds its own bytes and cells, so reading it shows that a cell's offsets stay good in a
  // copied object.
  for (const CopiedRows* read : {static_cast<const CopiedRows*>(&copied), &kept}) {
    // Step changes the cursor and `kept` is const, so the reading is done on one more copy.
    CopiedRows again = *read;
    again.Reset();
    for (const Case& c : kCases) {
      SCOPED_TRACE(c.name);
      ASSERT_TRUE(again.Step()) << "a row for each copied";
      EXPECT_EQ(again.ColumnCount(), 1) << "the copy has the driver's one column";
      EXPECT_EQ(again.ColumnName(0), "V") << "the column keeps its name";
      EXPECT_EQ(again.ColumnsMark(), mark) << "the copy has the columns of the driver's result";
      // The case's distance from the start of the array is its row number.
      EXPECT_EQ(Seen::Of(again), driver[static_cast<std::size_t>(&c - kCases)])
          << "the copy reads as the driver did";
    }
    EXPECT_FALSE(again.Step()) << "no row after the copied ones";
    // The failed Step leaves the cursor at the row count, where ColumnCount answers 0.
    EXPECT_EQ(again.ColumnCount(), 0) << "no columns past the last row";
  }
}

}  // namespace
}  // namespace eoc::platform
