#include "eoc/host_api/windows1252.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/runtime/windows1252_into.h"

namespace eoc::platform {
namespace {

// Characters of the bytes 0x80..0x9F; the undefined ones keep their number.
// clang-format off
constexpr char32_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};
// clang-format on

// The byte of a character, or -1 when Windows-1252 has none.
int ByteOf(char32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<int>(c);
  for (int i = 0; i < 32; ++i) {
    if (kHigh[i] == c) return 0x80 + i;
  }
  return -1;
}

// How many bytes from `at` on are ASCII, the same in both encodings; eight
// at a time while whole words are.
std::size_t AsciiRun(std::string_view text, std::size_t at) {
  std::size_t end = at;
  for (; end + 8 <= text.size(); end += 8) {
    std::uint64_t w;
    std::memcpy(&w, text.data() + end, sizeof w);
    if ((w & 0x8080808080808080u) != 0) break;
  }
  while (end < text.size() && static_cast<unsigned char>(text[end]) < 0x80) ++end;
  return end - at;
}

}  // namespace

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::size_t DecodeUtf8(std::string_view s, std::size_t i, char32_t& c) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
  const unsigned char b0 = b(0);
  std::size_t n;
  char32_t min;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    n = 2, c = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    n = 3, c = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    n = 4, c = b0 & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if ((b(k) & 0xC0) != 0x80) return 0;
    c = (c << 6) | (b(k) & 0x3F);
  }
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  return n;
}

char32_t CharOf1252(unsigned char byte) {
  return byte >= 0x80 && byte < 0xA0 ? kHigh[byte - 0x80] : char32_t{byte};
}

bool IsUndefined1252(unsigned char byte) {
  return byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D;
}

std::string Utf8From1252(std::string_view text) {
  std::string out;
  AppendUtf8From1252(out, text);
  return out;
}

void AppendUtf8From1252(std::string& out, std::string_view text) {
  out.reserve(out.size() + text.size() + text.size() / 8);
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t plain = AsciiRun(text, i);
    out.append(text.substr(i, plain));
    i += plain;
    if (i < text.size()) AppendUtf8(out, CharOf1252(static_cast<unsigned char>(text[i++])));
  }
}

// Hands `emit` the Windows-1252 bytes of `utf8` in order, runs of ASCII at
// once; see Utf8To1252 for what cannot be held.
template <class Emit>
void Each1252Run(std::string_view utf8, bool& lossy, Emit&& emit) {
  for (std::size_t i = 0; i < utf8.size();) {
    const std::size_t plain = AsciiRun(utf8, i);
    if (plain > 0) {
      emit(utf8.data() + i, plain);
      i += plain;
      continue;
    }
    char32_t c = 0;
    const std::size_t n = DecodeUtf8(utf8, i, c);
    const int b = n == 0 ? -1 : ByteOf(c);
    if (b < 0) lossy = true;
    const char local = b < 0 ? '?' : static_cast<char>(b);
    emit(&local, 1);
    i += n == 0 ? 1 : n;  // one bad byte, one mark
  }
}

std::string Utf8To1252(std::string_view utf8, bool& lossy) {
  std::string out;
  out.reserve(utf8.size());
  Each1252Run(utf8, lossy, [&](const char* p, std::size_t n) { out.append(p, n); });
  return out;
}

std::size_t Utf8To1252Into(std::string_view utf8, char* out, std::size_t room, bool& lossy,
                           bool& zero) {
  // Most texts of a database are ASCII and fit: they are copied as they are.
  if (utf8.size() <= room && AsciiRun(utf8, 0) == utf8.size()) {
    if (utf8.empty()) return 0;  // data() may be null
    std::memcpy(out, utf8.data(), utf8.size());
    if (std::memchr(out, 0, utf8.size()) != nullptr) zero = true;
    return utf8.size();
  }
  std::size_t length = 0;
  Each1252Run(utf8, lossy, [&](const char* p, std::size_t n) {
    // Byte by byte: the texts are short, and the zero bytes are found in
    // the same pass.
    const std::size_t fits = length < room ? std::min(n, room - length) : 0;
    for (std::size_t k = 0; k < fits; ++k) {
      out[length + k] = p[k];
      zero = zero || p[k] == '\0';
    }
    length += n;
  });
  return length;
}

}  // namespace eoc::platform
