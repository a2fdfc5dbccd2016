// Faces read through HarfBuzz from real font files and from hostile copies
// of them: what is measured, what is refused and why, what replaces it and
// what is told; and the cut-down fonts read back.
#include <gtest/gtest.h>
#include <cstdlib>

#include <string>
#include <vector>

#include "platform/fonts/embedding_rights.h"
#include "platform/fonts/face_reading.h"
#include "platform/fonts/font_metrics.h"
#include "platform/fonts/font_subset.h"
#include "platform/fonts/open_face.h"
#include "platform/fonts/testing_fonts.h"
#include "platform/testing/testing.h"

namespace eoc::platform {
namespace {

const char* kCantarell = "/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf";
const char* kNimbusSans = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";

TEST(EmbeddingRightsTest, TheLeastRestrictiveUsageBitCountsAndBitmapsOnlyForbid) {
  struct Case {
    std::uint16_t fs_type;
    Embedding expected;
  };
  const Case kCases[] = {
      {0x0000, Embedding::kSubset},     // installable
      {0x0002, Embedding::kForbidden},  // restricted licence
      {0x0004, Embedding::kSubset},     // preview and print
      {0x0008, Embedding::kSubset},     // editable
      {0x0006, Embedding::kSubset},     // restricted with preview and print: the latter counts
      {0x000A, Embedding::kSubset},     // restricted with editable
      {0x0100, Embedding::kWhole},      // no subsetting
      {0x0104, Embedding::kWhole},      // preview and print, no subsetting
      {0x0102, Embedding::kForbidden},  // restricted, no subsetting
      {0x0200, Embedding::kForbidden},  // bitmaps only
      {0x0204, Embedding::kForbidden},  // preview and print of the bitmaps only
      {0x0300, Embedding::kForbidden},
  };
  for (const Case& c : kCases)
    EXPECT_EQ(EmbeddingOf(c.fs_type), c.expected) << "fsType 0x" << std::hex << c.fs_type;
}

// The hostile copies, with the file each is written to.
class HostileFaces : public ::testing::Test {
 protected:
  void SetUp() override {
    liberation_ = test::ReadFile(test::LiberationSansFile());
    ASSERT_FALSE(liberation_.empty()) << "fonts-liberation missing";
  }
  std::string Copy(test::FontDamage damage, const char* family, const char* name) {
    const std::string bytes = test::HostileFont(liberation_, damage, family);
    EXPECT_FALSE(bytes.empty()) << "Liberation Sans could not be patched";
    test::WriteFile(dir_.File(name), bytes);
    return dir_.File(name);
  }
  std::string liberation_;
  test::TempDir dir_;
};

TEST_F(HostileFaces, EachFaceIsUsableOrRefusedForItsReason) {
  using test::FontDamage;
  test::WriteFile(dir_.File("text.ttf"), "no es una fuente\n");
  test::WriteFile(dir_.File("directory.ttf"), liberation_.substr(0, 200));
  struct Case {
    const char* name;
    std::string file;
    FaceVerdict verdict;
    Outlines outlines;
    const char* postscript;
  };
  const Case kCases[] = {
      {"TrueType", test::LiberationSansFile(), FaceVerdict::kUsable, Outlines::kTrueType,
       "LiberationSans"},
      {"CFF (Cantarell)", kCantarell, FaceVerdict::kUsable, Outlines::kCff, "Cantarell-Regular"},
      {"CFF (Nimbus Sans)", kNimbusSans, FaceVerdict::kUsable, Outlines::kCff,
       "NimbusSans-Regular"},
      {"renamed copy", Copy(FontDamage::kNone, "Hostil Sano", "sano.ttf"), FaceVerdict::kUsable,
       Outlines::kTrueType, "HostilSano"},
      {"no horizontal metrics",
       Copy(FontDamage::kNoHorizontalMetrics, "Hostil Metricas", "metricas.ttf"),
       FaceVerdict::kUnreadable, Outlines::kNone, nullptr},
      {"bogus cmap segment count",
       Copy(FontDamage::kBogusCmapSegments, "Hostil Segmentos", "segmentos.ttf"),
       FaceVerdict::kUnreadable, Outlines::kNone, nullptr},
      {"no glyphs", Copy(FontDamage::kNoGlyphs, "Hostil Sin Glifos", "glifos.ttf"),
       FaceVerdict::kUnreadable, Outlines::kNone, nullptr},
      {"restricted licence", Copy(FontDamage::kRestrictedLicence, "Hostil Licencia", "lic.ttf"),
       FaceVerdict::kNotEmbeddable, Outlines::kNone, nullptr},
      {"not a font", dir_.File("text.ttf"), FaceVerdict::kUnreadable, Outlines::kNone, nullptr},
      {"cut after the directory", dir_.File("directory.ttf"), FaceVerdict::kUnreadable,
       Outlines::kNone, nullptr},
      {"no such file", dir_.File("missing.ttf"), FaceVerdict::kUnreadable, Outlines::kNone,
       nullptr},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FontFace face;
    ASSERT_EQ(ReadFace(c.file, 0, face), c.verdict);
    EXPECT_EQ(face.from_file, c.verdict == FaceVerdict::kUsable) << "a refused face is kept";
    if (c.verdict != FaceVerdict::kUsable) continue;
    EXPECT_EQ(face.outlines, c.outlines);
    EXPECT_EQ(face.postscript_name, c.postscript);
    // Real glyphs and widths for the letters, none past the font's glyphs.
    EXPECT_NE(face.glyph['A'], 0);
    EXPECT_NE(face.glyph['a'], face.glyph['A']);
    EXPECT_GT(face.advance['W'], face.advance['i']);
    for (const std::uint16_t g : face.glyph) EXPECT_LT(g, face.open->glyph_count());
    EXPECT_GT(face.ascent, 0);
    EXPECT_GT(face.descent, 0);
  }
}

// A cut-down font reads back with the glyphs asked for at their own
// numbers, their outlines kept, the others emptied, and the missing glyph
// drawn.
TEST_F(HostileFaces, CutDownFontsKeepTheirGlyphsAtTheirNumbers) {
  for (const std::string& file : {test::LiberationSansFile(), std::string(kCantarell)}) {
    SCOPED_TRACE(file);
    FontFace face;
    ASSERT_EQ(ReadFace(file, 0, face), FaceVerdict::kUsable);
    const std::vector<std::uint16_t> kept = {face.glyph['O'], face.glyph['C'], face.glyph[0xF1]};
    const std::string cut = SubsetFont(face, kept);
    ASSERT_FALSE(cut.empty());
    EXPECT_LT(cut.size() * 4, test::ReadFile(file).size()) << "not cut down";
    const std::shared_ptr<const OpenFace> back = OpenFace::FromBytes(cut);
    ASSERT_TRUE(back) << "HarfBuzz cannot read the cut-down font";
    for (const std::uint16_t g : kept) EXPECT_LT(g, back->glyph_count()) << "glyphs renumbered";
    auto inked = [&](hb_codepoint_t g) {
      hb_glyph_extents_t e{};
      return hb_font_get_glyph_extents(back->font(), g, &e) && e.width != 0 && e.height != 0;
    };
    for (const std::uint16_t g : kept) EXPECT_TRUE(inked(g)) << "glyph " << g << " lost";
    EXPECT_TRUE(inked(0)) << "the missing glyph has no outline";
    EXPECT_FALSE(inked(face.glyph['W'])) << "a glyph not asked for is kept";
    const std::string program = SubsetFace(face, kept);
    if (face.outlines == Outlines::kCff) {
      // The bare CFF program: version 1, its header's size 4.
      ASSERT_GE(program.size(), 4u);
      EXPECT_EQ(program.substr(0, 3), std::string("\x01\x00\x04", 3));
    } else {
      EXPECT_EQ(program, cut);
    }
  }
}

// A font file damaged anywhere is read within its bytes: refused, or read
// into a face whose cut-down font holds together.
TEST_F(HostileFaces, DamagedBytesAreReadWithinTheirBytes) {
  const std::string& whole = liberation_;
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"cut in half", whole.substr(0, whole.size() / 2)},
      {"cut before the glyph data", whole.substr(0, 9468 + 100)},
      {"table offsets past the end",
       [&] {
         std::string b = whole;
         for (std::size_t rec = 12; rec + 16 <= 12 + 16 * 8; rec += 16) b[rec + 8] = '\x7F';
         return b;
       }()},
      {"glyph data overwritten",
       [&] {
         std::string b = whole;
         for (std::size_t i = b.size() / 3; i < b.size() * 2 / 3; ++i)
           b[i] = static_cast<char>(i * 37);
         return b;
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::WriteFile(dir_.File("font.ttf"), c.bytes);
    FontFace face;
    if (ReadFace(dir_.File("font.ttf"), 0, face) != FaceVerdict::kUsable) continue;
    const std::vector<std::uint16_t> glyphs(face.glyph.begin(), face.glyph.end());
    const std::string cut = SubsetFace(face, glyphs);
    if (!cut.empty()) {
      EXPECT_TRUE(OpenFace::FromBytes(cut)) << "a cut-down font HarfBuzz cannot read";
    }
  }
}

// A face whose licence forbids cutting it is embedded with every glyph.
TEST_F(HostileFaces, AFaceThatMayNotBeCutIsEmbeddedWhole) {
  FontFace face;
  ASSERT_EQ(ReadFace(test::LiberationSansFile(), 0, face), FaceVerdict::kUsable);
  face.embedding = Embedding::kWhole;
  const std::shared_ptr<const OpenFace> back =
      OpenFace::FromBytes(SubsetFont(face, {face.glyph['A']}));
  ASSERT_TRUE(back);
  hb_glyph_extents_t e{};
  EXPECT_TRUE(hb_font_get_glyph_extents(back->font(), face.glyph['W'], &e) && e.width != 0)
      << "a glyph was left out of a font that may not be cut";
}

// The hostile copies installed for fontconfig, before it first reads its
// configuration: a private one listing them beside the system's fonts.
class PrivateFonts : public ::testing::Environment {
 public:
  void SetUp() override {
    ::setenv("FONTCONFIG_FILE", test::HostileFontconfig(dir_.path().string()).c_str(), 1);
  }

