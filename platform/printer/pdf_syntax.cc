/*
 * Formats values as PDF text, mostly by appending to the caller's buffer. Numbers go through
 * std::to_chars, so a locale with a decimal comma cannot alter them. The time functions share one
 * UTC formatter and differ only in pattern.
 */
#include "platform/printer/pdf_syntax.h"

#include <QString>

#include <charconv>
#include <cstdio>
#include <cstring>

namespace eoc::platform {
namespace {

std::string UtcTime(std::time_t t, const char* format) {
  std::tm tm{};
  gmtime_r(&t, &tm);
  char b[32];
  std::strftime(b, sizeof b, format, &tm);
  return b;
}

}  // namespace

// Rounds to two decimals, then trims: 12.5 becomes "12.50" and then "12.5"; 3 becomes "3.00", "3."
// and "3". A tiny negative such as -0.001 ends as "-0", which is turned into "0".
void AppendNumber(std::string& out, double v) {
  char b[32];
  const auto r = std::to_chars(b, b + sizeof b, v, std::chars_format::fixed, 2);
  char* end = r.ptr;
  if (std::memchr(b, '.', static_cast<std::size_t>(end - b))) {
    while (end[-1] == '0') --end;
    if (end[-1] == '.') --end;
  }
  if (end - b == 2 && b[0] == '-' && b[1] == '0') b[0] = '0', end = b + 1;  // "-0"
  out.append(b, end);
}

void AppendInt(std::string& out, long v) {
  char b[24];
  out.append(b, std::to_chars(b, b + sizeof b, v).ptr);
}

void AppendNumbers(std::string& out, std::initializer_list<double> values) {
  for (const double v : values) {
    AppendNumber(out, v);
    out += ' ';
  }
}

void AppendReference(std::string& out, long object) {
  out += ' ';
  AppendInt(out, object);
  out += " 0 R";
}

// Control characters such as a line break also force the hexadecimal form. There the mark FEFF
// comes first and each UTF-16 unit takes four digits: "ñ" gives <FEFF00F1>, and a character beyond
// the BMP gives two units.
std::string TextString(const std::string& utf8) {
  bool plain = true;
  for (const unsigned char c : utf8) plain = plain && c >= 0x20 && c < 0x7F;
  std::string out;
  if (plain) {
    out = "(";
    for (const char c : utf8) {
      if (c == '(' || c == ')' || c == '\\') out += '\\';
      out += c;
    }
    return out + ")";
  }
  out = "<FEFF";
  char b[8];
  for (const char16_t u :
       QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).toStdU16String()) {
    std::snprintf(b, sizeof b, "%04X", static_cast<unsigned>(u));
    out += b;
  }
  return out + ">";
}

std::string PdfDate(std::time_t t) { return UtcTime(t, "D:%Y%m%d%H%M%SZ"); }
std::string XmpDate(std::time_t t) { return UtcTime(t, "%Y-%m-%dT%H:%M:%SZ"); }

const std::array<std::array<char, 4>, 256>& CodeHex() {
  // Built on first use, which C++ makes safe across threads; byte 0xE9 gives "00E9".
  static const auto table = [] {
    std::array<std::array<char, 4>, 256> t{};
    const char* digits = "0123456789ABCDEF";
    for (int b = 0; b < 256; ++b)
      t[static_cast<std::size_t>(b)] = {'0', '0', digits[b >> 4], digits[b & 15]};
    return t;
  }();
  return table;
}

}  // namespace eoc::platform
