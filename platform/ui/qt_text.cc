/*
 * Converts between the host's single-byte texts and Qt strings; the way back searches the table
 * that the way there uses, so the two agree.
 */
#include "platform/ui/qt_text.h"

#include "platform/runtime/windows1252_qt.h"

namespace eoc::platform {

QString QtText(std::string_view text) { return FromWindows1252(text); }

std::string HostText(const QString& text) {
  // The characters of 0x80..0x9F, from the same table the pages use.
  static const QString high = [] {
    std::string bytes;
    for (int b = 0x80; b < 0xA0; ++b) bytes.push_back(static_cast<char>(b));
    return FromWindows1252(bytes);
  }();
  std::string out;
  out.reserve(static_cast<std::size_t>(text.size()));
  for (QChar qc : text) {
    const char16_t u = qc.unicode();
    // U+FFFD counts as no match and becomes '?'. Otherwise the position gives the byte: the euro
    // sign, at 0, becomes 0x80.
    const qsizetype h = u == 0xFFFD ? -1 : high.indexOf(qc);
    if (u < 0x80 || (u >= 0xA0 && u < 0x100)) {
      out.push_back(static_cast<char>(u));
    } else {
      out.push_back(h >= 0 ? static_cast<char>(0x80 + h) : '?');
    }
  }
  return out;
}

}  // namespace eoc::platform
