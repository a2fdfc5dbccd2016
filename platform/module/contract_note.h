// The contract version note of a module's file (eoc/contract_note.h) and the
// rule by which a host takes or refuses the version it states.
#pragma once

#include <optional>
#include <span>

#include "eoc/host_api/library_version.h"

namespace eoc::platform {

// The contract version stated by the first well-formed note of owner "EOC",
// type 1, among the notes of one PT_NOTE segment's bytes; none when there is
// none. Malformed or cut notes end the search, never read past the bytes.
std::optional<ContractVersion> FindContractNote(std::span<const unsigned char> notes);

// Whether a host of `host` loads a module built for `module`: the same major
// and a minor no newer than the host's.
bool ContractAccepts(ContractVersion host, ContractVersion module);

}  // namespace eoc::platform
