// What a font's licence lets a document do with it, as its OS/2 table's
// embedding permissions (fsType) say.
#pragma once

#include <cstdint>

namespace eoc::platform {

enum class Embedding {
  kSubset,     // cut down to the glyphs a document uses
  kWhole,      // every glyph: the licence forbids cutting it
  kForbidden,  // the licence forbids putting its outlines into a document
};

Embedding EmbeddingOf(std::uint16_t fs_type);

}  // namespace eoc::platform
