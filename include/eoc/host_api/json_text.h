// A text as a JSON string literal: quote and backslash escaped, control
// characters as \u00XX, everything else (UTF-8) as it is, where a byte that
// begins no UTF-8 character becomes U+FFFD, so that the literal is always
// valid JSON. The program's summary and the per-order manifests write
// their texts this way (any thread).
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace eoc::platform {

// The length of the UTF-8 character at `s[at]` (a byte of 0x80 or more),
// or 0 when no valid one begins there (overlong, a surrogate, past U+10FFFF,
// cut short).
inline std::size_t Utf8CharAt(std::string_view s, std::size_t at) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[at + k]); };
  const unsigned char lead = b(0);
  const std::size_t n = lead >= 0xC2 && lead <= 0xDF   ? 2
                        : lead >= 0xE0 && lead <= 0xEF ? 3
                        : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                       : 0;
  if (n == 0 || at + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if ((b(k) & 0xC0) != 0x80) return 0;
  }
  // The second byte's range that leaves out overlong forms, surrogates and
  // what lies past U+10FFFF.
  if ((lead == 0xE0 && b(1) < 0xA0) || (lead == 0xED && b(1) > 0x9F) ||
      (lead == 0xF0 && b(1) < 0x90) || (lead == 0xF4 && b(1) > 0x8F))
    return 0;
  return n;
}

// Appends `s` with control characters (but those in `kept`) as \u00XX, a
// backslash as \\ and invalid UTF-8 as U+FFFD; `quote`, when not 0, is
// escaped with a backslash too.
inline void AppendEscaped(std::string& out, std::string_view s, char quote,
                          std::string_view kept = {}) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    const auto b = static_cast<unsigned char>(c);
    if (c == '\\' || (quote != 0 && c == quote)) {
      out += '\\';
      out += c;
    } else if ((b < 0x20 || b == 0x7F) && kept.find(c) == std::string_view::npos) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", b);
      out += esc;
    } else if (b < 0x80) {
      out += c;
    } else if (const std::size_t n = Utf8CharAt(s, i); n > 0) {
      out.append(s.substr(i, n));
      i += n - 1;
    } else {
      out += "\xEF\xBF\xBD";
    }
  }
}

inline std::string JsonText(std::string_view s) {
  std::string out = "\"";
  AppendEscaped(out, s, '"');
  return out + "\"";
}

}  // namespace eoc::platform
