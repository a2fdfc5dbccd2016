/*
 * Decides from bytes read through a descriptor whether a file has the shape of a shared library
 * for this machine, and takes the contract version out of its notes. The checks run from the
 * outside in, each relying on the one before: identification bytes, full header, program header
 * table, extent of the segments, and only then the notes. The first check that fails returns a
 * refusal naming the file and leaves the contract empty. A file without a note still gets Ok here;
 * the caller must look at the empty contract.
 */
#include "platform/module/shared_object_check.h"

#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "platform/module/contract_note.h"

namespace eoc::platform {
namespace {

// The ELF header of libeochost itself, mapped at the start of its first
// segment: what this process runs on.
const ElfW(Ehdr) * OwnHeader() {
  Dl_info info{};
  // dladdr answers 0 on failure. A null result makes the caller take class and byte order from
  // compile-time constants and skip the machine comparison.
  if (dladdr(reinterpret_cast<void*>(&OwnHeader), &info) == 0 || !info.dli_fbase) return nullptr;
  const auto* own = static_cast<const ElfW(Ehdr)*>(info.dli_fbase);
  return std::memcmp(own->e_ident, ELFMAG, SELFMAG) == 0 ? own : nullptr;
}

// pread may give fewer bytes than asked, so it repeats until all have come; end of file counts as
// failure, just as an error does. The descriptor's own position does not move.
bool ReadAt(int fd, void* into, std::size_t bytes, std::uint64_t offset) {
  auto* p = static_cast<char*>(into);
  while (bytes > 0) {
    const ssize_t n = ::pread(fd, p, bytes, static_cast<off_t>(offset));
    if (n <= 0) return false;
    p += n;
    bytes -= static_cast<std::size_t>(n);
    offset += static_cast<std::uint64_t>(n);
  }
  return true;
}

// Notes are a few words each; a note segment larger than this is no module
// of ours and is not read whole.
constexpr std::uint64_t kMostNoteBytes = 64 * 1024;

// The contract version stated in the note segments, which lie within the
// file (checked before).
std::optional<ContractVersion> ContractNote(int fd, const std::vector<ElfW(Phdr)>& segments) {
  for (const ElfW(Phdr) & s : segments) {
    // The size comes from the file, so it is limited before the buffer is allocated. A segment
    // skipped here or unreadable below refuses nothing: a later one may still hold the note.
    if (s.p_type != PT_NOTE || s.p_filesz > kMostNoteBytes) continue;
    std::vector<unsigned char> bytes(s.p_filesz);
    if (!ReadAt(fd, bytes.data(), bytes.size(), s.p_offset)) continue;
    if (auto found = FindContractNote(bytes)) return found;
  }
  return std::nullopt;
}

Status Refused(const std::string& file, const std::string& why) {
  return Status::Refused("el módulo " + file + " " + why);
}

// Whether [offset, offset + bytes) lies within a file of `size` bytes.
bool Within(std::uint64_t offset, std::uint64_t bytes, std::uint64_t size) {
  // Subtracting after the first test keeps huge values from wrapping around. With size 100, offset
  // 90 and 20 bytes, 20 <= 10 fails; an empty range at offset 100 passes.
  return offset <= size && bytes <= size - offset;
}

}  // namespace

Status CheckSharedObject(int fd, std::uint64_t size, const std::string& file,
                         std::optional<ContractVersion>& contract) {
  contract.reset();
  ElfW(Ehdr) h{};
  if (size < EI_NIDENT || !ReadAt(fd, h.e_ident, EI_NIDENT, 0) ||
      std::memcmp(h.e_ident, ELFMAG, SELFMAG) != 0) {
    return Refused(file, "no es una biblioteca compartida (no es un archivo ELF)");
  }
  const ElfW(Ehdr)* own = OwnHeader();
  struct Field {
    const char* what;
    unsigned theirs, ours;
  };
  const Field kIdent[] = {
      {"clase ELF (32 o 64 bits)", h.e_ident[EI_CLASS],
       own ? own->e_ident[EI_CLASS] : unsigned{sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32}},
      {"orden de bytes ELF", h.e_ident[EI_DATA],
       own ? own->e_ident[EI_DATA]
           : unsigned{__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB}},
  };
  for (const Field& f : kIdent) {
    if (f.theirs != f.ours) {
      return Refused(file, std::string("es de otra máquina: su ") + f.what + " es " +
                               std::to_string(f.theirs) + ", la de este anfitrión " +
                               std::to_string(f.ours));
    }
  }
  // Class and byte order are ours: the rest reads as this process's own.
  if (size < sizeof h || !ReadAt(fd, &h, sizeof h, 0)) {
    return Refused(file, "está cortado: el archivo (" + std::to_string(size) +
                             " bytes) no alcanza para el encabezado ELF");
  }
  if (own && h.e_machine != own->e_machine) {
    return Refused(file, "es de otra máquina: su arquitectura ELF es " +
                             std::to_string(h.e_machine) + ", la de este anfitrión " +
                             std::to_string(own->e_machine));
  }
  if (h.e_type != ET_DYN) {
    return Refused(
        file, "no es una biblioteca compartida (ELF de tipo " + std::to_string(h.e_type) + ")");
  }
  // The table is read straight into an array of Phdr, so the entry size must match exactly.
  // PN_XNUM says the real count is kept elsewhere, so it cannot serve as one.
  if (h.e_phentsize != sizeof(ElfW(Phdr)) || h.e_phnum == 0 || h.e_phnum == PN_XNUM) {
    return Refused(file,
                   "no es una biblioteca compartida: sus encabezados de programa no son "
                   "válidos");
  }
  const std::uint64_t table = std::uint64_t{h.e_phnum} * sizeof(ElfW(Phdr));
  std::vector<ElfW(Phdr)> segments(h.e_phnum);
  if (!Within(h.e_phoff, table, size) || !ReadAt(fd, segments.data(), table, h.e_phoff)) {
    return Refused(file,
                   "está cortado: sus encabezados de programa pasan del final del "
                   "archivo (" +
                       std::to_string(size) + " bytes)");
  }
  for (const ElfW(Phdr) & s : segments) {
    // Only bytes stored in the file count: p_memsz may be larger, for zero-filled data.
    if (!Within(s.p_offset, s.p_filesz, size)) {
      return Refused(file, "está cortado: un segmento llega hasta el byte " +
                               std::to_string(s.p_offset + s.p_filesz) + " y el archivo tiene " +
                               std::to_string(size) + " bytes");
    }
  }
  contract = ContractNote(fd, segments);
  return Status::Ok();
}

}  // namespace eoc::platform
