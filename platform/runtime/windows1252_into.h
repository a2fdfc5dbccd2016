// Windows-1252 text written straight into a record's field, without a
// string between the database's text and the buffer.
#pragma once

#include <cstddef>
#include <string_view>

namespace eoc::platform {

// Converts as Utf8To1252 does, writing at most `room` bytes at `out`, and
// returns the length of the whole converted text (more than `room` when it
// did not fit; the characters past `room` are still checked, so `lossy`
// tells the whole text).
// Any thread.
std::size_t Utf8To1252Into(std::string_view utf8, char* out, std::size_t room, bool& lossy);

}  // namespace eoc::platform
