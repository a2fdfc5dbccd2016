#include "platform/sql/statement_shape.h"

#include <array>
#include <charconv>
#include <limits>

namespace eoc::platform {
namespace {

// What each byte can be to the split, looked up once per byte.
enum : unsigned char { kWord = 1, kDigit = 2, kPlain = 4 };

constexpr std::array<unsigned char, 256> MakeClasses() {
  std::array<unsigned char, 256> classes{};
  for (int c = 0; c < 256; ++c) {
    unsigned char k = 0;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
        c == '$' || c >= 0x80)
      k |= kWord;
    if (c >= '0' && c <= '9') k |= kDigit;
    // Characters that never start anything the split looks at (digits are
    // looked at only where a number may start).
    switch (c) {
      case '\'':
      case '"':
      case '?':
      case ':':
      case '@':
      case ';':
      case '\\':
      case '-':
      case '/':
      case '$':
      case '\0':
      case '.':
        break;
      default:
        k |= kPlain;
    }
    classes[static_cast<std::size_t>(c)] = k;
  }
  return classes;
}

constexpr std::array<unsigned char, 256> kClasses = MakeClasses();

unsigned char ClassOf(char c) { return kClasses[static_cast<unsigned char>(c)]; }
bool IsWordChar(char c) { return (ClassOf(c) & kWord) != 0; }
bool IsDigit(char c) { return (ClassOf(c) & kDigit) != 0; }

// The last character of the shape so far that is not a blank.
char LastSignificant(const std::string& shape) {
  for (auto it = shape.rbegin(); it != shape.rend(); ++it) {
    if (*it != ' ' && *it != '\t' && *it != '\n' && *it != '\r') return *it;
  }
  return 0;
}

// Reads a quoted run starting at sql[i] (the opening quote), with the quote
// doubled inside; `i` ends past the closing quote. False when it never closes.
bool ReadQuoted(std::string_view sql, std::size_t& i, std::string& content) {
  const char quote = sql[i++];
  for (;;) {
    const std::size_t end = sql.find(quote, i);
    if (end == std::string_view::npos) return false;
    content.append(sql.substr(i, end - i));
    i = end + 1;
    if (i >= sql.size() || sql[i] != quote) return true;
    content += quote;  // a doubled quote
    ++i;
  }
}

// The next literal of `out`, reusing the room of an earlier split's.
Literal& NextLiteral(StatementShape& out, std::size_t& used, Literal::Kind kind) {
  if (used == out.literals.size()) out.literals.emplace_back();
  Literal& l = out.literals[used++];
  l.kind = kind;
  l.value.clear();
  return l;
}

// Reads a number starting at sql[i]; false when it runs into a word or a
// second point (then it is no plain number).
bool ReadNumber(std::string_view sql, std::size_t& i, Literal& out) {
  const std::size_t start = i;
  bool decimal = false;
  while (i < sql.size() && IsDigit(sql[i])) ++i;
  if (i < sql.size() && sql[i] == '.') {
    decimal = true;
    ++i;
    while (i < sql.size() && IsDigit(sql[i])) ++i;
  }
  if (i < sql.size() && (sql[i] == 'e' || sql[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < sql.size() && (sql[j] == '+' || sql[j] == '-')) ++j;
    if (j < sql.size() && IsDigit(sql[j])) {
      decimal = true;
      i = j;
      while (i < sql.size() && IsDigit(sql[i])) ++i;
    }
  }
  if (i < sql.size() && (IsWordChar(sql[i]) || sql[i] == '.')) return false;
  out.kind = decimal ? Literal::Kind::kDecimal : Literal::Kind::kInteger;
  out.value.assign(sql.substr(start, i - start));
  return true;
}

}  // namespace

bool SplitStatement(std::string_view sql, StatementShape& out) {
  out.text.clear();
  std::size_t literals = 0;
  std::size_t i = 0;
  while (i < sql.size()) {
    const char c = sql[i];
    const char next = i + 1 < sql.size() ? sql[i + 1] : 0;
    if (c == '\'') {
      // A quote right after a word is a typed or prefixed literal (E'..',
      // X'..', N'..'), kept out of the split.
      if (i > 0 && IsWordChar(sql[i - 1])) return false;
      if (!ReadQuoted(sql, i, NextLiteral(out, literals, Literal::Kind::kText).value)) return false;
      out.text += '?';
    } else if (c == '"') {
      const std::size_t start = i;
      std::string name;
      if (!ReadQuoted(sql, i, name)) return false;
      out.text.append(sql.substr(start, i - start));
    } else if (c == '?' || c == ':' || c == '@' || c == ';' || c == '\\' ||
               (c == '-' && next == '-') || (c == '/' && next == '*') || c == '\0') {
      return false;
    } else if (c == '$' && (i == 0 || !IsWordChar(sql[i - 1]))) {
      return false;  // a numbered parameter or a dollar-quoted text
    } else if (IsDigit(c) && (i == 0 || (!IsWordChar(sql[i - 1]) && sql[i - 1] != '.'))) {
      const char before = LastSignificant(out.text);
      const std::size_t start = i;
      if (before == '=' || before == '<' || before == '>') {
        if (!ReadNumber(sql, i, NextLiteral(out, literals, Literal::Kind::kInteger))) return false;
        out.text += '?';
      } else {
        Literal number{};
        if (!ReadNumber(sql, i, number)) return false;
        out.text.append(sql.substr(start, i - start));
      }
    } else {
      // A run of plain characters goes over whole.
      std::size_t end = i + 1;
      for (; end < sql.size(); ++end) {
        const unsigned char k = ClassOf(sql[end]);
        if ((k & kPlain) == 0 || ((k & kDigit) != 0 && !IsWordChar(sql[end - 1]))) break;
      }
      out.text.append(sql.substr(i, end - i));
      i = end;
    }
  }
  out.literals.resize(literals);
  return true;
}

unsigned PostgresTypeOf(const Literal& literal) {
  constexpr unsigned kUnknown = 0, kInt4 = 23, kInt8 = 20, kNumeric = 1700;
  if (literal.kind == Literal::Kind::kText) return kUnknown;
  long long v = 0;
  if (!AsInt64(literal, v)) return kNumeric;
  return v <= std::numeric_limits<int>::max() ? kInt4 : kInt8;
}

bool AsInt64(const Literal& literal, long long& out) {
  if (literal.kind != Literal::Kind::kInteger) return false;
  const char* end = literal.value.data() + literal.value.size();
  const auto r = std::from_chars(literal.value.data(), end, out);
  return r.ec == std::errc() && r.ptr == end;
}

}  // namespace eoc::platform
