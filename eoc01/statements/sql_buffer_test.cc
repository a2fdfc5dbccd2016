// Statement buffers (pieces joined as given, literals through FNSQLFMT, the
// cut at 10,039 characters and the length a cut statement would have had),
// and texts taken as numbers.
#include "eoc01/statements/sql_buffer.h"

#include <gtest/gtest.h>

#include <string>

#include "eoc01/statements/text_number.h"

namespace eoc01 {
namespace {

TEST(SqlBufferTest, JoinsPiecesAndLiteralsWithNothingBetween) {
  SqlBuffer b;
  b.Append("SELECT * FROM RQU  WHERE  RQU.CNSRQU =  ");
  b.AppendLiteral("O'Neil  ");
  b.Append(" ORDER BY RQU.CNSRQU ");
  // Only the quote inside the value is doubled. The value's two trailing blanks lie before the
  // closing quote, so trimmed() leaves them and drops just the blank that ends the statement.
  EXPECT_EQ(b.view(), "SELECT * FROM RQU  WHERE  RQU.CNSRQU =  'O''Neil  ' ORDER BY RQU.CNSRQU ");
  EXPECT_EQ(b.trimmed(), "SELECT * FROM RQU  WHERE  RQU.CNSRQU =  'O''Neil  ' ORDER BY RQU.CNSRQU");
  EXPECT_FALSE(b.cut());
}

TEST(SqlBufferTest, TrimKeepsLeadingBlanks) {
  SqlBuffer b;
  b.Append(" SELECT COUNT(*) ");
  b.TrimRight();
  // The bar shows where trimming stopped: it lands right after the parenthesis, so TrimRight() has
  // shortened the buffer itself, not just a view of it.
  b.Append("|");
  EXPECT_EQ(b.view(), " SELECT COUNT(*)|");
}

TEST(SqlBufferTest, StoresAreCutAtCapacityAndRememberTheFullLength) {
  const std::string full(SqlBuffer::kCapacity, 'a');
  struct Case {
    const char* name;
    std::string tail;
    bool trim;
    std::size_t stored, full_length, full_trimmed;
    bool cut;
  };
  // With "x   " the full length is 10039 + 4 = 10043 and the trimmed one 10040. After TrimRight()
  // both are 10040 and the buffer still counts as cut, whereas three lost blanks trim away to
  // 10039 and leave nothing cut.
  const Case cases[] = {
      {"exactly full", "", false, 10039, 10039, 10039, false},
      {"two beyond", "bc", false, 10039, 10041, 10041, true},
      {"beyond with blanks", "x   ", false, 10039, 10043, 10040, true},
      {"beyond with blanks, trimmed", "x   ", true, 10039, 10040, 10040, true},
      {"only blanks beyond, trimmed", "   ", true, 10039, 10039, 10039, false},
      {"literal beyond", "'", false, 10039, 10039 + 3, 10039 + 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SqlBuffer b;
    b.Append(full);
    // A lone quote as tail selects the literal path: x goes in as 'x', three characters beyond
    // capacity.
    if (c.tail == "'") {
      b.AppendLiteral("x");
    } else {
      b.Append(c.tail);
    }
    if (c.trim) b.TrimRight();
    EXPECT_EQ(b.view().size(), c.stored);
    EXPECT_EQ(b.full_length(), c.full_length);
    EXPECT_EQ(b.full_trimmed_length(), c.full_trimmed);
    EXPECT_EQ(b.cut(), c.cut);
  }
}

TEST(SqlBufferTest, AppendingACutBufferKeepsTheLostLength) {
  SqlBuffer conditions;
  conditions.Append(std::string(10030, 'c'));
  conditions.Append(" AND x >= ");
  conditions.AppendLiteral("12345");
  SqlBuffer statement;
  statement.Append(" SELECT *");
  statement.AppendTrimmed(conditions);
  EXPECT_TRUE(statement.cut());
  // conditions is already cut here: 10030 + 10 + 7 = 10047 characters, 8 beyond capacity. The 9 of
  // " SELECT *" bring the sum to 10056, which comes out right only if the 8 lost ones are carried
  // over.
  EXPECT_EQ(statement.full_trimmed_length(), 9u + 10030 + 10 + 7);
  EXPECT_EQ(statement.view().size(), SqlBuffer::kCapacity);
  EXPECT_EQ(statement.view().substr(0, 10), " SELECT *c");
}

TEST(TextAsNumberTest, ReadsTheLeadingNumber) {
  struct Case {
    const char* text;
    double number;
    std::int32_t int32;
  };
  const Case cases[] = {
      {"3", 3, 3},     {" 12", 12, 12}, {"-1", -1, -1},
      {"", 0, 0},      {"1x", 1, 1},    {"x1", 0, 0},
      {"2.5", 2.5, 2}, {"0", 0, 0},     {"99999999999", 99999999999.0, 2147483647},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_DOUBLE_EQ(TextAsNumber(c.text), c.number);
    EXPECT_EQ(TextAsInt32(c.text), c.int32);
  }
}

}  // namespace
}  // namespace eoc01
