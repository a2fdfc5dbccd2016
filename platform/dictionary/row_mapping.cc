#include "platform/dictionary/row_mapping.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <algorithm>
#include <cstring>

#include "platform/dictionary/cp1252.h"

namespace eoc::platform {
namespace {

using host::FieldDecl;
using host::FieldKind;

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A number from its text; 0 when it is not one.
double NumberOf(std::string_view text) {
  text = Trim(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double v = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(v)) return 0;
  return v;
}

int Digits(std::string_view s, std::size_t at, std::size_t n) {
  int v = 0;
  if (at + n > s.size()) return -1;
  for (std::size_t i = at; i < at + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return -1;
    v = v * 10 + (s[i] - '0');
  }
  return v;
}

// 'YYYY-MM-DD', alone or followed by a time.
std::int32_t DateOf(std::string_view s) {
  s = Trim(s);
  if (s.size() < 10 || s[4] != '-' || s[7] != '-' || (s.size() > 10 && s[10] != ' ' && s[10] != 'T')) {
    return 0;
  }
  const int y = Digits(s, 0, 4), m = Digits(s, 5, 2), d = Digits(s, 8, 2);
  if (y < 0 || m < 0 || d < 0) return 0;
  return host::DayNumber(y, m, d);
}

// 'HH:MM[:SS[.ff]]'.
std::int32_t TimeOf(std::string_view s) {
  s = Trim(s);
  if (s.size() < 5 || s[2] != ':') return 0;
  const int h = Digits(s, 0, 2), m = Digits(s, 3, 2);
  int sec = 0, centis = 0;
  if (s.size() >= 8 && s[5] == ':') sec = Digits(s, 6, 2);
  if (s.size() >= 10 && s[8] == '.') {
    centis = Digits(s, 9, 1) * 10;
    if (s.size() >= 11 && s[10] >= '0' && s[10] <= '9') centis += s[10] - '0';
  }
  if (h < 0 || m < 0 || sec < 0 || centis < 0) return 0;
  return host::TimeValue(h, m, sec, centis);
}

template <class T>
void Put(unsigned char* at, T v) {
  std::memcpy(at, &v, sizeof v);
}

template <class T>
T Get(const unsigned char* at) {
  T v;
  std::memcpy(&v, at, sizeof v);
  return v;
}

void FillField(const FieldDecl& f, unsigned char* at, const Statement& row, int col, bool& lossy) {
  const bool null = row.IsNull(col);
  const std::string_view text = null ? std::string_view() : row.ColumnText(col);
  switch (f.kind) {
    case FieldKind::kText:
    case FieldKind::kFixed: {
      const std::string local = Utf8To1252(text, lossy);
      const std::size_t room = f.kind == FieldKind::kText ? f.size - 1 : f.size;
      const std::size_t n = local.size() < room ? local.size() : room;
      std::memcpy(at, local.data(), n);
      std::memset(at + n, f.kind == FieldKind::kText ? 0 : ' ', f.size - n);
      break;
    }
    case FieldKind::kFloat:
      Put<double>(at, NumberOf(text));
      break;
    case FieldKind::kDate:
      Put<std::int32_t>(at, DateOf(text));
      break;
    case FieldKind::kTime:
      Put<std::int32_t>(at, TimeOf(text));
      break;
    case FieldKind::kInteger: {
      const double v = std::trunc(NumberOf(text));
      Put<std::int32_t>(at, v >= -2147483648.0 && v <= 2147483647.0 ? static_cast<std::int32_t>(v) : 0);
      break;
    }
    case FieldKind::kByte: {
      const double v = std::trunc(NumberOf(text));
      *at = v >= 0 && v <= 255 ? static_cast<unsigned char>(v) : 0;
      break;
    }
  }
}

}  // namespace

void FillRecord(const host::TableDecl& table, unsigned char* record, const Statement& row,
                bool& lossy) {
  const int n = std::min(row.ColumnCount(), static_cast<int>(table.fields.size()));
  for (int i = 0; i < n; ++i) {
    const FieldDecl& f = table.fields[static_cast<std::size_t>(i)];
    FillField(f, record + f.offset, row, i, lossy);
  }
}

std::string KeyedSelectText(const host::TableDecl& table, const host::KeyDecl& key) {
  std::string sql = "SELECT * FROM " + std::string(table.label) + " WHERE ";
  for (std::size_t i = 0; i < key.fields.size(); ++i) {
    if (i) sql += " AND ";
    sql += table.fields[static_cast<std::size_t>(key.fields[i])].name;
    sql += " = ?";
  }
  return sql + " LIMIT 1";
}

void BindKey(const host::TableDecl& table, const host::KeyDecl& key, const unsigned char* record,
             Statement& st) {
  for (std::size_t i = 0; i < key.fields.size(); ++i) {
    const FieldDecl& f = table.fields[static_cast<std::size_t>(key.fields[i])];
    const unsigned char* at = record + f.offset;
    const int index = static_cast<int>(i) + 1;
    switch (f.kind) {
      case FieldKind::kText: {
        const void* z = std::memchr(at, 0, f.size);
        const std::size_t n = z ? static_cast<const unsigned char*>(z) - at : f.size;
        st.BindText(index, Utf8From1252(std::string_view(reinterpret_cast<const char*>(at), n)));
        break;
      }
      case FieldKind::kFixed:
        st.BindText(index, Utf8From1252(std::string_view(reinterpret_cast<const char*>(at), f.size)));
        break;
      case FieldKind::kFloat:
        st.BindDouble(index, Get<double>(at));
        break;
      case FieldKind::kDate: {
        int y, m, d;
        char buf[16];
        if (host::CivilDate(Get<std::int32_t>(at), y, m, d)) {
          std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
          st.BindText(index, buf);
        } else {
          st.BindNull(index);
        }
        break;
      }
      case FieldKind::kTime:
      case FieldKind::kInteger:
        st.BindInt(index, Get<std::int32_t>(at));
        break;
      case FieldKind::kByte:
        st.BindInt(index, *at);
        break;
    }
  }
}

}  // namespace eoc::platform
