// The host's single-byte Windows-1252 texts as Qt strings and back.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace eoc::platform {

QString QtText(std::string_view text_1252);
// Characters Windows-1252 cannot hold become '?'.
std::string HostText(const QString& text);

}  // namespace eoc::platform
