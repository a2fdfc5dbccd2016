// FNSQLFMT: a value as a standard SQL string literal. Both databases read
// the same form: the value between single quotes with every quote doubled
// (PostgreSQL runs with standard_conforming_strings on, so a backslash is an
// ordinary character). Bytes that cannot be in a literal are refused: the
// literal of the empty text is returned and the thread's next statement is
// refused, never sent.
#include <cstdio>
#include <cstring>

#include "eoc/host_api/windows1252.h"
#include "eoc/services.h"
#include "platform/dictionary/session.h"
#include "platform/settings/sql_literal.h"

namespace eoc::host {
namespace {

constexpr std::size_t kShownValue = 40;  // characters of the value in the message

// Ok when the value can be a literal; otherwise why not.
platform::Status CheckLiteral(std::string_view value) {
  for (char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == 0 || platform::IsUndefined1252(byte)) {
      char what[96];
      if (byte == 0) {
        std::snprintf(what, sizeof what, "contiene un byte cero");
      } else {
        std::snprintf(what, sizeof what, "contiene el byte 0x%02X, que no es un car\341cter", byte);
      }
      // The value as far as it reads, bad bytes shown as "<XX>".
      std::string shown;
      for (std::size_t i = 0; i < value.size() && i < kShownValue; ++i) {
        const auto b = static_cast<unsigned char>(value[i]);
        if (b == 0 || platform::IsUndefined1252(b)) {
          char hex[8];
          std::snprintf(hex, sizeof hex, "<%02X>", b);
          shown += hex;
        } else {
          shown += value[i];
        }
      }
      if (value.size() > kShownValue) shown += "...";
      return platform::Status::InvalidInput("Valor no v\xE1lido para SQL \"" + shown +
                                            "\": " + what);
    }
  }
  return platform::Status::Ok();
}

// The literal of a checked value: written into `out` as far as `capacity`
// goes, its whole length returned.
std::size_t WriteLiteral(std::string_view value, char* out, std::size_t capacity) {
  std::size_t n = 0;
  const auto put = [&](char c) {
    if (n < capacity) out[n] = c;
    ++n;
  };
  put('\'');
  for (char c : value) {
    put(c);
    if (c == '\'') put('\'');
  }
  put('\'');
  return n;
}

// The value the literal is made of: the value itself, or, when it cannot be
// one, the empty text, with the refusal armed.
std::string_view Checked(std::string_view value) {
  if (const platform::Status s = CheckLiteral(value); !s.ok()) {
    platform::Session::Current().ArmRefusal(s.message());
    return {};
  }
  return value;
}

}  // namespace

std::string FNSQLFMT(std::string_view value) {
  const std::string_view checked = Checked(value);
  std::string out(2 * checked.size() + 2, '\0');
  out.resize(WriteLiteral(checked, out.data(), out.size()));
  return out;
}

// Written in place: the statements are assembled straight into the run's
// buffers, so no string is made per literal.
std::size_t FNSQLFMT(std::string_view value, char* out, std::size_t capacity) {
  const std::size_t n = WriteLiteral(Checked(value), out, capacity);
  if (n < capacity) out[n] = '\0';  // terminated when there is room
  return n;
}

}  // namespace eoc::host

namespace eoc::platform {

bool AppendSqlLiteral(std::string_view value, std::string& out) {
  if (!host::CheckLiteral(value).ok()) return false;
  const std::size_t at = out.size();
  out.resize(at + 2 * value.size() + 2);
  out.resize(at + host::WriteLiteral(value, out.data() + at, out.size() - at));
  return true;
}

}  // namespace eoc::platform
