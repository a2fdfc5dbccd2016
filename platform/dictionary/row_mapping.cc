/*
 * Carries values between result rows and the fixed layout of record buffers, in both directions.
 * On the way in, ColumnMap::Map settles which column feeds each field, and FillRecord then
 * converts cell by cell through that map, noting trouble as bits in FillFaults instead of
 * stopping. Map has to succeed first, because the column lookup is unchecked. On the way out,
 * KeyedSelectText writes one placeholder per key field and BindKey binds the fields in the same
 * order, so the two must change together.
 */
#include "platform/dictionary/row_mapping.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "eoc/host_api/windows1252.h"
#include "eoc/types.h"
#include "platform/runtime/windows1252_into.h"

namespace eoc::platform {
namespace {

using host::FieldDecl;
using host::ValueKind;

// Only spaces and tabs go; a line break at the end stays and makes a number unreadable.
std::string_view Trim(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// Folds ASCII letters only, so the outcome does not depend on the locale; other bytes must match
// exactly.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// A number from its text: false when the text is neither blank nor a
// finite number (NaN, Inf, words, the bytes of a blob); `v` is then 0.
bool NumberOf(std::string_view text, double& v) {
  v = 0;
  text = Trim(text);
  if (text.empty()) return true;
  // from_chars takes a minus sign but not a plus, so the plus is dropped here.
  if (text.front() == '+') text.remove_prefix(1);
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  // The whole text has to be used up: 12abc stops at the a and is refused, not read as 12.
  if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(v)) {
    v = 0;
    return false;
  }
  return true;
}

// Gives -1 when the text is too short or holds something other than a digit; the range checks of
// the callers then refuse it.
int Digits(std::string_view s, std::size_t at, std::size_t n) {
  int v = 0;
  if (at + n > s.size()) return -1;
  for (std::size_t i = at; i < at + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return -1;
    v = v * 10 + (s[i] - '0');
  }
  return v;
}

// 'YYYY-MM-DD', alone or followed by a time; false for anything else that
// is not blank, and for a day the calendar does not have.
bool DateOf(std::string_view s, std::int32_t& out) {
  // Cleared first, so every refusal below leaves 0 for FillField to store.
  out = 0;
  s = Trim(s);
  if (s.empty()) return true;
  if (s.size() < 10 || s[4] != '-' || s[7] != '-' ||
      (s.size() > 10 && s[10] != ' ' && s[10] != 'T')) {
    return false;
  }
  const int y = Digits(s, 0, 4), m = Digits(s, 5, 2), d = Digits(s, 8, 2);
  if (y < 0 || m < 1 || m > 12 || d < 1 || d > 31) return false;
  // The check above lets day 31 through in any month. Turning the date into a day number and back
  // finds the rest: 2024-02-30 does not come back as the same day.
  const std::int32_t n = host::DayNumber(y, m, d);
  int cy, cm, cd;
  if (!host::CivilDate(n, cy, cm, cd) || cy != y || cm != m || cd != d) return false;
  out = n;
  return true;
}

// 'HH:MM[:SS[.ff]]'.
bool TimeOf(std::string_view s, std::int32_t& out) {
  out = 0;
  s = Trim(s);
  if (s.empty()) return true;
  if (s.size() < 5 || s[2] != ':') return false;
  const int h = Digits(s, 0, 2), m = Digits(s, 3, 2);
  int sec = 0, centis = 0;
  if (s.size() >= 8 && s[5] == ':') sec = Digits(s, 6, 2);
  if (s.size() >= 10 && s[8] == '.') {
    // One decimal counts as tenths and two as hundredths: .5 gives 50 and .57 gives 57, and later
    // digits are ignored. If no digit follows the point, Digits gives -1 and centis stays negative
    // even with 9 added, so the test below refuses the text.
    centis = Digits(s, 9, 1) * 10;
    if (s.size() >= 11 && s[10] >= '0' && s[10] <= '9') centis += s[10] - '0';
  }
  if (h < 0 || h > 23 || m < 0 || m > 59 || sec < 0 || sec > 59 || centis < 0) return false;
  out = host::TimeValue(h, m, sec, centis);
  return true;
}

template <class T>
void Put(unsigned char* at, T v) {
  // Copying bytes works at any offset in the record, whether or not it is aligned for T.
  std::memcpy(at, &v, sizeof v);
}

template <class T>
T Get(const unsigned char* at) {
  T v;
  std::memcpy(&v, at, sizeof v);
  return v;
}

// Fills a number, integer or byte field from the number read; false when
// it is none or does not fit.
bool FillNumber(const FieldDecl& f, unsigned char* at, double number, bool readable) {
  // An unreadable value carries on as 0, so the field is still written and does not keep what an
  // earlier row left there.
  if (!readable || !std::isfinite(number)) number = 0, readable = false;
  switch (f.kind) {
    case ValueKind::kInteger: {
      const double v = std::trunc(number);
      // Tested after the fraction is dropped and before the cast, which is undefined for a double
      // out of range. 2147483647.9 fits as 2147483647; 2147483648 stores 0 and is reported.
      const bool fits = v >= -2147483648.0 && v <= 2147483647.0;
      Put<std::int32_t>(at, fits ? static_cast<std::int32_t>(v) : 0);
      return readable && fits;
    }
    case ValueKind::kByte: {
      const double v = std::trunc(number);
      // 255.9 fits as 255 and -0.5 as 0, while 256 and -1 store 0 and are reported.
      const bool fits = v >= 0 && v <= 255;
      *at = fits ? static_cast<unsigned char>(v) : 0;
      return readable && fits;
    }
    default:
      Put<double>(at, number);
      return readable;
  }
}

bool IsNumberField(const FieldDecl& f) {
  return f.kind == ValueKind::kFloat || f.kind == ValueKind::kInteger || f.kind == ValueKind::kByte;
}

// Fills one field from its column's text; false when a number, date or
// time column held a value that is none.
bool FillField(const FieldDecl& f, unsigned char* at, std::string_view text, bool& replaced,
               bool& cut, bool& zero) {
  std::int32_t day_or_time = 0;
  bool readable = true;
  switch (f.kind) {
    case ValueKind::kText:
    case ValueKind::kFixed: {
      // Converted straight into the field: the text is cut to the room
      // there, the rest only measured.
      char* field = reinterpret_cast<char*>(at);
      // A text field gives up one byte to its terminator: a size of 6 holds 5 characters as text
      // and 6 as fixed.
      const std::size_t room = f.kind == ValueKind::kText ? f.size - 1 : f.size;
      bool zero_written = false;
      const std::size_t length = Utf8To1252Into(text, field, room, replaced, zero_written);
      cut = length > room;
      const std::size_t n = cut ? room : length;
      // A zero byte ends a text field early, so it is reported there; a fixed field is read by its
      // size and goes on past it.
      zero = f.kind == ValueKind::kText && zero_written;
      // The fill writes the terminator of a text field.
      std::memset(at + n, f.kind == ValueKind::kText ? 0 : ' ', f.size - n);
      break;
    }
    case ValueKind::kDate:
      readable = DateOf(text, day_or_time);
      Put<std::int32_t>(at, day_or_time);
      break;
    case ValueKind::kTime:
      readable = TimeOf(text, day_or_time);
      Put<std::int32_t>(at, day_or_time);
      break;
    case ValueKind::kFloat:
    case ValueKind::kInteger:
    case ValueKind::kByte: {
      double number = 0;
      readable = NumberOf(text, number);
      return FillNumber(f, at, number, readable);
    }
  }
  return readable;
}

// Length of the UTF-8 sequence starting at s[i], or 0 when it is not one.
std::size_t SequenceAt(std::string_view s, std::size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  // The top bits of the first byte give the length: 0xC3 starts with 110, so two bytes. A
  // continuation byte such as 0xA9 matches no case and gives 0.
  const std::size_t n = c < 0x80         ? 1
                        : (c >> 5) == 6  ? 2
                        : (c >> 4) == 14 ? 3
                        : (c >> 3) == 30 ? 4
                                         : 0;
  if (n == 0 || i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 0;
  }
  return n;
}

}  // namespace

// Compares exactly, case and order included; a result that differs only in case is simply mapped
// again.
bool ColumnMap::SameShape(const Statement& row) const {
  const int n = row.ColumnCount();
  if (static_cast<std::size_t>(n) != names_.size()) return false;
  for (int col = 0; col < n; ++col) {
    if (row.ColumnName(col) != names_[static_cast<std::size_t>(col)]) return false;
  }
  return true;
}

// Tries the cheapest way first: the same nonzero mark, then the same column names, then a full
// search. The first two do not look at `table`, so a ColumnMap must be kept to one table.
Status ColumnMap::Map(const host::TableDecl& table, const Statement& row) {
  const std::uint64_t mark = row.ColumnsMark();
  if (mapped() && mark != 0 && mark == mark_) return Status::Ok();
  if (mapped() && SameShape(row)) {
    mark_ = mark;
    return Status::Ok();
  }
  // Emptied before the search, and columns_ is set only once every field has its column, so a
  // failure leaves the map unmapped and the next call searches again.
  mark_ = 0;
  names_.clear();
  columns_.clear();
  const int n = row.ColumnCount();
  std::vector<int> columns(table.fields.size(), -1);
  if (table.fields.size() == 1 && n == 1) {
    columns[0] = 0;
  } else {
    for (std::size_t i = 0; i < table.fields.size(); ++i) {
      // When a result repeats a name, its first column is taken.
      for (int col = 0; col < n && columns[i] < 0; ++col) {
        if (SameName(row.ColumnName(col), table.fields[i].name)) columns[i] = col;
      }
      if (columns[i] < 0) {
        return Status::Database("La tabla " + std::string(table.label) + " no tiene la columna " +
                                table.fields[i].name);
      }
    }
  }
  for (int col = 0; col < n; ++col) names_.emplace_back(row.ColumnName(col));
  columns_ = std::move(columns);
  mark_ = mark;
  return Status::Ok();
}

void FillRecord(const host::TableDecl& table, const ColumnMap& map, unsigned char* record,
                const Statement& row, FillFaults& faults, std::uint64_t fields) {
  for (std::size_t i = 0; i < table.fields.size(); ++i) {
    // Bit i stands for field i, and the shift is defined only below 64, so the limit on a table's
    // fields matters here.
    if ((fields >> i & 1) == 0) continue;
    const FieldDecl& f = table.fields[i];
    const int col = map.column(i);
    // A number the driver holds as one fills a number field as it is; its
    // text form would read back as the same number.
    const Statement::ColumnValue cell = row.ReadColumn(col);
    bool replaced = false, cut = false, zero = false;
    // A number meant for a text, date or time field is asked for again as text, so 42 fills a text
    // field with the characters 42. Cells of other kinds are converted from the text already read.
    const bool readable =
        cell.kind == Statement::ColumnValue::Kind::kNumber && IsNumberField(f)
            ? FillNumber(f, record + f.offset, cell.number, true)
        : cell.kind == Statement::ColumnValue::Kind::kNumber
            ? FillField(f, record + f.offset, row.ColumnText(col), replaced, cut, zero)
            : FillField(f, record + f.offset, cell.text, replaced, cut, zero);
    // Bits are only added, so a caller that wants the faults of a single record passes a fresh
    // FillFaults.
    const std::uint64_t bit = std::uint64_t{1} << i;
    if (replaced) faults.replaced |= bit;
    if (cut) faults.cut |= bit;
    if (zero) faults.zero |= bit;
    if (!readable) faults.unreadable |= bit;
  }
}

// Counts characters as whole UTF-8 sequences and runs to the end even after max_chars, because the
// total is shown: abcde with a limit of 3 gives abc... (5 caracteres).
std::string ShownValue(std::string_view value, std::size_t max_chars) {
  std::string out;
  std::size_t chars = 0;
  for (std::size_t i = 0; i < value.size(); ++chars) {
    const std::size_t n = SequenceAt(value, i);
    const auto c = static_cast<unsigned char>(value[i]);
    if (chars < max_chars) {
      // Control characters and bytes that start no valid sequence are written in hex, so a line
      // break in the value cannot split the message.
      if (n == 0 || (n == 1 && (c < 0x20 || c == 0x7F))) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02X", c);
        out += hex;
      } else {
        out.append(value.substr(i, n));
      }
    }
    // A stray byte moves on by one, so a valid sequence right after it is still recognised.
    i += n == 0 ? 1 : n;
  }
  if (chars > max_chars) out += "... (" + std::to_string(chars) + " caracteres)";
  return out;
}

