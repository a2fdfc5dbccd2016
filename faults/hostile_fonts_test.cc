// Hostile faces through the real program: CFF faces, damaged copies of a
// font file, a face whose licence forbids embedding and one with an
// overlong PostScript name, each given with --font to a print-file run on
// a private fontconfig that lists them beside the system's fonts. Every
// print file is whole (qpdf --check), embeds every font it uses (pdffonts),
// reads back as the same text as a run in the standard face, names no font
// past 127 bytes, tells a replaced face once, and stays archival with
// --pdf-a; the page images the preview draws name the face the print file
// embeds.
#include <cstdio>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "eoc/host_api/windows1252.h"
#include "faults/fault_support.h"
#include "gtest/gtest.h"
#include "platform/fonts/testing_fonts.h"
#include "platform/metafile/page.h"

namespace eoc::faults {
namespace {

// The fonts of a print file as pdffonts lists them: name, type, embedded.
struct ListedFont {
  std::string name, type;
  bool embedded = false;
};
std::vector<ListedFont> Fonts(const std::string& pdf) {
  std::istringstream lines(test::CommandOutput("pdffonts '" + pdf + "' 2>/dev/null"));
  std::string line;
  std::vector<ListedFont> fonts;
  for (int skip = 0; skip < 2 && std::getline(lines, line); ++skip) {
  }
  while (std::getline(lines, line)) {
    // The name runs to its first blank; the columns "emb sub uni" follow
    // the encoding, then the object number and generation.
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (w.size() < 7) continue;
    ListedFont f;
    f.name = w[0];
    f.embedded = w[w.size() - 5] == "yes";
    for (std::size_t i = 1; i + 6 < w.size(); ++i) f.type += (i > 1 ? " " : "") + w[i];
    fonts.push_back(f);
  }
  return fonts;
}

class HostileFonts : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(demo_.error(), "");
    const std::string config = test::HostileFontconfig(fonts_.path().string());
    ASSERT_FALSE(config.empty()) << "fonts-liberation missing";
    env_ = "FONTCONFIG_FILE=" + config;
  }

  test::ChildResult Print(const std::string& dest, const std::string& file, const std::string& font,
                          bool pdf_a) {
    // Page images alone, without a printer.
    const std::string preview = dest == "MetaFile" ? "skip" : "print";
    std::vector<std::string> args = {
        "print", "--db",   demo_.url(), "--company", "01",    "--warehouse", "01",        "--dest",
        dest,    "--file", file,        "--preview", preview, "--ui",        "unattended"};
    if (!font.empty()) args.insert(args.end(), {"--font", font + ",9"});
    if (pdf_a) args.emplace_back("--pdf-a");
    test::ChildOptions options;
    options.extra_env = {env_};
    return RunEoc(args, options);
  }

  // The texts of the page images a MetaFile run with `face` draws (UTF-8).
  std::vector<std::string> DrawnTexts(const std::string& face) {
    const std::string base = out_.File(face + "-mf");
    const test::ChildResult r = Print("MetaFile", base, face, false);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::vector<std::string> texts;
    for (int n = 1;; ++n) {
      char name[16];
      std::snprintf(name, sizeof name, "%03d.wmf", n);
      platform::PageDrawing page;
      if (!platform::ReadMetafile(base + name, page).ok()) break;
      for (const platform::DrawText& t : page.texts) {
        // The time of day each page stamps differs from run to run.
        const std::string text = Spaced(platform::Utf8From1252(t.text));
        if (!text.empty() && !std::regex_match(text, std::regex("[0-9.: ]+")))
          texts.push_back(text);
      }
    }
    EXPECT_GT(texts.size(), 10u) << "no page images under " << base;
    return texts;
  }

