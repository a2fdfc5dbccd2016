/*
 * Builds the metadata and checks the fonts of a PDF/A-1b print file. Texts pass through
 * MetadataText, which makes them valid for XML and bounds their length, and then through Xml,
 * which escapes them for the packet ArchivalXmp assembles. CheckArchivalFonts stops at the first
 * font not embedded. ArchivalSubject takes the started orders and their numbers from the calling
 * thread's tally, so it must run on the thread of that run; DrawnOrdersSubject removes repeats and
 * OrdersSubject joins what is left.
 */
#include "platform/printer/archival_pdf.h"

#include <unordered_map>
#include <unordered_set>

#include "eoc/host_api/windows1252.h"
#include "platform/fonts/font_metrics.h"
#include "platform/run_tally.h"
#include "platform/runtime/windows1252_into.h"

namespace eoc::platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
// Orders a subject names one by one; past them, the first, the last and
// how many.
constexpr std::size_t kNamedOrders = 50;

// Surrogates are not tested here: DecodeUtf8 finds no well-formed sequence in their bytes, so
// MetadataText has already replaced them.
bool XmlAllows(char32_t c) {
  if (c < 0x20) return c == '\t' || c == '\n' || c == '\r';
  return c != 0xFFFE && c != 0xFFFF;
}

// A metadata text as XML character data. A carriage return is written as
// a reference: a parser reads a raw one as a line feed.
std::string Xml(const std::string& utf8) {
  std::string out;
  // Escaping comes after the cut, so no reference is ever split and the added characters do not
  // count towards kMetadataUnits. Going byte by byte is sound because every byte of a multi-byte
  // UTF-8 character is 0x80 or above and matches no case.
  for (const char c : MetadataText(utf8)) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      // Escaped because character data may not contain "]]>".
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      case '\r':
        out += "&#13;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace

std::string MetadataText(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t units = 0;
  for (std::size_t at = 0; at < utf8.size();) {
    const auto byte = static_cast<unsigned char>(utf8[at]);
    char32_t c = byte;
    // A byte that begins no well-formed sequence is replaced alone.
    const std::size_t n = byte < 0x80 ? 1 : DecodeUtf8(utf8, at, c);
    // Stepping one byte on a malformed sequence keeps the loop moving and tries the next byte
    // afresh: "ab\xE2\x82" gives "ab" and two U+FFFD.
    at += n ? n : 1;
    if (!n || !XmlAllows(c)) c = kReplacement;
    // Counted after the replacement, so a bad byte costs the one unit of U+FFFD.
    units += c >= 0x10000 ? 2 : 1;
    // Tested before appending, so a character that does not fit is dropped whole: with 31999 units
    // taken, one needing two makes 32001 and the text ends at 31999.
    if (units > kMetadataUnits) break;
    AppendUtf8(out, c);
  }
  return out;
}

std::string ArchivalXmp(const std::string& title, const ArchivalPdf& archival,
                        const std::string& created, const std::string& producer) {
  const std::string tool = Xml(producer), date = Xml(created);
  return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
         "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
         "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
         "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
         "<dc:format>application/pdf</dc:format>\n"
         "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">" +
         Xml(title) +
         "</rdf:li></rdf:Alt></dc:title>\n"
         "<dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">" +
         Xml(archival.subject) +
         "</rdf:li></rdf:Alt></dc:description>\n"
         "<dc:creator><rdf:Seq><rdf:li>" +
         Xml(archival.author) +
         "</rdf:li></rdf:Seq></dc:creator>\n"
         "</rdf:Description>\n"
         "<rdf:Description rdf:about=\"\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\">\n"
         "<pdf:Producer>" +
         tool +
         "</pdf:Producer>\n"
         "</rdf:Description>\n"
         "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">\n"
         "<xmp:CreatorTool>" +
         tool + "</xmp:CreatorTool>\n<xmp:CreateDate>" + date +
         "</xmp:CreateDate>\n<xmp:ModifyDate>" + date + "</xmp:ModifyDate>\n<xmp:MetadataDate>" +
         date +
         "</xmp:MetadataDate>\n"
         "</rdf:Description>\n"
         "<rdf:Description rdf:about=\"\" xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\">\n"
         "<pdfaid:part>1</pdfaid:part>\n"
         "<pdfaid:conformance>B</pdfaid:conformance>\n"
         "</rdf:Description>\n"
         "</rdf:RDF>\n"
         "</x:xmpmeta>\n"
         "<?xpacket end=\"w\"?>";
}

Status CheckArchivalFonts(std::span<const ArchivalFont> fonts) {
  for (const ArchivalFont& f : fonts) {
    if (f.embedded) continue;
    const std::string asked = Utf8From1252(f.asked.typeface);
    const FontFace& face = FindFace(f.asked.typeface, f.asked.weight >= 600, f.asked.italic);
    // With no family found, the typeface asked for stands in, which also leaves out the "pedida
    // como" part below.
    const std::string found = face.family.empty() ? asked : face.family;
    return Status::Refused("el archivo PDF/A no puede llevar la fuente \"" + found + "\"" +
                           (found != asked ? " (pedida como \"" + asked + "\")" : "") +
                           " sin incrustar (se dibujaría como " + f.name +
                           "); no se escribió el archivo");
  }
  return Status::Ok();
}

std::string OrdersSubject(std::span<const std::string> numbers) {
  // Exactly 50 orders are still listed; 51 give "OC-1 ... OC-51 (51 órdenes)". An empty list falls
  // through to an empty subject, so front() and back() always have an element.
  if (numbers.size() > kNamedOrders) {
    return numbers.front() + " ... " + numbers.back() + " (" + std::to_string(numbers.size()) +
           " órdenes)";
  }
  std::string subject;
  for (const std::string& n : numbers) subject += (subject.empty() ? "" : ", ") + n;
  return subject;
}

std::string DrawnOrdersSubject(std::span<const std::string> drawn,
                               std::span<const std::string> keys,
                               std::span<const std::string> numbers) {
  // The views point into the caller's strings, which must stay unchanged during the call. A key
  // listed twice keeps its first number, and keys beyond the end of `numbers` count as having
  // none.
  std::unordered_map<std::string_view, std::string_view> number_of;
  for (std::size_t i = 0; i < keys.size() && i < numbers.size(); ++i)
    number_of.try_emplace(keys[i], numbers[i]);
  std::unordered_set<std::string_view> seen;
  std::vector<std::string> named;
  for (const std::string& key : drawn) {
    // Repeats are dropped by key, not by number, so two keys sharing a number name it twice.
    if (!seen.insert(key).second) continue;
    const auto it = number_of.find(key);
    // Numbers are already UTF-8; a bare key is Windows-1252 and must be converted.
    named.push_back(it != number_of.end() ? std::string(it->second) : Utf8From1252(key));
  }
  return OrdersSubject(named);
}

std::string ArchivalSubject(const std::string& given) {
  const RunTally& tally = ThisThreadTally();
  const std::shared_ptr<const OrderNumbers>& numbers = tally.order_numbers();
  // Only missing order numbers bring back `given`; with numbers set but no order started, the
  // subject is empty.
  if (!numbers) return given;
  return DrawnOrdersSubject(tally.StartedOrders(), numbers->keys, numbers->numbers);
}

}  // namespace eoc::platform
