#include "platform/printer/truetype_subset.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace eoc::platform {
namespace {

// Composite glyph component flags.
constexpr std::uint16_t kArgsAreWords = 0x0001;
constexpr std::uint16_t kHaveScale = 0x0008;
constexpr std::uint16_t kMoreComponents = 0x0020;
constexpr std::uint16_t kHaveXYScale = 0x0040;
constexpr std::uint16_t kHaveTwoByTwo = 0x0080;
constexpr std::uint16_t kHaveInstructions = 0x0100;

// Tables copied as they are: what a renderer of an embedded TrueType font
// reads besides the outlines and metrics written anew. The hinting programs
// ('fpgm', 'prep', 'cvt ') are left out, as are the glyphs' own.
constexpr std::array<const char*, 3> kCopied = {"OS/2", "hhea", "maxp"};

void PutU16(std::string& out, std::size_t at, std::uint32_t v) {
  out[at] = static_cast<char>(v >> 8 & 0xFF);
  out[at + 1] = static_cast<char>(v & 0xFF);
}
void PutU32(std::string& out, std::size_t at, std::uint32_t v) {
  PutU16(out, at, v >> 16);
  PutU16(out, at + 2, v & 0xFFFF);
}
void AppendU16(std::string& out, std::uint32_t v) {
  out.push_back(static_cast<char>(v >> 8 & 0xFF));
  out.push_back(static_cast<char>(v & 0xFF));
}
void AppendU32(std::string& out, std::uint32_t v) {
  AppendU16(out, v >> 16);
  AppendU16(out, v & 0xFFFF);
}

std::uint32_t Checksum(const std::string& table) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < table.size(); i += 4) {
    std::uint32_t word = 0;
    for (std::size_t k = 0; k < 4; ++k)
      word = word << 8 | (i + k < table.size() ? static_cast<unsigned char>(table[i + k]) : 0u);
    sum += word;
  }
  return sum;
}

// Calls `visit(at)` with where each component of a composite glyph starts
// (its flags, then its glyph), from `p` on, within `end`; returns the byte
// after the last component.
template <class Visit>
std::size_t WalkComponents(const FontFile& f, std::size_t p, std::size_t end, Visit visit) {
  for (;;) {
    if (p + 4 > end) return end;
    visit(p);
    const std::uint16_t flags = f.U16(p);
    p += 4 + ((flags & kArgsAreWords) ? 4 : 2);
    if (flags & kHaveScale)
      p += 2;
    else if (flags & kHaveXYScale)
      p += 4;
    else if (flags & kHaveTwoByTwo)
      p += 8;
    if (!(flags & kMoreComponents)) return std::min(p, end);
  }
}

struct Outlines {
  const FontFile& font;
  FontTable glyf;
  std::size_t loca = 0;
  bool long_offsets = false;
  int count = 0;

  // The extent of glyph `g` within 'glyf'; false when it lies outside.
  bool Extent(int g, std::size_t& start, std::size_t& end) const {
    const auto i = static_cast<std::size_t>(g);
    start = long_offsets ? font.U32(loca + 4 * i) : 2u * font.U16(loca + 2 * i);
    end = long_offsets ? font.U32(loca + 4 * i + 4) : 2u * font.U16(loca + 2 * i + 2);
    return start <= end && end <= glyf.length;
  }
};

// Adds to `keep` the components of composite glyph `g`, and theirs.
void AddComponents(const Outlines& o, int g, std::vector<bool>& keep) {
  std::vector<int> todo = {g};
  while (!todo.empty()) {
    const int at = todo.back();
    todo.pop_back();
    std::size_t start = 0, end = 0;
    if (!o.Extent(at, start, end) || end - start < 10) continue;
    const std::size_t base = o.glyf.offset;
    if (o.font.S16(base + start) >= 0) continue;  // a simple glyph
    WalkComponents(o.font, base + start + 10, base + end, [&](std::size_t at_component) {
      const std::uint16_t component = o.font.U16(at_component + 2);
      if (component < o.count && !keep[component]) {
        keep[component] = true;
        todo.push_back(component);
      }
    });
  }
}

// Appends the glyph at [start, end) of the file without its hinting
// instructions: the outline is what is drawn.
void AppendOutline(const FontFile& f, std::size_t start, std::size_t end, std::string& out) {
  const auto* data = reinterpret_cast<const char*>(f.data().data());
  const std::int16_t contours = f.S16(start);
  if (contours >= 0) {
    const std::size_t lengths = start + 10 + 2 * static_cast<std::size_t>(contours);
    const std::size_t rest = lengths + 2 + f.U16(lengths);
    if (rest > end) {  // not what it says it is: kept whole
      out.append(data + start, end - start);
      return;
    }
    out.append(data + start, lengths - start);
    out.append(2, '\0');
    out.append(data + rest, end - rest);
    return;
  }
  std::size_t last = 0;
  const std::size_t after =
      WalkComponents(f, start + 10, end, [&last](std::size_t at) { last = at; });
  const std::size_t at = out.size();
  out.append(data + start, after - start);
  if (last) {
    const auto flags = static_cast<std::uint16_t>(f.U16(last) & ~kHaveInstructions);
    PutU16(out, at + (last - start), flags);
  }
}

}  // namespace

