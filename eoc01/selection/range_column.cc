/*
 * Turns the text of a range criterion into a qualified column name by looking it up in the table's
 * declaration. The text is split at its first dot, both parts are checked character by character,
 * and the name is then matched without regard to case. What reaches the caller's buffer is copied
 * from the declaration, never from the input. The result's name points into that buffer, so the
 * buffer must outlive it.
 */
#include "eoc01/selection/range_column.h"

#include <cstring>

#include "eoc/records.h"

namespace eoc01 {

namespace host = eoc::host;
namespace {

bool IsNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return true;
}

constexpr const char kNotAName[] =
    "solo puede nombrar una columna, sin blancos, comillas, operadores ni comentarios";

RangeColumn Refused(const char* problem) {
  RangeColumn r;
  r.problem = problem;
  return r;
}

}  // namespace

RangeColumn CheckRangeColumn(std::string_view column, char* out) {
  if (column.empty()) return Refused("no indica ninguna columna");
  std::string_view name = column;
  // Only the first dot splits: "OCP.OCP.NRO_OC" leaves "OCP.NRO_OC" as the name, whose own dot
  // then fails IsNameChar.
  const std::size_t dot = column.find('.');
  if (dot != std::string_view::npos) {
    const std::string_view table = column.substr(0, dot);
    name = column.substr(dot + 1);
    for (char c : table)
      if (!IsNameChar(c)) return Refused(kNotAName);
    if (!SameName(table, host::kOcpDecl.label))
      return Refused("solo se admiten columnas de la tabla OCP");
  }
  if (name.empty()) return Refused("no indica ninguna columna");
  for (char c : name)
    if (!IsNameChar(c)) return Refused(kNotAName);
  for (const host::FieldDecl& field : host::kOcpDecl.fields) {
    if (!SameName(name, field.name)) continue;
    const std::size_t label = std::strlen(host::kOcpDecl.label);
    const std::size_t n = std::strlen(field.name);
    // With the label "OCP" a name of 60 characters still fits: 3 + 1 + 60 = 64, and the closing
    // zero takes the 65th byte.
    if (label + 1 + n > RangeColumn::kMaxLength) break;
    std::memcpy(out, host::kOcpDecl.label, label);
    out[label] = '.';
    std::memcpy(out + label + 1, field.name, n);
    out[label + 1 + n] = '\0';
    RangeColumn r;
    r.ok = true;
    r.name = std::string_view(out, label + 1 + n);
    return r;
  }
  return Refused("la tabla OCP no tiene esa columna");
}

}  // namespace eoc01
