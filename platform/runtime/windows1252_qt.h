// Windows-1252 texts (the texts of our records and page images) as Qt
// strings.
#pragma once

#include <QString>
#include <string_view>

namespace eoc::platform {

QString FromWindows1252(std::string_view text);

}  // namespace eoc::platform