std::string SubsetTrueType(const FontFile& font, const std::vector<std::uint16_t>& glyphs) {
  const FontTable head = font.Find("head"), hhea = font.Find("hhea"), maxp = font.Find("maxp"),
                  hmtx = font.Find("hmtx"), loca = font.Find("loca"), glyf = font.Find("glyf");
  if (!head || head.length < 54 || !hhea || hhea.length < 36 || !maxp || maxp.length < 6 || !hmtx ||
      !loca || !glyf)
    return {};
  Outlines o{font, glyf, loca.offset, font.S16(head.offset + 50) == 1, font.U16(maxp.offset + 4)};
  const int metrics = font.U16(hhea.offset + 34);
  if (o.count == 0 || metrics == 0 || metrics > o.count ||
      loca.length < static_cast<std::size_t>(o.count + 1) * (o.long_offsets ? 4 : 2) ||
      hmtx.length <
          static_cast<std::size_t>(metrics) * 4 + static_cast<std::size_t>(o.count - metrics) * 2)
    return {};

  std::vector<bool> keep(static_cast<std::size_t>(o.count), false);
  keep[0] = true;
  for (const std::uint16_t g : glyphs)
    if (g < o.count) keep[g] = true;
  for (int g = 0; g < o.count; ++g)
    if (keep[static_cast<std::size_t>(g)]) AddComponents(o, g, keep);

  // The outlines kept, each on a four-byte boundary, and where each starts.
  std::string new_glyf, new_loca, new_hmtx;
  new_loca.reserve(static_cast<std::size_t>(o.count + 1) * 4);
  for (int g = 0; g < o.count; ++g) {
    AppendU32(new_loca, static_cast<std::uint32_t>(new_glyf.size()));
    std::size_t start = 0, end = 0;
    if (!keep[static_cast<std::size_t>(g)] || !o.Extent(g, start, end)) continue;
    if (end > start) AppendOutline(font, glyf.offset + start, glyf.offset + end, new_glyf);
    new_glyf.resize((new_glyf.size() + 3) / 4 * 4, '\0');
  }
  AppendU32(new_loca, static_cast<std::uint32_t>(new_glyf.size()));
  // Metrics of the glyphs left out are zero: they are never drawn.
  for (int g = 0; g < o.count; ++g) {
    const bool kept = keep[static_cast<std::size_t>(g)];
    const auto i = static_cast<std::size_t>(g);
    if (g < metrics) {
      AppendU16(new_hmtx, kept ? font.U16(hmtx.offset + 4 * i) : 0);
      AppendU16(new_hmtx, kept ? font.U16(hmtx.offset + 4 * i + 2) : 0);
    } else {
      const std::size_t lsb = hmtx.offset + 4 * static_cast<std::size_t>(metrics) +
                              2 * static_cast<std::size_t>(g - metrics);
      AppendU16(new_hmtx, kept ? font.U16(lsb) : 0);
    }
  }

  struct Table {
    std::string tag, data;
  };
  std::vector<Table> tables;
  auto copy = [&](const char* tag) {
    const FontTable t = font.Find(tag);
    if (t)
      tables.push_back(
          {tag,
           std::string(reinterpret_cast<const char*>(font.data().data() + t.offset), t.length)});
  };
  for (const char* tag : kCopied) copy(tag);
  copy("head");
  Table& new_head = tables.back();
  PutU32(new_head.data, 8, 0);   // checkSumAdjustment, set last
  PutU16(new_head.data, 50, 1);  // long offsets in 'loca'
  tables.push_back({"glyf", std::move(new_glyf)});
  tables.push_back({"hmtx", std::move(new_hmtx)});
  tables.push_back({"loca", std::move(new_loca)});
  // 'post' version 3: the font's underline and pitch, no glyph names.
  if (const FontTable post = font.Find("post"); post && post.length >= 32) {
    std::string p(reinterpret_cast<const char*>(font.data().data() + post.offset), 32);
    PutU32(p, 0, 0x00030000);
    tables.push_back({"post", std::move(p)});
  }
  std::sort(tables.begin(), tables.end(),
            [](const Table& a, const Table& b) { return a.tag < b.tag; });

  // The directory, then each table on a four-byte boundary.
  const auto n = static_cast<std::uint16_t>(tables.size());
  std::uint16_t power = 1, log2 = 0;
  while (power * 2 <= n) power = static_cast<std::uint16_t>(power * 2), ++log2;
  std::string out;
  AppendU32(out, 0x00010000);
  AppendU16(out, n);
  AppendU16(out, power * 16u);
  AppendU16(out, log2);
  AppendU16(out, n * 16u - power * 16u);
  std::size_t offset = 12 + 16 * static_cast<std::size_t>(n);
  std::size_t head_at = 0;
  for (const Table& t : tables) {
    out += t.tag;
    AppendU32(out, Checksum(t.data));
    AppendU32(out, static_cast<std::uint32_t>(offset));
    AppendU32(out, static_cast<std::uint32_t>(t.data.size()));
    if (t.tag == "head") head_at = offset;
    offset += (t.data.size() + 3) / 4 * 4;
  }
  for (const Table& t : tables) {
    out += t.data;
    out.resize((out.size() + 3) / 4 * 4, '\0');
  }
  PutU32(out, head_at + 8, 0xB1B0AFBAu - Checksum(out));
  return out;
}

}  // namespace eoc::platform
