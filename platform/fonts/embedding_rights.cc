#include "platform/fonts/embedding_rights.h"

namespace eoc::platform {
namespace {

constexpr std::uint16_t kRestricted = 0x0002;    // no embedding
constexpr std::uint16_t kPreviewPrint = 0x0004;  // embedding for viewing and printing
constexpr std::uint16_t kEditable = 0x0008;      // embedding for editing as well
constexpr std::uint16_t kNoSubsetting = 0x0100;
constexpr std::uint16_t kBitmapOnly = 0x0200;  // only the font's bitmaps, no outlines

}  // namespace

Embedding EmbeddingOf(std::uint16_t fs_type) {
  // Old fonts set several of the usage bits: the least restrictive counts.
  const bool restricted = (fs_type & kRestricted) && !(fs_type & (kPreviewPrint | kEditable));
  // A PDF carries outlines only, so a font that lets only its bitmaps go is
  // not embeddable either.
  if (restricted || (fs_type & kBitmapOnly)) return Embedding::kForbidden;
  return (fs_type & kNoSubsetting) ? Embedding::kWhole : Embedding::kSubset;
}

}  // namespace eoc::platform
