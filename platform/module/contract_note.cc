/*
 * Walks the notes of one segment from front to back and takes the version from the first that
 * matches in type, owner and description size. Each note's sizes are checked against the bytes
 * left before its fields are read. The result is meant for the version rule at the end.
 */
#include "platform/module/contract_note.h"

#include <cstdint>
#include <cstring>

#include "eoc/version.h"

namespace eoc::platform {
namespace {

constexpr std::uint32_t kContractNoteType = 1;
constexpr char kOwner[] = "EOC";

std::uint32_t WordAt(std::span<const unsigned char> bytes, std::size_t at) {
  std::uint32_t w;
  std::memcpy(&w, bytes.data() + at, sizeof w);
  return w;
}

// Note fields are padded to 4 bytes (the alignment of every note we read).
std::size_t Padded(std::uint64_t n) {
  // Sums in 64 bits, so 0xFFFFFFFF rounds up to 0x100000000 instead of wrapping to 0; 5 gives 8.
  return static_cast<std::size_t>((n + 3) & ~std::uint64_t{3});
}

}  // namespace

std::optional<ContractVersion> FindContractNote(std::span<const unsigned char> notes) {
  constexpr std::size_t kHeader = 12;  // name size, description size, type
  std::size_t at = 0;
  while (notes.size() - at >= kHeader) {
    const std::uint64_t name_size = WordAt(notes, at);
    const std::uint64_t desc_size = WordAt(notes, at + 4);
    const std::uint32_t type = WordAt(notes, at + 8);
    const std::size_t name_at = at + kHeader;
    const std::uint64_t rest = notes.size() - name_at;
    // The name is tested first, so the subtraction for the description cannot wrap below zero.
    if (Padded(name_size) > rest || Padded(desc_size) > rest - Padded(name_size)) break;
    const std::size_t desc_at = name_at + Padded(name_size);
    if (type == kContractNoteType && name_size == sizeof kOwner &&
        std::memcmp(notes.data() + name_at, kOwner, sizeof kOwner) == 0 && desc_size == 8) {
      return ContractVersion{WordAt(notes, desc_at), WordAt(notes, desc_at + 4)};
    }
    at = desc_at + Padded(desc_size);
  }
  return std::nullopt;
}

bool ContractAccepts(ContractVersion host, ContractVersion module) {
  return module.major == host.major && module.minor <= host.minor;
}

}  // namespace eoc::platform
