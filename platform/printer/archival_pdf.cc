#include "platform/printer/archival_pdf.h"

#include <QString>

namespace eoc::platform {
namespace {

QString Xml(const std::string& utf8) {
  return QString::fromUtf8(MetadataText(utf8)).toHtmlEscaped();
}

}  // namespace

std::string MetadataText(const std::string& utf8) {
  std::string out;
  for (const char c : utf8) {
    if (static_cast<unsigned char>(c) < 0x20)
      out += "\xEF\xBF\xBD";
    else
      out += c;
  }
  return out;
}

std::string ArchivalXmp(const std::string& title, const ArchivalPdf& archival,
                        const std::string& created, const std::string& producer) {
  const QString xmp =
      QStringLiteral(
          "<?xpacket begin=\"\uFEFF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
          "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
          "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
          "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
          "<dc:format>application/pdf</dc:format>\n"
          "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">%1</rdf:li></rdf:Alt></dc:title>\n"
          "<dc:description><rdf:Alt><rdf:li "
          "xml:lang=\"x-default\">%2</rdf:li></rdf:Alt></dc:description>\n"
          "<dc:creator><rdf:Seq><rdf:li>%3</rdf:li></rdf:Seq></dc:creator>\n"
          "</rdf:Description>\n"
          "<rdf:Description rdf:about=\"\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\">\n"
          "<pdf:Producer>%5</pdf:Producer>\n"
          "</rdf:Description>\n"
          "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">\n"
          "<xmp:CreatorTool>%5</xmp:CreatorTool>\n"
          "<xmp:CreateDate>%4</xmp:CreateDate>\n"
          "<xmp:ModifyDate>%4</xmp:ModifyDate>\n"
          "<xmp:MetadataDate>%4</xmp:MetadataDate>\n"
          "</rdf:Description>\n"
          "<rdf:Description rdf:about=\"\" xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\">\n"
          "<pdfaid:part>1</pdfaid:part>\n"
          "<pdfaid:conformance>B</pdfaid:conformance>\n"
          "</rdf:Description>\n"
          "</rdf:RDF>\n"
          "</x:xmpmeta>\n"
          "<?xpacket end=\"w\"?>")
          .arg(Xml(title), Xml(archival.subject), Xml(archival.author), Xml(created),
               Xml(producer));
  return xmp.toStdString();
}

}  // namespace eoc::platform
