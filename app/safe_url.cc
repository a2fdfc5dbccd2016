/*
 * Masks passwords in a copy of the URL in two passes, first in the user part before the host, then
 * in "password=" parameters.
 */
#include "app/safe_url.h"

namespace eoc::app {

std::string SafeUrl(std::string_view url) {
  std::string out(url);
  const auto scheme = out.find("://");
  if (scheme != std::string::npos) {
    const auto host_start = scheme + 3;
    const auto at = out.find('@', host_start);
    const auto slash = out.find('/', host_start);
    if (at != std::string::npos && (slash == std::string::npos || at < slash)) {
      const auto colon = out.find(':', host_start);
      if (colon != std::string::npos && colon < at) out.erase(colon, at - colon);
    }
  }
  // "password=..." up to the next '&' (query) or blank (keyword form).
  for (auto p = out.find("password="); p != std::string::npos; p = out.find("password=", p + 1)) {
    const auto value = p + 9;
    const auto end = out.find_first_of("& ", value);
    out.replace(value, (end == std::string::npos ? out.size() : end) - value, "***");
  }
  return out;
}

}  // namespace eoc::app
