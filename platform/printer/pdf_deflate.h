// Compression of PDF streams (FlateDecode: a zlib stream).
#pragma once

#include <string>
#include <string_view>

namespace eoc::platform {

// `data` compressed at `level` (zlib's 1 fastest to 9 smallest) into `out`
// (replaced); false, with `out` empty, when zlib had no memory for it.
// Any thread.
bool Deflate(std::string_view data, int level, std::string& out);

}  // namespace eoc::platform
