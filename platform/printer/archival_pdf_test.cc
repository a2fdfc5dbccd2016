// The archival form's metadata read back by an XML parser, the fonts it
// refuses, and the subject made of the orders drawn.
#include "platform/printer/archival_pdf.h"

#include <gtest/gtest.h>

#include <QString>
#include <QXmlStreamReader>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/run_tally.h"
#include "platform/testing/status_testing.h"

// fontconfig keeps its configuration caches for the life of the process.
// NOLINTNEXTLINE(bugprone-reserved-identifier): the name LeakSanitizer calls.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace eoc::platform {
namespace {

// The texts of the packet's elements by qualified name; `error` is the
// parser's complaint, empty when the packet is well-formed.
std::map<std::string, std::string> ParseXmp(const std::string& xmp, std::string& error) {
  std::map<std::string, std::string> texts;
  QXmlStreamReader reader(QByteArray::fromStdString(xmp));
  std::vector<std::string> open;
  while (!reader.atEnd()) {
    reader.readNext();
    if (reader.isStartElement()) open.push_back(reader.qualifiedName().toString().toStdString());
    if (reader.isEndElement()) open.pop_back();
    if (reader.isCharacters() && !reader.isWhitespace() && open.size() >= 2) {
      // An rdf:li's text belongs to the property holding its list.
      const std::string& owner =
          open.back() == "rdf:li" && open.size() >= 3 ? open[open.size() - 3] : open.back();
      texts[owner] += reader.text().toString().toStdString();
    }
  }
  error = reader.hasError() ? reader.errorString().toStdString() : "";
  return texts;
}

struct TextCase {
  const char* name;
  std::string given;
  std::string kept;  // as MetadataText gives it
};

const std::vector<TextCase>& TextCases() {
  static const std::vector<TextCase> cases = {
      {"plain", "OC-0000001", "OC-0000001"},
      {"XML's own characters", "A&B <C> \"D\" 'E' ]]>", "A&B <C> \"D\" 'E' ]]>"},
      {"controls",
       std::string("a\x01"
                   "b\x1B"
                   "c\x7F",
                   6),
       "a\xEF\xBF\xBD"
       "b\xEF\xBF\xBD"
       "c\x7F"},
      {"zero byte", std::string("a\0b", 3),
       "a\xEF\xBF\xBD"
       "b"},
      {"tab and line ends", "a\tb\nc\rd\r\ne", "a\tb\nc\rd\r\ne"},
      {"non-ASCII",
       "Compa\xC3\xB1\xC3\xAD"
       "a \xE2\x82\xAC \xF0\x9F\x93\xA6",
       "Compa\xC3\xB1\xC3\xAD"
       "a \xE2\x82\xAC \xF0\x9F\x93\xA6"},
      {"Windows-1252 bytes",
       "Compa\xF1\xED"
       "a",
       "Compa\xEF\xBF\xBD\xEF\xBF\xBD"
       "a"},
      {"cut sequence", "ab\xE2\x82", "ab\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"overlong slash", "a\xC0\xAF", "a\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"surrogate", "a\xED\xA0\x80", "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"noncharacter", "a\xEF\xBF\xBE", "a\xEF\xBF\xBD"},
      {"past Unicode", "\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  return cases;
}

TEST(MetadataTextTest, KeepsWhatXmlHoldsAndReplacesTheRest) {
  for (const TextCase& c : TextCases())
    EXPECT_EQ(MetadataText(c.given), c.kept) << "expected the text of case " << c.name;
}

// A long text is cut on a character's end, within the units a PDF string
// holds.
TEST(MetadataTextTest, CutsLongTextsOnACharacter) {
  const std::string ascii(100000, 'x');
  EXPECT_EQ(MetadataText(ascii).size(), kMetadataUnits);
  std::string wide;
  for (int i = 0; i < 20000; ++i) wide += "\xF0\x9F\x93\xA6";  // two UTF-16 units each
  const std::string cut = MetadataText(wide);
  EXPECT_EQ(cut.size(), kMetadataUnits / 2 * 4) << "expected whole four-byte characters";
  EXPECT_EQ(MetadataText(cut), cut) << "expected a cut text to stay as it is";
}

// Whatever the texts, the packet parses and says what the document
// information says.
TEST(ArchivalXmpTest, IsWellFormedForAnyText) {
  for (const TextCase& c : TextCases()) {
    const ArchivalPdf archival{true, c.given, c.given};
    std::string error;
    const auto texts =
        ParseXmp(ArchivalXmp(c.given, archival, "2026-12-24T02:40:00Z", c.given), error);
    EXPECT_EQ(error, "") << "expected a well-formed packet for case " << c.name;
    for (const char* element :
         {"dc:title", "dc:description", "dc:creator", "pdf:Producer", "xmp:CreatorTool"}) {
      const auto it = texts.find(element);
      EXPECT_EQ(it == texts.end() ? "(none)" : it->second, c.kept)
          << "expected " << element << " to hold the text of case " << c.name;
    }
    EXPECT_EQ(texts.count("xmp:CreateDate") ? texts.at("xmp:CreateDate") : "",
              "2026-12-24T02:40:00Z");
    EXPECT_EQ(texts.count("pdfaid:part") ? texts.at("pdfaid:part") : "", "1");
    EXPECT_EQ(texts.count("pdfaid:conformance") ? texts.at("pdfaid:conformance") : "", "B");
  }
}

TEST(CheckArchivalFontsTest, RefusesAFontNotEmbeddedNamingItsFace) {
  const ArchivalFont embedded{{"Arial", 10}, "LiberationSans", true};
  const ArchivalFont cff{{"Cantarell", 10, 700}, "Helvetica-Bold", false};
  EOC_EXPECT_OK(CheckArchivalFonts({}));
  EOC_EXPECT_OK(CheckArchivalFonts(std::vector<ArchivalFont>{embedded, embedded}));
  const Status s = CheckArchivalFonts(std::vector<ArchivalFont>{embedded, cff});
  ASSERT_FALSE(s.ok()) << "expected a font not embedded to be refused";
  EXPECT_NE(s.message().find("\"Cantarell\""), std::string::npos) << s.message();
  EXPECT_EQ(s.message().find("pedida como"), std::string::npos) << s.message();
  EXPECT_NE(s.message().find("Helvetica-Bold"), std::string::npos) << s.message();
  EXPECT_NE(s.message().find("PDF/A"), std::string::npos) << s.message();
  // A typeface the machine lacks is told with the face drawn for it.
  const ArchivalFont missing{{"Tipo Que No Existe \xF1", 10}, "Helvetica", false};
  const Status m = CheckArchivalFonts(std::vector<ArchivalFont>{missing});
  EXPECT_NE(m.message().find("(pedida como \"Tipo Que No Existe \xC3\xB1\")"), std::string::npos)
      << m.message();
}

TEST(DrawnOrdersSubjectTest, NamesTheOrdersDrawnOnce) {
  const std::vector<std::string> keys = {"K1", "K2", "K3", "K\xD1"};
  const std::vector<std::string> numbers = {"OC-1", "OC-2", "OC-3", "OC-\xC3\x91"};
  struct Case {
    const char* name;
    std::vector<std::string> drawn;
    std::string subject;
  } cases[] = {
      {"none drawn", {}, ""},
      {"one order over pages", {"K2", "K2", "K2"}, "OC-2"},
      {"a listed order not drawn left out", {"K1", "K3"}, "OC-1, OC-3"},
      {"in drawing order", {"K3", "K1", "K1"}, "OC-3, OC-1"},
      {"a key with no number named by itself", {"K2", "X\xF1"}, "OC-2, X\xC3\xB1"},
      {"Windows-1252 key", {"K\xD1"}, "OC-\xC3\x91"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DrawnOrdersSubject(c.drawn, keys, numbers), c.subject) << c.name;

  std::vector<std::string> many_keys, many_numbers;
  for (int i = 1; i <= 51; ++i) {
    many_keys.push_back("K" + std::to_string(i));
    many_numbers.push_back("OC-" + std::to_string(i));
  }
  EXPECT_EQ(DrawnOrdersSubject(many_keys, many_keys, many_numbers), "OC-1 ... OC-51 (51 órdenes)");
  const std::vector<std::string> fifty(many_keys.begin(), many_keys.end() - 1);
  EXPECT_EQ(DrawnOrdersSubject(fifty, many_keys, many_numbers).rfind("OC-1, OC-2, ", 0), 0u);
}

// Without order numbers from the host the subject is the one it gave; with
// them, the orders the run started.
TEST(ArchivalSubjectTest, NamesTheRunsStartedOrdersWhenGivenTheirNumbers) {
  RunTally tally;
  const TallyScope scope(&tally);
  tally.OrderStarted("K2");
  tally.OrderStarted("K1");
  EXPECT_EQ(ArchivalSubject("OC-1, OC-2, OC-3"), "OC-1, OC-2, OC-3");
  tally.SetOrderNumbers(std::make_shared<const OrderNumbers>(
      OrderNumbers{{"K1", "K2", "K3"}, {"OC-1", "OC-2", "OC-3"}}));
  EXPECT_EQ(ArchivalSubject("OC-1, OC-2, OC-3"), "OC-2, OC-1");
}

}  // namespace
}  // namespace eoc::platform
