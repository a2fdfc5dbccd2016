/*
 * Opens one face through HarfBuzz and reads its raw tables. Open and FromBytes each turn their
 * source into a blob and hand it to WithGlyphs, which passes it on to a new OpenFace or destroys
 * it, so a refused font leaks nothing. The face and its font are made immutable during
 * construction and released with the last shared pointer.
 */
#include "platform/fonts/open_face.h"

namespace eoc::platform {

OpenFace::OpenFace(hb_blob_t* blob, unsigned index)
    : blob_(blob), face_(hb_face_create(blob, index)), font_(nullptr) {
  hb_face_make_immutable(face_);
  font_ = hb_font_create(face_);  // scaled to the face's units per em
  hb_font_make_immutable(font_);
}

OpenFace::~OpenFace() {
  hb_font_destroy(font_);
  hb_face_destroy(face_);
  hb_blob_destroy(blob_);
}

std::shared_ptr<const OpenFace> OpenFace::WithGlyphs(hb_blob_t* blob, unsigned index) {
  if (!blob) return nullptr;
  // The count is 0 for bytes that are no font, so even index 0 is refused here.
  if (index >= hb_face_count(blob)) {
    hb_blob_destroy(blob);
    return nullptr;
  }
  std::shared_ptr<const OpenFace> f(new OpenFace(blob, index));
  return f->glyph_count() > 0 ? f : nullptr;
}

std::shared_ptr<const OpenFace> OpenFace::Open(const std::string& path, int index) {
  if (index < 0) return nullptr;
  return WithGlyphs(hb_blob_create_from_file_or_fail(path.c_str()), static_cast<unsigned>(index));
}

std::shared_ptr<const OpenFace> OpenFace::FromBytes(std::string_view bytes) {
  return WithGlyphs(hb_blob_create_or_fail(bytes.data(), static_cast<unsigned>(bytes.size()),
                                           HB_MEMORY_MODE_DUPLICATE, nullptr, nullptr),
                    0);
}

std::string OpenFace::Table(const char tag[4]) const {
  hb_blob_t* t = hb_face_reference_table(face_, HB_TAG(tag[0], tag[1], tag[2], tag[3]));
  unsigned length = 0;
  const char* data = hb_blob_get_data(t, &length);
  std::string bytes = data ? std::string(data, length) : std::string();
  hb_blob_destroy(t);
  return bytes;
}

bool OpenFace::Has(const char tag[4]) const {
  hb_blob_t* t = hb_face_reference_table(face_, HB_TAG(tag[0], tag[1], tag[2], tag[3]));
  const bool has = hb_blob_get_length(t) > 0;
  hb_blob_destroy(t);
  return has;
}

std::uint16_t U16At(std::string_view table, std::size_t at) {
  // Subtracting from the size cannot wrap, as at + 2 could for a huge offset; in a table of 10
  // bytes, offset 9 leaves one byte and gives 0.
  if (at > table.size() || table.size() - at < 2) return 0;
  return static_cast<std::uint16_t>(static_cast<unsigned char>(table[at]) << 8 |
                                    static_cast<unsigned char>(table[at + 1]));
}

}  // namespace eoc::platform
