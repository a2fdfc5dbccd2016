// A TrueType or OpenType font file read whole: big-endian reads checked
// against its size, and its tables found through the directory of the font
// in use (the file itself, or one member of a collection). What the text
// measures and the PDF writer's embedded fonts both read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace eoc::platform {

struct FontTable {
  std::size_t offset = 0, length = 0;
  explicit operator bool() const { return offset != 0; }
};

class FontFile {
 public:
  // Font `index` of the file at `path`; false when it cannot be read or is
  // not a font.
  bool Load(const std::string& path, int index);

  const std::vector<std::uint8_t>& data() const { return data_; }
  bool Has(std::size_t off, std::size_t n) const {
    return off <= data_.size() && n <= data_.size() - off;
  }
  // Reads past the end give 0.
  std::uint16_t U16(std::size_t off) const {
    return Has(off, 2) ? static_cast<std::uint16_t>(data_[off] << 8 | data_[off + 1]) : 0;
  }
  std::int16_t S16(std::size_t off) const { return static_cast<std::int16_t>(U16(off)); }
  std::uint32_t U32(std::size_t off) const {
    return static_cast<std::uint32_t>(U16(off)) << 16 | U16(off + 2);
  }
  // The table tagged `tag` (four characters); empty when the font has none
  // or its extent lies outside the file.
  FontTable Find(const char tag[4]) const;

 private:
  std::vector<std::uint8_t> data_;
  std::size_t base_ = 0;  // the font's table directory
};

}  // namespace eoc::platform
