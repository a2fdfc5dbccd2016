// Writing a file of the host program in place: the bytes go to a fresh
// temporary file of a unique name in the target folder (created with
// O_EXCL|O_NOFOLLOW, so nothing is opened by a predictable name or through a
// link), which is then renamed over the target. A reader sees the old file
// or the whole new one, never a part.
#pragma once

#include <string>
#include <string_view>

#include "platform/status.h"

namespace eoc::app {

platform::Status WriteFileInPlace(const std::string& dir, const std::string& name,
                                  std::string_view bytes);

}  // namespace eoc::app
