#include "platform/files/host_path.h"

#include "eoc/types.h"
#include "platform/runtime/windows1252.h"

namespace eoc::platform {

std::string SystemPath(std::string_view host_text) {
  return Utf8From1252(host::TrimRight(host_text));
}

}  // namespace eoc::platform
