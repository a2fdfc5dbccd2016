// A database URL as it may be shown: any password removed, whether in the
// user part ("user:secret@host") or as a "password=" parameter.
#pragma once

#include <string>
#include <string_view>

namespace eoc::app {

std::string SafeUrl(std::string_view url);

}  // namespace eoc::app