  // Read in the order it is drawn (the drawing's texts whole), blanks as
  // one space.
  static std::string PdfText(const std::string& pdf) {
    const std::string text =
        Spaced(test::CommandOutput("pdftotext -raw -q '" + pdf + "' - 2>/dev/null"));
    return std::regex_replace(text, std::regex("[0-9][0-9]\\.[0-9][0-9]\\.[0-9][0-9] "), "");
  }
  static std::string Spaced(const std::string& text) {
    std::string out;
    for (const char c : text) {
      const bool blank = c == ' ' || c == '\n' || c == '\t';
      if (!blank)
        out += c;
      else if (!out.empty() && out.back() != ' ')
        out += ' ';
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
  }

  DemoDatabase demo_{"sqlite", 10};
  test::TempDir fonts_, out_;
  std::string env_;
};

TEST_F(HostileFonts, EveryFaceIsEmbeddedOrReplacedOnceAndTheTextStaysTheSame) {
  // The standard face asked for by name: what a replaced face must print.
  const test::ChildResult standard =
      Print("Disco", out_.File("standard.pdf"), "Liberation Sans", false);
  ASSERT_EQ(standard.exit_code, 0) << standard.err;
  const std::string standard_text = PdfText(out_.File("standard.pdf"));
  ASSERT_FALSE(standard_text.empty());

  struct Case {
    const char* name;
    const char* face;
    const char* drawn_type;  // of the face's font in pdffonts
    const char* notice;      // the one notice (UTF-8); nullptr: none, and printed in the face
  };
  const Case kCases[] = {
      {"CFF (Cantarell)", "Cantarell", "CID Type 0C", nullptr},
      {"CFF (Nimbus Sans)", "Nimbus Sans", "CID Type 0C", nullptr},
      {"CFF (C059)", "C059", "CID Type 0C", nullptr},
      {"no horizontal metrics", "Hostil Metricas", "CID TrueType",
       "La fuente \"Hostil Metricas\" no se puede leer (archivo dañado); se usa "
       "\"Liberation Sans\""},
      {"bogus cmap segment count", "Hostil Segmentos", "CID TrueType",
       "La fuente \"Hostil Segmentos\" no se puede leer"},
      {"no glyphs", "Hostil Sin Glifos", "CID TrueType",
       "La fuente \"Hostil Sin Glifos\" no se puede leer"},
      {"restricted licence", "Hostil Licencia", "CID TrueType",
       "La fuente \"Hostil Licencia\" no se puede incrustar (licencia); se usa "
       "\"Liberation Sans\""},
      {"overlong PostScript name", "Hostil Nombre", "CID TrueType", nullptr},
  };
  for (const Case& c : kCases) {
    for (const bool pdf_a : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (pdf_a ? ", --pdf-a" : ""));
      const std::string pdf = out_.File(std::string(c.face) + (pdf_a ? "-a" : "") + ".pdf");
      const test::ChildResult r = Print("Disco", pdf, c.face, pdf_a);
      EXPECT_TRUE(r.exited) << r.Describe();
      EXPECT_FALSE(Contains(r.err, "Sanitizer")) << r.err;
      ASSERT_EQ(r.exit_code, 0) << r.err;
      bool ok = false;
      const std::string check = test::CommandOutput("qpdf --check '" + pdf + "' 2>&1", &ok);
      EXPECT_TRUE(ok) << check;
      const std::vector<ListedFont> fonts = Fonts(pdf);
      ASSERT_FALSE(fonts.empty()) << "pdffonts lists no font";
      bool drawn = false;
      for (const ListedFont& f : fonts) {
        EXPECT_TRUE(f.embedded) << f.name << " is not embedded";
        EXPECT_LE(f.name.size(), 127u) << f.name;
        EXPECT_EQ(f.name.find_first_of("()/ "), std::string::npos) << f.name;
        drawn = drawn || f.type == c.drawn_type;
      }
      EXPECT_TRUE(drawn) << "no " << c.drawn_type << " font";
      // The text of every page drawing reads back from the print file; a
      // replaced face prints as the standard face does.
      const std::string text = PdfText(pdf);
      for (const std::string& drawn : DrawnTexts(c.face)) {
        EXPECT_NE(text.find(drawn), std::string::npos) << "\"" << drawn << "\" is not in the text";
      }
      if (c.notice) {
        EXPECT_TRUE(text == standard_text) << "not printed as the standard face";
      }
      if (c.notice) {
        EXPECT_EQ(Occurrences(r.err, c.notice), 1) << r.err;
        EXPECT_EQ(Occurrences(r.err, "La fuente"), 1) << "told more than once:\n" << r.err;
      } else {
        EXPECT_EQ(Occurrences(r.err, "La fuente"), 0) << r.err;
        EXPECT_EQ(Occurrences(r.err, "No se encontr"), 0) << r.err;
      }
      if (pdf_a) {
        const std::string file = test::ReadFile(pdf);
        EXPECT_NE(file.find("/GTS_PDFA1"), std::string::npos) << "not archival";
        EXPECT_NE(file.find("/CIDSet"), std::string::npos);
      }
    }
  }
  // The cut PostScript name keeps its beginning, after the subset's tag.
  bool long_name = false;
  for (const ListedFont& f : Fonts(out_.File("Hostil Nombre.pdf")))
    long_name = long_name || (f.name.size() == 127 && f.name.substr(6, 12) == "+HostilNombr");
  EXPECT_TRUE(long_name) << "the long PostScript name is not cut to 127 bytes";
}

// The page images, which the preview draws, name the face the print file
// embeds: the standard face for one replaced, the face itself otherwise.
TEST_F(HostileFonts, PageImagesNameTheFaceDrawn) {
  struct Case {
    const char* face;
    const char* named;
  };
  const Case kCases[] = {
      {"Hostil Licencia", "Liberation Sans"},
      {"Hostil Metricas", "Liberation Sans"},
      {"Cantarell", "Cantarell"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.face);
    const std::string base = out_.File(std::string(c.face) + "-mf");
    const test::ChildResult r = Print("MetaFile", base, c.face, false);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    platform::PageDrawing page;
    ASSERT_TRUE(platform::ReadMetafile(base + "001.wmf", page).ok()) << base << "001.wmf";
    ASSERT_FALSE(page.texts.empty());
    int named = 0;
    for (const platform::DrawText& t : page.texts) {
      named += t.font.typeface == c.named;
      EXPECT_NE(t.font.typeface, std::string(c.face) == c.named ? "" : c.face) << t.text;
    }
    EXPECT_GT(named, 0) << "no text names " << c.named;
  }
}

}  // namespace
}  // namespace eoc::faults
