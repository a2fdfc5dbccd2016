/*
 * Turns host text into UTF-8 paths and picks the temporary folder.
 */
#include "eoc/host_api/host_path.h"

#include <cstdlib>

#include "eoc/host_api/windows1252.h"
#include "eoc/types.h"

namespace eoc::platform {

// Trailing blanks are dropped before conversion.
std::string SystemPath(std::string_view host_text) {
  return Utf8From1252(host::TrimRight(host_text));
}

// An empty TMPDIR counts as unset.
std::string TempFolder() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp && *tmp ? tmp : "/tmp";
}

}  // namespace eoc::platform
