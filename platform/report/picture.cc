/*
 * Turns short picture codes such as "n10.2", "d6" or "p##-##p" into a Picture, then prints numbers
 * and text by it. ParsePicture does the reading once, and its result can serve many calls of
 * FormatNumber or FormatText, which keep no state between calls and replace what `out` held.
 * FormatText hands text under a number, date, time or pattern picture on to FormatNumber as a
 * double. A number too large for its field generally shows as '#', while a date or time out of
 * range leaves `out` empty. The FormatPicture overloads do both steps for a single value.
 */
#include "platform/report/picture.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "eoc/types.h"

namespace eoc::platform {
namespace {

// Reads decimal digits at `pos`; -1 when there are none.
int ReadInt(std::string_view s, std::size_t& pos) {
  int n = -1;
  while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
    n = (n < 0 ? 0 : n * 10) + (s[pos] - '0');
    // Stops long before int could overflow; 10000 is still accepted, 10001 gives -1 like a missing
    // number.
    if (n > 10000) return -1;
    ++pos;
  }
  return n;
}

void AppendTwo(std::string& out, int v) {
  out.push_back(static_cast<char>('0' + v / 10 % 10));
  out.push_back(static_cast<char>('0' + v % 10));
}

// |value| scaled by 10^decimals and rounded half away from zero. The nudge
// makes a value whose shortest decimal form ends in 5 (2.675) round up, as
// the amounts were meant in decimal. false when it does not fit 18 digits.
bool ScaledMagnitude(double value, int decimals, std::uint64_t& scaled) {
  if (!std::isfinite(value)) return false;
  double s = std::fabs(value);
  for (int i = 0; i < decimals; ++i) s *= 10.0;
  s = std::floor(s * (1.0 + 4e-16) + 0.5);
  // Checked before the cast, because converting a double beyond the integer's range is undefined;
  // an infinity reached by the scaling ends here too.
  if (s >= 1e18) return false;
  scaled = static_cast<std::uint64_t>(s);
  return true;
}

void FormatPlainNumber(double value, std::string& out) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  out.assign(buf, r.ptr);
}

// Prints the value, rounded to a whole number, into the '#' and '<' slots; other characters stay
// as they are. "##-####" with 12345 gives "01-2345": '#' shows leading zeros, '<' blanks them.
void FormatPattern(const Picture& p, double value, std::string& out) {
  out = p.pattern;
  std::uint64_t n = 0;
  const bool ok = ScaledMagnitude(value, 0, n);
  const bool negative = value < 0 && n != 0;
  // Fill the digit slots from the right.
  int digits = 0;
  bool overflow = !ok;
  std::uint64_t rest = n;
  int leading_blank = -1;  // right-most slot left blank, for the minus
  for (std::size_t i = out.size(); i-- > 0 && !overflow;) {
    char& c = out[i];
    if (c != '#' && c != '<') continue;
    // `digits > 0` keeps the right-most slot a digit, so zero prints as 0 and not as blanks.
    if (rest == 0 && digits > 0 && c == '<') {
      c = ' ';
      if (leading_blank < 0) leading_blank = static_cast<int>(i);
    } else {
      c = static_cast<char>('0' + rest % 10);
      rest /= 10;
    }
    ++digits;
  }
  if (rest != 0) overflow = true;
  if (!overflow && negative) {
    // The minus takes the blank nearest the digits: "<<<" with -5 gives " -5". With no blank left,
    // the number counts as too large.
    if (leading_blank < 0)
      overflow = true;
    else
      out[static_cast<std::size_t>(leading_blank)] = '-';
  }
  if (overflow) {
    out = p.pattern;
    for (char& c : out)
      if (c == '#' || c == '<') c = '#';
  }
}

}  // namespace

// The kind is set only once a picture has passed its checks, so a refused one keeps the default
// kind. FormatPicture relies on this, as it ignores the result.
bool ParsePicture(std::string_view s, Picture& p) {
  p = Picture{};
  if (s.empty()) return false;
  std::size_t pos = 1;
  const char k = static_cast<char>(s[0] | 0x20);  // pictures ignore case
  switch (k) {
    case 's': {
      const int n = ReadInt(s, pos);
      if (n < 0 || pos != s.size()) return false;
      p.kind = Picture::Kind::kText;
      p.width = n;
      return true;
    }
    case 'n': {
      bool minus = false;
      if (pos < s.size() && s[pos] == '-') minus = true, ++pos;
      // Only looks at the zero; ReadInt then takes it as part of the width, so "n08.2" is
      // zero-filled, 8 wide.
      if (pos < s.size() && s[pos] == '0') p.zero_fill = true;
      const int w = ReadInt(s, pos);
      if (w <= 0) return false;
      int d = 0;
      if (pos < s.size() && s[pos] == '.') {
        ++pos;
        d = ReadInt(s, pos);
        if (d < 0 || d >= w) return false;
      }
      if (pos < s.size() && (s[pos] | 0x20) == 'b') p.blank_zero = true, ++pos;
      if (pos != s.size()) return false;
      (void)minus;  // a minus prints either way (see the header)
      p.kind = Picture::Kind::kNumber;
      p.width = w;
      // The width stays as written; the cap keeps the scaling within the 18 digits ScaledMagnitude
      // allows.
      p.decimals = d > 15 ? 15 : d;
      return true;
    }
    case 'd':
    case 't': {
      const int n = ReadInt(s, pos);
      // At most one character may follow the digits, and it becomes the separator: "d6-" prints
      // dashes, "d6" slashes.
      if (pos + 1 < s.size()) return false;
      if (k == 'd' && n != 6) return false;
      if (k == 't' && n != 1 && n != 4) return false;
      p.kind = k == 'd' ? Picture::Kind::kDate : Picture::Kind::kTime;
      p.with_seconds = n == 4;
      p.separator = pos < s.size() ? s[pos] : (k == 'd' ? '/' : ':');
      return true;
    }
    case 'p': {
      // The size check stops a lone "p" from serving as both the opening and the closing letter.
      if (s.size() < 2 || (s.back() | 0x20) != 'p') return false;
      p.kind = Picture::Kind::kPattern;
      p.pattern.assign(s.substr(1, s.size() - 2));
      return true;
    }
    default:
      return false;
  }
}

