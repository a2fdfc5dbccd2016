/*
 * Opens a PDF with qpdf and returns one Spanish sentence for each PDF/A-1b rule it finds broken.
 * PdfaRulesBroken tests the file as a whole and then runs four checks that append to one shared
 * list, so one finding does not hide the next. The font and transparency checks visit the
 * dictionaries through EachDictionary; the metadata check parses the XMP packet with Qt and
 * compares it with the document information. An exception from qpdf becomes an entry as well. An
 * empty list means only that these checks found nothing.
 */
#include "testing/pdfa_check.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <QString>
#include <QXmlStreamReader>
#include <exception>
#include <functional>
#include <map>
#include <set>

namespace eoc::test {
namespace {

using Problems = std::vector<std::string>;

// What the XMP packet says: element texts by qualified name (a list's
// first item for its property), and attributes of rdf:Description by
// qualified name.
struct Xmp {
  std::map<std::string, std::string> values;
  std::string error;  // the parser's complaint; empty when well-formed
};

// Text is filed under the property that owns it. For a title kept as a list, the open elements end
// in dc:title, rdf:Alt, rdf:li, so the owner is the third from the end; for a plain element it is
// the last one.
Xmp ParseXmp(const std::string& bytes) {
  Xmp out;
  QXmlStreamReader reader(QByteArray::fromStdString(bytes));
  // The path of elements from the root to the current one, pushed at each start and popped at each
  // end.
  std::vector<std::string> open;
  std::set<std::string> listed;  // properties whose first item was read
  while (!reader.atEnd()) {
    reader.readNext();
    if (reader.isStartElement()) {
      open.push_back(reader.qualifiedName().toString().toStdString());
      if (open.back() == "rdf:Description") {
        for (const QXmlStreamAttribute& a : reader.attributes()) {
          const std::string name = a.qualifiedName().toString().toStdString();
          if (name.rfind("rdf:", 0) != 0 && name.rfind("xmlns", 0) != 0)
            out.values[name] = a.value().toString().toStdString();
        }
      }
    } else if (reader.isEndElement()) {
      // The property is marked when its first item closes, not when its text begins, because the
      // reader may deliver one text in several pieces. The size test keeps the index in range.
      if (open.size() >= 3 && open.back() == "rdf:li") listed.insert(open[open.size() - 3]);
      open.pop_back();
    } else if (reader.isCharacters() && !open.empty()) {
      const bool item = open.back() == "rdf:li" && open.size() >= 3;
      const std::string owner = item ? open[open.size() - 3] : open.back();
      if (item && listed.count(owner)) continue;  // only the first item
      // Outside list items, blanks are taken for indentation between elements and skipped; inside
      // an item they belong to the value.
      if (!item && reader.isWhitespace()) continue;
      // Appending joins the pieces. An element without text leaves no entry at all, so the
      // comparison later sees it as absent.
      out.values[owner] += reader.text().toString().toStdString();
    }
  }
  if (reader.hasError()) out.error = reader.errorString().toStdString();
  return out;
}

// A date as "YYYY-MM-DDThh:mm:ss+hh:mm", from the document information's
// form ("D:YYYYMMDDHHmmSSOHH'mm'") or XMP's ("YYYY-MM-DDThh:mm:ssZ"), so
// that the two compare; empty when it is neither.
std::string NormalDate(std::string s) {
  // D:20240131120000-05'00' and 2024-01-31T12:00:00-05:00 both give 2024-01-31T12:00:00-05:00. A Z
  // or a missing zone counts as +00:00. Zones are not converted, so the same moment written in two
  // zones gives two different texts.
  std::string digits, zone = "+00:00";
  if (s.rfind("D:", 0) == 0) s = s.substr(2);
  std::size_t i = 0;
  // Stopping at the fourteenth digit leaves a following minus for the zone; before that point a
  // minus is only a separator.
  for (; i < s.size() && digits.size() < 14; ++i) {
    if (s[i] >= '0' && s[i] <= '9')
      digits += s[i];
    else if (s[i] != '-' && s[i] != ':' && s[i] != 'T')
      break;
  }
  if (digits.size() != 14) return {};
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    std::string z;
    for (std::size_t k = i + 1; k < s.size(); ++k)
      if (s[k] >= '0' && s[k] <= '9') z += s[k];
    // A zone needs both hours and minutes: +05 alone has two digits and makes the whole date
    // empty.
    if (z.size() != 4) return {};
    zone = std::string(1, s[i]) + z.substr(0, 2) + ":" + z.substr(2);
  }
  return digits.substr(0, 4) + "-" + digits.substr(4, 2) + "-" + digits.substr(6, 2) + "T" +
         digits.substr(8, 2) + ":" + digits.substr(10, 2) + ":" + digits.substr(12, 2) + zone;
}

std::string Describe(const QPDFObjectHandle& o) {
  // An indirect object is told by its number and generation, such as "el objeto 12 0"; a direct
  // one has no number to give.
  return o.isIndirect() ? "el objeto " + o.getObjGen().unparse(' ') : "un objeto directo";
}

// Every dictionary in the file, indirect or held inside another object,
// once each (a stream by its dictionary, told with the stream).
void EachDictionary(QPDF& pdf,
                    const std::function<void(QPDFObjectHandle, const QPDFObjectHandle&)>& f) {
  // The walk stops at indirect references, because getAllObjects hands over those objects in turn.
  // Following them would report dictionaries twice and never end on a cycle such as page to parent
  // to page. The owner passed along is the numbered object that a message can name when the
  // dictionary itself is direct.
  std::function<void(QPDFObjectHandle, const QPDFObjectHandle&)> walk =
      [&](QPDFObjectHandle o, const QPDFObjectHandle& owner) {
        if (o.isStream()) {
          f(o.getDict(), o);
          for (auto& [key, value] : o.getDict().getDictAsMap())
            if (!value.isIndirect()) walk(value, owner);
        } else if (o.isDictionary()) {
          f(o, owner);
          for (auto& [key, value] : o.getDictAsMap())
            if (!value.isIndirect()) walk(value, owner);
        } else if (o.isArray()) {
          for (QPDFObjectHandle& item : o.getArrayAsVector())
            if (!item.isIndirect()) walk(item, owner);
        }
      };
  for (QPDFObjectHandle& o : pdf.getAllObjects()) walk(o, o);
}

// qpdf gives null for a missing key, so absence is simply false.
bool NameIs(QPDFObjectHandle dict, const char* key, const char* name) {
  QPDFObjectHandle v = dict.getKey(key);
  return v.isName() && v.getName() == name;
}

void CheckFonts(QPDF& pdf, Problems& out) {
  EachDictionary(pdf, [&](QPDFObjectHandle d, const QPDFObjectHandle& owner) {
    if (!NameIs(d, "/Type", "/Font")) return;
    QPDFObjectHandle subtype = d.getKey("/Subtype");
    const std::string kind = subtype.isName() ? subtype.getName() : "";
    // A composite font is embedded through its descendant; a Type 3 font
    // is its own drawing.
    if (kind == "/Type0" || kind == "/Type3") {
      // Both kinds leave before the descriptor test. The descendant of a Type0 font is a /Font
      // dictionary of its own and comes through this check separately.
      if (kind == "/Type0" && !d.getKey("/DescendantFonts").isArray())
        out.push_back("la fuente " + Describe(owner) + " no tiene DescendantFonts");
      return;
    }
    // The name keeps its leading slash: in /ABCDEF+Arial the capitals stand at 1 to 6 and the plus
    // at 7, which is what the subset test below relies on.
    const std::string base = d.getKey("/BaseFont").isName() ? d.getKey("/BaseFont").getName() : "";
    QPDFObjectHandle descriptor = d.getKey("/FontDescriptor");
    // A standard font named without a descriptor, such as a bare Helvetica, ends here; there is
    // nothing further to look into.
    if (!descriptor.isDictionary()) {
      out.push_back("la fuente " + base + " (" + Describe(owner) +
                    ") no está incrustada: no tiene FontDescriptor");
      return;
    }
    // One of the three is enough, since the key depends on the format of the font program. The
    // check goes on after a missing one, so the same font can also be told for its CIDSet.
    if (!descriptor.getKey("/FontFile").isStream() && !descriptor.getKey("/FontFile2").isStream() &&
        !descriptor.getKey("/FontFile3").isStream()) {
      out.push_back("la fuente " + base + " (" + Describe(owner) +
                    ") no está incrustada: su FontDescriptor no tiene FontFile, FontFile2 ni "
                    "FontFile3");
    }
    // A subset's name begins with six capitals and "+".
    const bool subset = base.size() > 8 && base[7] == '+' &&
                        base.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ", 1) == 7;
    if (subset && (kind == "/CIDFontType0" || kind == "/CIDFontType2") &&
        !descriptor.getKey("/CIDSet").isStream())
      out.push_back("la fuente CID " + base + " es un subconjunto sin CIDSet");
  });
}

void CheckTransparency(QPDF& pdf, Problems& out) {
  EachDictionary(pdf, [&](QPDFObjectHandle d, const QPDFObjectHandle& owner) {
    // On an image the key alone counts, whatever its value.
    if (NameIs(d, "/Subtype", "/Image") && d.hasKey("/SMask"))
      out.push_back("la imagen " + Describe(owner) + " tiene SMask (transparencia)");
    // Looked for in every dictionary, not just in graphics states. With /ca 0.5 the line says "ca
    // 0.5", as key + 1 drops the slash; a value of 1 is opaque and passes.
    for (const char* key : {"/CA", "/ca"}) {
      QPDFObjectHandle v = d.getKey(key);
      if (v.isNumber() && v.getNumericValue() < 1)
        out.push_back(Describe(owner) + " tiene " + std::string(key + 1) + " " + v.unparse() +
                      " (transparencia)");
    }
    if (NameIs(d, "/Type", "/ExtGState")) {
      // Here /None is accepted, because in a graphics state it means that no mask applies.
      QPDFObjectHandle mask = d.getKey("/SMask");
      if (!mask.isNull() && !(mask.isName() && mask.getName() == "/None"))
        out.push_back("el ExtGState " + Describe(owner) + " tiene SMask (transparencia)");
      QPDFObjectHandle bm = d.getKey("/BM");
      if (bm.isName() && bm.getName() != "/Normal" && bm.getName() != "/Compatible")
        out.push_back("el ExtGState " + Describe(owner) + " mezcla con " + bm.getName());
    }
    // The group is told with the object that holds it, which may be a page or a form stream.
    QPDFObjectHandle group = d.getKey("/Group");
    if (group.isDictionary() && NameIs(group, "/S", "/Transparency"))
      out.push_back(Describe(owner) + " tiene un grupo de transparencia");
  });
}

// The decoded bytes of `stream`; false, told with `what` before the reason,
// when they cannot be read.
bool StreamBytes(QPDFObjectHandle stream, const char* what, std::string& bytes, Problems& out) {
  // qpdf throws when a stream cannot be decoded. Catching it here costs one line in the list and
  // lets the remaining checks run, where the outer handler would end them all.
  try {
    const auto data = stream.getStreamData();
    bytes.assign(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
    return true;
  } catch (const std::exception& e) {
    out.push_back(std::string(what) + ": " + e.what());
    return false;
  }
}

void CheckOutputIntent(QPDFObjectHandle root, Problems& out) {
  QPDFObjectHandle intents = root.getKey("/OutputIntents");
  if (intents.isArray()) {
    for (QPDFObjectHandle& intent : intents.getArrayAsVector()) {
      // Intents of other kinds are passed over. The first GTS_PDFA1 intent decides: each path
      // after this line returns, so the closing message is reached only when there is none.
      if (!intent.isDictionary() || !NameIs(intent, "/S", "/GTS_PDFA1")) continue;
      QPDFObjectHandle profile = intent.getKey("/DestOutputProfile");
      if (!profile.isStream()) {
        out.push_back("la intención de salida GTS_PDFA1 no tiene perfil ICC (DestOutputProfile)");
        return;
      }
      // An ICC header is 128 bytes long. The length is tested first because comparing at 36 in a
      // shorter text could throw.
      std::string icc;
      if (!StreamBytes(profile, "el perfil ICC no se puede leer", icc, out)) return;
      // An ICC profile is marked "acsp" at byte 36.
      if (icc.size() < 128 || icc.compare(36, 4, "acsp") != 0)
        out.push_back("DestOutputProfile no es un perfil ICC");
      return;
    }
  }
  out.push_back("no hay intención de salida (OutputIntent) GTS_PDFA1");
}

// The metadata and the document information, text by text.
void CheckMetadata(QPDF& pdf, QPDFObjectHandle root, Problems& out) {
  QPDFObjectHandle metadata = root.getKey("/Metadata");
  if (!metadata.isStream()) {
    out.push_back("no hay metadatos XMP (Metadata en el catálogo)");
    return;
  }
  // Told without returning, since a filtered packet can usually still be decoded and compared.
  if (metadata.getDict().hasKey("/Filter"))
    out.push_back("el flujo de metadatos XMP está filtrado (Filter)");
  std::string bytes;
  if (!StreamBytes(metadata, "los metadatos XMP no se pueden leer", bytes, out)) return;
  const Xmp xmp = ParseXmp(bytes);
  // A packet that breaks off leaves only some of its values, and comparing those would report
  // differences that are not there.
  if (!xmp.error.empty()) {
    out.push_back("los metadatos XMP no son XML bien formado: " + xmp.error);
    return;
  }
  // A missing property reads as "(ninguno)", so an absent part fails the test below and is told as
  // "pdfaid:part es (ninguno), no 1".
  auto value = [&](const char* name) {
    const auto it = xmp.values.find(name);
    return it == xmp.values.end() ? std::string("(ninguno)") : it->second;
  };
  if (value("pdfaid:part") != "1")
    out.push_back("pdfaid:part es " + value("pdfaid:part") + ", no 1");
  if (value("pdfaid:conformance") != "B")
    out.push_back("pdfaid:conformance es " + value("pdfaid:conformance") + ", no B");

  QPDFObjectHandle info = pdf.getTrailer().getKey("/Info");
  struct Pair {
    const char* info;
    const char* xmp;
    bool date;
  } pairs[] = {
      {"/Title", "dc:title", false},         {"/Author", "dc:creator", false},
      {"/Subject", "dc:description", false}, {"/Creator", "xmp:CreatorTool", false},
      {"/Producer", "pdf:Producer", false},  {"/CreationDate", "xmp:CreateDate", true},
      {"/ModDate", "xmp:ModifyDate", true},
  };
  for (const Pair& p : pairs) {
    // Without a document information dictionary each entry counts as absent, and any property the
    // packet does hold is then a mismatch.
    QPDFObjectHandle v = info.isDictionary() ? info.getKey(p.info) : QPDFObjectHandle::newNull();
    const bool in_info = v.isString();
    const bool in_xmp = xmp.values.count(p.xmp) > 0;
    // Absent on both sides is agreement; present on one side only is not.
    if (!in_info && !in_xmp) continue;
    // PDF strings may be stored in PDFDocEncoding or UTF-16; as UTF-8 they compare byte for byte
    // with the packet's values.
    const std::string a = in_info ? v.getUTF8Value() : "(ninguno)", b = value(p.xmp);
    // Dates compare in normal form, so D:20240131120000Z equals 2024-01-31T12:00:00Z. Two
    // unreadable dates both normalise to empty, and the last test keeps them from passing as
    // equal.
    const bool same = in_info && in_xmp &&
                      (p.date ? NormalDate(a) == NormalDate(b) && !NormalDate(a).empty() : a == b);
    if (!same) {
      out.push_back(std::string("la información del documento no coincide con XMP: ") +
                    (p.info + 1) + " \"" + a + "\", " + p.xmp + " \"" + b + "\"");
    }
  }
}

}  // namespace

std::vector<std::string> PdfaRulesBroken(const std::string& path) {
  Problems out;
  QPDF pdf;
  // Keeps qpdf from printing its own warnings about a damaged file; what is found goes into the
  // returned list.
  pdf.setSuppressWarnings(true);
  try {
    pdf.processFile(path.c_str());
    if (pdf.isEncrypted()) out.push_back("el archivo está cifrado");
    // Versions are compared as text, which orders them correctly as long as each part has one
    // digit: "1.7" is above "1.4".
    if (pdf.getPDFVersion() > "1.4")
      out.push_back("la versión del archivo es " + pdf.getPDFVersion() + ", más que 1.4");
    // The order of the tests matters: the items are asked for only once the value is known to be
    // an array of two.
    QPDFObjectHandle id = pdf.getTrailer().getKey("/ID");
    if (!id.isArray() || id.getArrayNItems() != 2 || !id.getArrayItem(0).isString() ||
        !id.getArrayItem(1).isString())
      out.push_back("el tráiler no tiene identificador (ID) de dos cadenas");
    QPDFObjectHandle root = pdf.getRoot();
    CheckMetadata(pdf, root, out);
    CheckOutputIntent(root, out);
    CheckFonts(pdf, out);
    CheckTransparency(pdf, out);
  } catch (const std::exception& e) {
    // Entries gathered before the exception stay in the list. A file that qpdf cannot open at all
    // gives this one entry.
    out.push_back(std::string("qpdf no puede leer el archivo: ") + e.what());
  }
  return out;
}

}  // namespace eoc::test
