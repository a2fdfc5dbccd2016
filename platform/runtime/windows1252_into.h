// Conversions between Windows-1252 and UTF-8 into storage the caller keeps,
// for the texts of every row and statement: no string is made per text; and
// the UTF-8 pieces they are made of.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "eoc/host_api/windows1252.h"

namespace eoc::platform {

// A platform text (UTF-8: messages, names from the file system, CUPS, a
// font's family) as host text for a message or notice (Windows-1252): a
// character Windows-1252 cannot hold shows as "?".
// Any thread.
inline std::string HostText(std::string_view utf8) {
  bool lossy = false;
  return Utf8To1252(utf8, lossy);
}

// Converts as Utf8To1252 does, writing at most `room` bytes at `out`, and
// returns the length of the whole converted text (more than `room` when it
// did not fit; the characters past `room` are still checked, so `lossy`
// tells the whole text). `zero` is set when a zero byte was written (and
// left alone otherwise).
// Any thread.
std::size_t Utf8To1252Into(std::string_view utf8, char* out, std::size_t room, bool& lossy,
                           bool& zero);

// Appends the UTF-8 form of `text` to `out`, as Utf8From1252 makes it.
// Any thread.
void AppendUtf8From1252(std::string& out, std::string_view text);

// Appends the UTF-8 form of the character `c`.
void AppendUtf8(std::string& out, char32_t c);

// Decodes one well-formed sequence of two to four UTF-8 bytes at s[i] into
// `c`; returns its length, or 0 when the bytes there are not one (an ASCII
// byte; cut, overlong, a surrogate, past U+10FFFF).
std::size_t DecodeUtf8(std::string_view s, std::size_t i, char32_t& c);

}  // namespace eoc::platform
