// Host texts are Windows-1252; the file system's names are UTF-8. A file
// name that the module or the host program holds as host text becomes a path
// here, once, where it meets the file system.
#pragma once

#include "eoc/export.h"

#include <string>
#include <string_view>

namespace eoc::platform {

// `host_text` without trailing blanks, as a UTF-8 path.
// Any thread.
EOC_API std::string SystemPath(std::string_view host_text);

// The folder for temporary files: TMPDIR when set and not empty, else /tmp.
// Any thread.
EOC_API std::string TempFolder();

}  // namespace eoc::platform