 private:
  test::TempDir dir_;
};
[[maybe_unused]] ::testing::Environment* const kPrivateFonts =
    ::testing::AddGlobalTestEnvironment(new PrivateFonts);

// A face that cannot be used is measured, and named in the page drawings, as
// the standard face in the style asked; its replacement told once, with why.
TEST(ReplacedFaces, AreMeasuredAndDrawnAsTheStandardFaceAndToldOnce) {
  std::vector<std::string> told;
  SetMissingFaceNotice([&told](std::string_view text) { told.emplace_back(text); });
  struct Case {
    const char* typeface;
    const char* family;  // measured
    const char* drawn;   // named in the page drawings instead; "" the typeface itself
    const char* why;     // in the one notice; nullptr: none
  };
  const Case kCases[] = {
      {"Hostil Sano", "Hostil Sano", "", nullptr},
      {"Cantarell", "Cantarell", "", nullptr},
      {"Hostil Licencia", "Liberation Sans", "Liberation Sans", "no se puede incrustar (licencia)"},
      {"Hostil Metricas", "Liberation Sans", "Liberation Sans", "no se puede leer"},
      {"Hostil Segmentos", "Liberation Sans", "Liberation Sans", "no se puede leer"},
      {"Hostil Sin Glifos", "Liberation Sans", "Liberation Sans", "no se puede leer"},
  };
  const FontFace& standard = FindFace("Liberation Sans", false, false);
  const FontFace& standard_bold = FindFace("Liberation Sans", true, false);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.typeface);
    told.clear();
    const FontFace& face = FindFace(c.typeface, false, false);
    EXPECT_EQ(face.family, c.family);
    EXPECT_EQ(face.drawn_typeface, c.drawn);
    ASSERT_EQ(told.size(), c.why ? 1u : 0u) << (told.empty() ? "" : told[0]);
    if (!c.why) continue;
    EXPECT_NE(told[0].find(c.typeface), std::string::npos) << told[0];
    EXPECT_NE(told[0].find(c.why), std::string::npos) << told[0];
    EXPECT_NE(told[0].find("Liberation Sans"), std::string::npos) << told[0];
    // Measured with the face drawn; the bold asked for kept, and not told again.
    EXPECT_EQ(face.advance, standard.advance);
    const FontFace& bold = FindFace(c.typeface, true, false);
    EXPECT_EQ(bold.advance, standard_bold.advance) << "the replacement is not bold";
    EXPECT_EQ(bold.drawn_typeface, "Liberation Sans");
    EXPECT_EQ(told.size(), 1u) << told.back();
  }
  SetMissingFaceNotice(nullptr);
}

}  // namespace
}  // namespace eoc::platform
