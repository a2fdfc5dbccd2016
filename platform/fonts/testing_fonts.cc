/*
 * Makes damaged fonts by patching bytes in place. HostileFont finds the tables through the font's
 * directory, overwrites a field for the damage asked for, and then gives the copy a new name table
 * at the end of the file, so the offsets found earlier stay good. HostileFontconfig writes one
 * such copy per damage into a directory and then the configuration that lists it. Numbers are
 * big-endian, as in the font format.
 */
#include "platform/fonts/testing_fonts.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>

namespace eoc::test {
namespace {

std::uint32_t U32(std::string_view b, std::size_t at) {
  if (at + 4 > b.size()) return 0;
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
  return v;
}
std::uint16_t U16(std::string_view b, std::size_t at) {
  return at + 2 > b.size() ? 0
                           : static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) << 8 |
                                                        static_cast<unsigned char>(b[at + 1]));
}
void Put16(std::string& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<char>(v >> 8);
  b[at + 1] = static_cast<char>(v & 0xFF);
}
void Put32(std::string& b, std::size_t at, std::uint32_t v) {
  Put16(b, at, static_cast<std::uint16_t>(v >> 16));
  Put16(b, at + 2, static_cast<std::uint16_t>(v & 0xFFFF));
}
std::string Be16(std::uint16_t v) { return {static_cast<char>(v >> 8), static_cast<char>(v)}; }

// The directory record of table `tag`; 0 when the font has none.
std::size_t Record(std::string_view font, const char tag[4]) {
  // The table count is at offset 4 and the 16-byte records start at 12, so the third is at 44 and
  // 0 is free to mean none.
  const std::size_t tables = U16(font, 4);
  for (std::size_t i = 0; i < tables; ++i) {
    const std::size_t rec = 12 + 16 * i;
    if (rec + 16 <= font.size() && font.substr(rec, 4) == std::string_view(tag, 4)) return rec;
  }
  return 0;
}

std::size_t TableAt(std::string_view font, const char tag[4]) {
  const std::size_t rec = Record(font, tag);
  return rec ? U32(font, rec + 8) : 0;
}

// Table `tag` replaced by `table`, written at the end of the file (checksums
// are not checked by the readers).
void ReplaceTable(std::string& font, const char tag[4], const std::string& table) {
  const std::size_t rec = Record(font, tag);
  // Tables start on a multiple of four: 1001 bytes become 1004. The offset is taken after padding
  // and before the append, and the old table's bytes stay in the file with nothing pointing at
  // them. The tag must be present, since a record of 0 would overwrite the header.
  font.resize((font.size() + 3) / 4 * 4, '\0');
  Put32(font, rec + 8, static_cast<std::uint32_t>(font.size()));
  Put32(font, rec + 12, static_cast<std::uint32_t>(table.size()));
  font += table;
}

// A name table of Windows (Unicode BMP, US English) names only.
std::string NameTable(std::string_view family, const std::string& postscript) {
  const std::string full = std::string(family) + " Regular";
  const std::pair<std::uint16_t, std::string> names[] = {
      {1, std::string(family)}, {2, "Regular"}, {4, full}, {6, postscript}};
  std::string records, strings;
  for (const auto& [id, text] : names) {
    std::string wide;
    // Each ASCII character becomes a zero byte and itself, so "Hostil" takes 12 bytes; the lengths
    // and offsets below count bytes.
    for (const char c : text) wide += Be16(static_cast<unsigned char>(c));
    records += Be16(3) + Be16(1) + Be16(0x409) + Be16(id) +
               Be16(static_cast<std::uint16_t>(wide.size())) +
               Be16(static_cast<std::uint16_t>(strings.size()));
    // Added only after its record, which needs the length of the strings before it as its offset.
    strings += wide;
  }
  // Must match the number of names: the strings start after the 6-byte header and four 12-byte
  // records, at 54.
  constexpr std::uint16_t kCount = 4;
  return Be16(0) + Be16(kCount) + Be16(6 + 12 * kCount) + records + strings;
}

