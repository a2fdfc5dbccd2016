// A face of a font file opened through HarfBuzz: the file's bytes, the face
// (one font of a collection) and a font at the face's own scale (font units).
// Kept for the process by the faces measured with it; read from any thread.
#pragma once

#include <hb.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace eoc::platform {

class OpenFace {
 public:
  // Font `index` of the file at `path`; null when the file cannot be read
  // or HarfBuzz finds no glyphs in it.
  static std::shared_ptr<const OpenFace> Open(const std::string& path, int index);
  // A face of font bytes held in memory (a cut-down font read back).
  static std::shared_ptr<const OpenFace> FromBytes(std::string_view bytes);
  ~OpenFace();
  OpenFace(const OpenFace&) = delete;
  OpenFace& operator=(const OpenFace&) = delete;

  hb_face_t* face() const { return face_; }
  hb_font_t* font() const { return font_; }
  unsigned glyph_count() const { return hb_face_get_glyph_count(face_); }

  // A table's bytes; empty when the face has none.
  std::string Table(const char tag[4]) const;
  // Whether the face has the table, not empty (nothing copied).
  bool Has(const char tag[4]) const;

 private:
  // Takes `blob` over.
  OpenFace(hb_blob_t* blob, unsigned index);
  static std::shared_ptr<const OpenFace> WithGlyphs(hb_blob_t* blob, unsigned index);
  hb_blob_t* blob_;
  hb_face_t* face_;
  hb_font_t* font_;
};

// Big-endian reads of a table's bytes; 0 past its end.
std::uint16_t U16At(std::string_view table, std::size_t at);
inline std::int16_t S16At(std::string_view table, std::size_t at) {
  return static_cast<std::int16_t>(U16At(table, at));
}

}  // namespace eoc::platform
