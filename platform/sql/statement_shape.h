// A statement text split into its shape and its literals, so that texts
// which differ only in their values share one prepared statement. The split
// is conservative: a text it does not fully understand is not split, and is
// sent as it is.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace eoc::platform {

struct Literal {
  enum class Kind {
    kText,     // a quoted text, its doubled quotes made single
    kInteger,  // digits only
    kDecimal,  // digits with a decimal point or an exponent
  };
  Kind kind;
  std::string value;  // the text, or the number as written
};

struct StatementShape {
  std::string text;               // the statement with "?" in place of each literal
  std::vector<Literal> literals;  // in the order of their "?"
};

// Splits `sql`; false when the text holds anything the split does not
// understand (comments, placeholders, several statements, prefixed or open
// quotes). Quoted texts become literals wherever they stand; a number only
// where it is compared (after "=", "<" or ">"), since elsewhere it may be a
// position (ORDER BY 1), a count (LIMIT 5) or part of a signed constant.
bool SplitStatement(std::string_view sql, StatementShape& out);

// The shapes a connection keeps prepared at most; texts of further shapes
// go as they are. A run has about twenty.
constexpr std::size_t kMaxPreparedShapes = 64;

// The PostgreSQL type a literal has when the server reads it in a text:
// 0 (unknown, resolved from its place) for a quoted text; int4, int8 or
// numeric for a number, by its size and form.
unsigned PostgresTypeOf(const Literal& literal);

// The literal as a 64-bit integer; false when it is no integer or too big.
bool AsInt64(const Literal& literal, long long& out);

}  // namespace eoc::platform
