#include "platform/runtime/windows1252_qt.h"

#include "eoc/host_api/windows1252.h"

namespace eoc::platform {

QString FromWindows1252(std::string_view text) {
  QString out;
  out.reserve(static_cast<qsizetype>(text.size()));
  for (char ch : text) {
    const char32_t c = CharOf1252(static_cast<unsigned char>(ch));
    // The undefined bytes draw as the replacement character.
    out.append(QChar(c >= 0x80 && c < 0xA0 ? char16_t{0xFFFD} : static_cast<char16_t>(c)));
  }
  return out;
}

}  // namespace eoc::platform
