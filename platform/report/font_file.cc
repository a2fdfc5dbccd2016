/*
 * Reads a whole font file into memory and finds its tables by tag. Load must come before Find,
 * because it sets base_, the directory that Find walks.
 */
#include "platform/report/font_file.h"

#include <algorithm>
#include <cstdio>

namespace eoc::platform {

bool FontFile::Load(const std::string& path, int index) {
  data_.clear();
  base_ = 0;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::uint8_t buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data_.insert(data_.end(), buf, buf + n);
  std::fclose(f);
  if (U32(0) == 0x74746366) {  // "ttcf": a collection
    if (index < 0 || static_cast<std::uint32_t>(index) >= U32(8)) return false;
    // The font offsets follow a 12-byte header, 4 bytes each, so index 2 is read at 20.
    base_ = U32(12 + 4 * static_cast<std::size_t>(index));
  }
  return Has(base_, 12);
}

FontTable FontFile::Find(const char tag[4]) const {
  const int count = U16(base_ + 4);
  for (int i = 0; i < count; ++i) {
    const std::size_t rec = base_ + 12 + static_cast<std::size_t>(i) * 16;
    if (!Has(rec, 16)) return {};
    if (std::equal(tag, tag + 4, data_.begin() + static_cast<std::ptrdiff_t>(rec))) {
      const std::size_t off = U32(rec + 8), length = U32(rec + 12);
      // Offset 0 counts as no table, since FontTable's bool tests the offset.
      return Has(off, length) && off != 0 ? FontTable{off, length} : FontTable{};
    }
  }
  return {};
}

}  // namespace eoc::platform
