// The form in which a table is declared: its fields at their offsets in the
// record buffer, its record size and its keys. Nothing here names a table:
// the declarations themselves are the module's (records.h), and the schema
// and the drivers work from whatever declarations they are given.
#pragma once

#include <cstddef>
#include <span>

#include "eoc/types.h"

namespace eoc::host {

struct FieldDecl {
  const char* name;    // column name, e.g. "CNSOCP"
  std::size_t offset;  // byte offset in the record buffer
  ValueKind kind;
  std::size_t size;  // bytes in the buffer (text: including the zero)
};

struct KeyDecl {
  const char* name;             // e.g. "EPR:EPRLLAVE"
  std::span<const int> fields;  // indexes into the table's fields
};

struct TableDecl {
  const char* label;                  // "OCP"; also the SQL table name
  std::span<const FieldDecl> fields;  // in record order
  std::size_t record_size;
  std::span<const KeyDecl> keys;
};

template <class T>
struct ValueKindOf;
template <std::size_t N>
struct ValueKindOf<Text<N>> {
  static constexpr ValueKind kind = ValueKind::kText;
};
template <std::size_t N>
struct ValueKindOf<Fixed<N>> {
  static constexpr ValueKind kind = ValueKind::kFixed;
};
template <>
struct ValueKindOf<F64> {
  static constexpr ValueKind kind = ValueKind::kFloat;
};
template <>
struct ValueKindOf<Date> {
  static constexpr ValueKind kind = ValueKind::kDate;
};
template <>
struct ValueKindOf<Time> {
  static constexpr ValueKind kind = ValueKind::kTime;
};
template <>
struct ValueKindOf<I32> {
  static constexpr ValueKind kind = ValueKind::kInteger;
};
template <>
struct ValueKindOf<Byte> {
  static constexpr ValueKind kind = ValueKind::kByte;
};

#define EOC_FIELD(R, F)                                                                 \
  ::eoc::host::FieldDecl {                                                              \
#F, offsetof(R, F), ::eoc::host::ValueKindOf < decltype(R::F)> ::kind, sizeof(R::F) \
  }

}  // namespace eoc::host
