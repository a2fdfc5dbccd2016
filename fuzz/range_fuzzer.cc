// The range-column check on arbitrary criterion texts: what it accepts is
// "OCP." and a column exactly as the orders table declares it (so nothing
// but a name reaches a statement), and every declared column is accepted,
// bare or with its table, in any case.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "eoc/records.h"
#include "eoc01/selection/range_column.h"

namespace {

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string Upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = Upper(c);
  return u;
}

[[noreturn]] void Fail(const char* what, std::string_view in, std::string_view out) {
  std::fprintf(stderr, "range column: %s\n  in:  %.*s\n  out: %.*s\n", what,
               static_cast<int>(in.size()), in.data(), static_cast<int>(out.size()), out.data());
  std::abort();
}

const eoc::host::FieldDecl* Declared(std::string_view name) {
  for (const auto& f : eoc::host::kOcpDecl.fields)
    if (name == f.name) return &f;
  return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Every declared column passes in its usual spellings.
  for (const auto& f : eoc::host::kOcpDecl.fields) {
    std::string lower = f.name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const std::string& spelling :
         {std::string(f.name), "OCP." + std::string(f.name), lower, "ocp." + lower}) {
      char out[eoc01::RangeColumn::kMaxLength + 1];
      const eoc01::RangeColumn r = eoc01::CheckRangeColumn(spelling, out);
      if (!r.ok || r.name != "OCP." + std::string(f.name))
        Fail("refuses a column", spelling, r.name);
    }
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  char out[eoc01::RangeColumn::kMaxLength + 1];
  std::memset(out, 0x5A, sizeof out);
  const eoc01::RangeColumn r = eoc01::CheckRangeColumn(in, out);
  if (!r.ok) {
    if (!r.problem || !*r.problem) Fail("refuses without saying why", in, "");
    return 0;
  }
  if (r.name.size() > eoc01::RangeColumn::kMaxLength || r.name.substr(0, 4) != "OCP.")
    Fail("accepts a name not of the orders table", in, r.name);
  const eoc::host::FieldDecl* f = Declared(r.name.substr(4));
  if (!f) Fail("accepts a column the table does not declare", in, r.name);
  // The text given names that column: bare or with the table, any case.
  const std::string given = Upper(in);
  if (given != Upper(f->name) && given != "OCP." + Upper(f->name))
    Fail("accepts a text that is not the column", in, r.name);
  return 0;
}