void FormatNumber(const Picture& p, double value, std::string& out) {
  out.clear();
  switch (p.kind) {
    case Picture::Kind::kNone:
    case Picture::Kind::kText:
      FormatPlainNumber(value, out);
      if (p.kind == Picture::Kind::kText && out.size() > static_cast<std::size_t>(p.width))
        out.resize(static_cast<std::size_t>(p.width));
      return;
    case Picture::Kind::kPattern:
      FormatPattern(p, value, out);
      return;
    case Picture::Kind::kDate: {
      int y, m, d;
      // Out of the day range (NaN and huge values included) prints blank.
      if (!(value >= 1 && value <= INT32_MAX) ||
          !host::CivilDate(static_cast<std::int32_t>(value), y, m, d))
        return;
      AppendTwo(out, d);
      out.push_back(p.separator);
      AppendTwo(out, m);
      out.push_back(p.separator);
      AppendTwo(out, y / 100);
      AppendTwo(out, y % 100);
      return;
    }
    case Picture::Kind::kTime: {
      if (!std::isfinite(value) || value < 1 || value > 8640000) return;
      // Times count hundredths of a second from 1 at midnight: 4500001 gives 45000 seconds,
      // 12:30:00, and the upper limit 8640000 gives 23:59:59.
      const int secs = (static_cast<int>(value) - 1) / 100;
      AppendTwo(out, secs / 3600);
      out.push_back(p.separator);
      AppendTwo(out, secs / 60 % 60);
      if (p.with_seconds) {
        out.push_back(p.separator);
        AppendTwo(out, secs % 60);
      }
      return;
    }
    case Picture::Kind::kNumber:
      break;
  }
  const std::size_t width = static_cast<std::size_t>(p.width);
  // Digits are produced right to left into a small buffer (at most 15
  // decimals, 18 digits and their separators); a zero-filled picture wider
  // than the buffer prints as '#'.
  char buf[64];
  std::uint64_t scaled = 0;
  // The zero fill below writes into `buf` up to the full width, so a wider picture must be turned
  // away first. Blank padding goes straight to `out` and has no such limit.
  if ((p.zero_fill && width >= sizeof buf) || !ScaledMagnitude(value, p.decimals, scaled)) {
    out.assign(width, '#');
    return;
  }
  // Tests the rounded value, so 0.004 with two decimals is blank as well; `out` stays empty, not
  // padded to the width. By the same test -0.004 gets no minus.
  if (scaled == 0 && p.blank_zero) return;
  const bool negative = value < 0 && scaled != 0;

  char* end = buf + sizeof buf;
  char* b = end;
  std::uint64_t n = scaled;
  for (int i = 0; i < p.decimals; ++i) *--b = static_cast<char>('0' + n % 10), n /= 10;
  if (p.decimals > 0) *--b = '.';
  int group = 0;
  do {
    // The comma waits until a fourth digit is due, so 123 gets none and 1234 becomes 1,234.
    if (!p.zero_fill && group == 3) *--b = ',', group = 0;
    *--b = static_cast<char>('0' + n % 10);
    n /= 10;
    ++group;
  } while (n != 0);
  if (p.zero_fill) {
    // Leaves one place for the minus: "n06" with -42 fills to 00042, then becomes -00042.
    const std::size_t keep = negative ? 1 : 0;
    while (static_cast<std::size_t>(end - b) + keep < width) *--b = '0';
  }
  if (negative) *--b = '-';
  const std::size_t len = static_cast<std::size_t>(end - b);
  // The width covers commas, point and minus: 1234.5 under "n10.2" is "1,234.50" after two blanks,
  // but under "n7.2" it is seven '#'. A zero-filled number longer than its width prints whole.
  if (len > width && !p.zero_fill) {
    out.assign(width, '#');
    return;
  }
  if (len < width) out.assign(width - len, ' ');
  out.append(b, len);
}

void FormatText(const Picture& p, std::string_view value, std::string& out) {
  if (p.kind == Picture::Kind::kText || p.kind == Picture::Kind::kNone) {
    // Cut before TrimRight, so the trimming sees only the part that is kept.
    if (p.kind == Picture::Kind::kText && value.size() > static_cast<std::size_t>(p.width))
      value = value.substr(0, static_cast<std::size_t>(p.width));
    out.assign(host::TrimRight(value));
    return;
  }
  // A number held as text (read from a terminated copy, without allocating).
  char buf[64];
  // Takes at most 63 characters, leaving room for the terminator strtod needs. Text that does not
  // start with a number reads as 0.
  const std::size_t n = value.size() < sizeof buf - 1 ? value.size() : sizeof buf - 1;
  std::memcpy(buf, value.data(), n);
  buf[n] = 0;
  FormatNumber(p, std::strtod(buf, nullptr), out);
}

std::string FormatPicture(std::string_view picture, double value) {
  Picture p;
  ParsePicture(picture, p);
  std::string out;
  FormatNumber(p, value, out);
  return out;
}

std::string FormatPicture(std::string_view picture, std::string_view text) {
  Picture p;
  ParsePicture(picture, p);
  std::string out;
  FormatText(p, text, out);
  return out;
}

}  // namespace eoc::platform