// A configuration listing `dir` and the system's fonts; its file's path.
std::string WriteFontconfig(const std::string& dir) {
  std::string file = dir + "/fonts.conf";
  // The temporary stream closes at the end of the statement, so the file is complete when its path
  // is returned.
  std::ofstream(file) << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                         "<fontconfig>\n"
                         "  <include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>\n"
                         "  <dir>"
                      << dir << "</dir>\n  <cachedir>" << dir
                      << "/cache</cachedir>\n</fontconfig>\n";
  return file;
}

}  // namespace

std::string LiberationSansFile() {
  const char* kFile = "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf";
  return std::filesystem::exists(kFile) ? kFile : "";
}

std::string LongPostScriptName() {
  // 21 characters and 28 repeats of ten make 301, cut to 300 below.
  std::string name = "Hostil(Nombre)/Largo ";
  while (name.size() < 300) name += "Muy-Largo_";
  return name.substr(0, 300);
}

std::string HostileFont(std::string_view bytes, FontDamage damage, std::string_view family) {
  std::string font(bytes);
  const std::size_t hhea = TableAt(font, "hhea"), maxp = TableAt(font, "maxp"),
                    os2 = TableAt(font, "OS/2"), cmap = TableAt(font, "cmap");
  if (!hhea || !maxp || !os2 || !cmap || !Record(font, "name") || family.size() > 31) return {};
  std::string postscript;
  // A PostScript name takes no blanks: "Hostil Sano" becomes "HostilSano".
  for (const char c : family)
    if (c != ' ') postscript += c;
  switch (damage) {
    case FontDamage::kNone:
      break;
    case FontDamage::kNoHorizontalMetrics:
      Put16(font, hhea + 34, 0);
      break;
    case FontDamage::kBogusCmapSegments:
      // Every format 4 subtable claims far more segments than it holds.
      for (std::size_t i = 0, n = U16(font, cmap + 2); i < n; ++i) {
        // An 8-byte encoding record ends in the subtable's offset, counted from the start of cmap;
        // the second one's is at cmap + 16.
        const std::size_t sub = cmap + U32(font, cmap + 4 + 8 * i + 4);
        // The field holds twice the segment count, so 0xFFFE claims 32767 segments.
        if (U16(font, sub) == 4) Put16(font, sub + 6, 0xFFFE);
      }
      break;
    case FontDamage::kNoGlyphs:
      Put16(font, maxp + 4, 0);
      break;
    case FontDamage::kRestrictedLicence:
      Put16(font, os2 + 8, 0x0002);
      break;
    case FontDamage::kLongPostScriptName:
      postscript = LongPostScriptName();
      break;
  }
  ReplaceTable(font, "name", NameTable(family, postscript));
  return font;
}

std::string HostileFontconfig(const std::string& dir) {
  const std::string file = LiberationSansFile();
  std::ifstream in(file, std::ios::binary);
  const std::string liberation((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
  // A file that cannot be opened also leaves liberation empty.
  if (file.empty() || liberation.empty()) return {};
  const std::pair<FontDamage, const char*> kCopies[] = {
      {FontDamage::kNone, "Hostil Sano"},
      {FontDamage::kNoHorizontalMetrics, "Hostil Metricas"},
      {FontDamage::kBogusCmapSegments, "Hostil Segmentos"},
      {FontDamage::kNoGlyphs, "Hostil Sin Glifos"},
      {FontDamage::kRestrictedLicence, "Hostil Licencia"},
      {FontDamage::kLongPostScriptName, "Hostil Nombre"},
  };
  for (const auto& [damage, family] : kCopies)
    std::ofstream(dir + "/" + family + ".ttf", std::ios::binary)
        << HostileFont(liberation, damage, family);
  return WriteFontconfig(dir);
}

}  // namespace eoc::test
