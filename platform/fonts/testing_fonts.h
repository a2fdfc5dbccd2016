// Test support: hostile copies of a real font file, made by patching its
// bytes, and a private fontconfig configuration that lists them beside the
// system's fonts. Each copy carries a family name of its own, so that
// fontconfig tells it from the face it was copied from.
#pragma once

#include <string>
#include <string_view>

namespace eoc::test {

// The system's Liberation Sans (fonts-liberation); empty when missing.
std::string LiberationSansFile();

enum class FontDamage {
  kNone,
  kNoHorizontalMetrics,  // hhea's numberOfHMetrics 0
  kBogusCmapSegments,    // the format 4 subtable's segment count past its end
  kNoGlyphs,             // maxp's numGlyphs 0
  kRestrictedLicence,    // OS/2 fsType: restricted embedding only
  kLongPostScriptName,   // a 300-character PostScript name, with characters no PDF name takes
};

// A copy of the TrueType font `bytes` with `damage`, named `family` (at
// most 31 ASCII characters); empty when `bytes` is not a font it can patch.
std::string HostileFont(std::string_view bytes, FontDamage damage, std::string_view family);

// The PostScript name kLongPostScriptName gives.
std::string LongPostScriptName();

// Writes into `dir` a copy of Liberation Sans with each damage, named
// "Hostil Sano" (none), "Hostil Metricas", "Hostil Segmentos", "Hostil Sin
// Glifos", "Hostil Licencia" and "Hostil Nombre", and a fontconfig
// configuration listing them and the system's fonts, with its cache in
// `dir`; the configuration file's path, for FONTCONFIG_FILE. Empty when
// Liberation Sans is missing.
std::string HostileFontconfig(const std::string& dir);

}  // namespace eoc::test
