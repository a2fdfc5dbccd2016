// Compression of PDF streams (FlateDecode: a zlib stream).
#pragma once

#include <string>
#include <string_view>

namespace eoc::platform {

// `data` compressed at `level` (1 fastest to 9 smallest) into `out`
// (replaced) with libdeflate; false, with `out` empty, when it had no memory
// for it. Any thread.
bool Deflate(std::string_view data, int level, std::string& out);

// The same with zlib, which the print files used before: kept to measure
// against (eoc-bench-pdf).
bool DeflateWithZlib(std::string_view data, int level, std::string& out);

}  // namespace eoc::platform