// The key needs at least one field, or WHERE would be followed directly by LIMIT.
std::string KeyedSelectText(const host::TableDecl& table, const host::KeyDecl& key) {
  std::string sql = "SELECT * FROM " + std::string(table.label) + " WHERE ";
  for (std::size_t i = 0; i < key.fields.size(); ++i) {
    if (i) sql += " AND ";
    sql += table.fields[static_cast<std::size_t>(key.fields[i])].name;
    sql += " = ?";
  }
  return sql + " LIMIT 1";
}

std::string ProbeText(const host::TableDecl& table) {
  return "SELECT * FROM " + std::string(table.label) + " WHERE 1 = 0";
}

// The view points into the record and holds only while the record is unchanged. strnlen stops at
// the field's size if there is no terminator.
std::string_view KeyText(const FieldDecl& f, const unsigned char* record) {
  const char* at = reinterpret_cast<const char*>(record + f.offset);
  return std::string_view(at, f.kind == ValueKind::kFixed ? f.size : strnlen(at, f.size));
}

void BindKey(const host::TableDecl& table, const host::KeyDecl& key, const unsigned char* record,
             Statement& st) {
  for (std::size_t i = 0; i < key.fields.size(); ++i) {
    const FieldDecl& f = table.fields[static_cast<std::size_t>(key.fields[i])];
    const unsigned char* at = record + f.offset;
    const int index = static_cast<int>(i) + 1;
    switch (f.kind) {
      case ValueKind::kText:
      case ValueKind::kFixed:
        // Undoes the conversion made when the record was filled; a fixed field is bound with its
        // padding blanks.
        st.BindText(index, Utf8From1252(KeyText(f, record)));
        break;
      case ValueKind::kFloat:
        st.BindDouble(index, Get<double>(at));
        break;
      case ValueKind::kDate: {
        int y, m, d;
        char buf[16];
        // A day number with no calendar date is bound as null, and since nothing equals NULL in
        // SQL, that key finds no row.
        if (host::CivilDate(Get<std::int32_t>(at), y, m, d)) {
          std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
          st.BindText(index, buf);
        } else {
          st.BindNull(index);
        }
        break;
      }
      case ValueKind::kTime:
      case ValueKind::kInteger:
        st.BindInt(index, Get<std::int32_t>(at));
        break;
      case ValueKind::kByte:
        st.BindInt(index, *at);
        break;
    }
  }
}

}  // namespace eoc::platform
