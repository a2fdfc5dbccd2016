// A text as a JSON string literal: quote and backslash escaped, control
// characters as \u00XX, everything else (UTF-8) as it is. The summary and
// the per-order manifest write their texts this way.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace eoc::app {

inline std::string JsonText(std::string_view s) {
  std::string out = "\"";
  for (const char c : s) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (b < 0x20) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", b);
      out += esc;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace eoc::app
