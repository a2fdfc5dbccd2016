/*
 * Makes copies of a PDF that each carry one deliberate change, using qpdf. A single table pairs
 * each change with the words expected from the checker; PdfaBreaks gives out the words and
 * WriteBroken picks a change by the same index. Both writers go through Write, which loads the
 * file, applies the change, saves the copy and turns an exception into false with its text. The
 * changes count on the input having the objects they touch, such as a font descriptor or an image.
 */
#include "testing/pdfa_breaks.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <exception>
#include <functional>
#include <stdexcept>

namespace eoc::test {
namespace {

using Change = std::function<void(QPDF&)>;

// A stream is judged by its dictionary, which is how an image is found by its /Subtype. A missing
// key comes back as null and so does not match.
bool IsA(QPDFObjectHandle o, const char* key, const char* name) {
  QPDFObjectHandle d = o.isStream() ? o.getDict() : o;
  return d.isDictionary() && d.getKey(key).isName() && d.getKey(key).getName() == name;
}

// The first indirect object of the kind; the break cannot be made without.
QPDFObjectHandle First(QPDF& pdf, const char* key, const char* name) {
  for (QPDFObjectHandle& o : pdf.getAllObjects())
    if (IsA(o, key, name)) return o;
  // Throwing makes Write return false, so a copy without its break is not taken for a broken one.
  throw std::runtime_error(std::string("the file holds no ") + key + " " + name);
}

QPDFObjectHandle FirstPage(QPDF& pdf) { return pdf.getAllPages().at(0); }
QPDFObjectHandle Info(QPDF& pdf) { return pdf.getTrailer().getKey("/Info"); }

// Only the first occurrence is replaced, and a text that is not found throws, for the same reason
// as in First.
void ReplaceXmp(QPDF& pdf, const std::string& from, const std::string& to) {
  QPDFObjectHandle m = pdf.getRoot().getKey("/Metadata");
  const auto data = m.getStreamData();
  std::string xmp(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
  const std::size_t at = xmp.find(from);
  if (at == std::string::npos) throw std::runtime_error("the packet holds no " + from);
  xmp.replace(at, from.size(), to);
  // The null filter and parameters mark the new data as plain. Otherwise a packet could keep a
  // /Filter that no longer fits its bytes.
  m.replaceStreamData(xmp, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
}

struct Entry {
  PdfaBreak told;
  Change change;
};

const std::vector<Entry>& Entries() {
  // Built once and never changed, so an index stays valid for the life of the program.
  static const std::vector<Entry> entries = {
      {{"font file removed", "no está incrustada"},
       [](QPDF& p) { First(p, "/Type", "/FontDescriptor").removeKey("/FontFile2"); }},
      {{"standard font beside", "Helvetica"},
       [](QPDF& p) {
         // The handles share the file's own objects, so replacing a key at the end of the chain
         // changes the document itself. The font need not be used on the page, because the checker
         // looks at dictionaries and not at page content.
         FirstPage(p)
             .getKey("/Resources")
             .getKey("/Font")
             .replaceKey("/F9", QPDFObjectHandle::parse(
                                    "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"));
       }},
      {{"CIDSet removed", "sin CIDSet"},
       [](QPDF& p) { First(p, "/Type", "/FontDescriptor").removeKey("/CIDSet"); }},
      {{"metadata removed", "no hay metadatos XMP"},
       [](QPDF& p) { p.getRoot().removeKey("/Metadata"); }},
      {{"metadata compressed", "filtrado"},
       [](QPDF& p) {
         // Only the dictionary changes; the data is not deflated to match. The checker reports the
         // presence of /Filter before it tries to read the stream.
         p.getRoot()
             .getKey("/Metadata")
             .getDict()
             .replaceKey("/Filter", QPDFObjectHandle::newName("/FlateDecode"));
       }},
      {{"metadata not well-formed", "no son XML bien formado"},
       [](QPDF& p) { ReplaceXmp(p, "application/pdf", "application\x01pdf"); }},
      {{"subject differs", "Subject \"OC-2\", dc:description \"OC-1\""},
       [](QPDF& p) { Info(p).replaceKey("/Subject", QPDFObjectHandle::newUnicodeString("OC-2")); }},
      {{"author differs in one character", "Author"},
       [](QPDF& p) {
         Info(p).replaceKey("/Author", QPDFObjectHandle::newUnicodeString("Compania"));
       }},
      {{"producer only in the packet", "Producer"},
       [](QPDF& p) { Info(p).removeKey("/Producer"); }},
      {{"creation date differs", "CreationDate"},
       [](QPDF& p) {
         // This date is well formed and normalises to 2020-01-01T00:00:00+00:00, so the pair
         // differs in value and not in form.
         Info(p).replaceKey("/CreationDate", QPDFObjectHandle::newString("D:20200101000000Z"));
       }},
      {{"part 2", "pdfaid:part es 2"},
       [](QPDF& p) { ReplaceXmp(p, "<pdfaid:part>1", "<pdfaid:part>2"); }},
      {{"conformance A", "pdfaid:conformance es A"},
       [](QPDF& p) { ReplaceXmp(p, "<pdfaid:conformance>B", "<pdfaid:conformance>A"); }},
      {{"output intent removed", "OutputIntent"},
       [](QPDF& p) { p.getRoot().removeKey("/OutputIntents"); }},
      {{"image with a soft mask", "SMask"},
       [](QPDF& p) {
         // Even /None is reported here: on an image the checker asks only whether the key exists,
         // while in an ExtGState it accepts /None.
         First(p, "/Subtype", "/Image")
             .getDict()
             .replaceKey("/SMask", QPDFObjectHandle::newName("/None"));
       }},
      {{"half-transparent fill", "ca 0.5"},
       [](QPDF& p) {
         // This replaces the page's whole /ExtGState entry, so graphics states named there before
         // are gone from the copy.
         FirstPage(p)
             .getKey("/Resources")
             .replaceKey("/ExtGState",
                         QPDFObjectHandle::parse("<< /G0 << /Type /ExtGState /ca 0.5 >> >>"));
       }},
      {{"multiply blend", "mezcla con /Multiply"},
       [](QPDF& p) {
         FirstPage(p)
             .getKey("/Resources")
             .replaceKey("/ExtGState",
                         QPDFObjectHandle::parse("<< /G0 << /Type /ExtGState /BM /Multiply >> >>"));
       }},
      {{"transparency group", "grupo de transparencia"},
       [](QPDF& p) {
         FirstPage(p).replaceKey("/Group",
                                 QPDFObjectHandle::parse("<< /S /Transparency /CS /DeviceRGB >>"));
       }},
  };
  return entries;
}

// The change runs before the writer is made, so a break that cannot be made leaves `out`
// untouched. `how` gets the writer just before writing, for settings such as encryption.
bool Write(const std::string& in, const Change& change, const std::function<void(QPDFWriter&)>& how,
           const std::string& out, std::string& error) {
  try {
    QPDF pdf;
    pdf.processFile(in.c_str());
    change(pdf);
    QPDFWriter w(pdf, out.c_str());
    // Streams are carried over as stored, so that the copy differs from its source by the change
    // and not by recompression.
    w.setStreamDataMode(qpdf_s_preserve);
    how(w);
    w.write();
    return true;
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
}

}  // namespace

// Taken from Entries in order, which keeps the index of a break the same here and in WriteBroken.
const std::vector<PdfaBreak>& PdfaBreaks() {
  static const std::vector<PdfaBreak> breaks = [] {
    std::vector<PdfaBreak> out;
    for (const Entry& e : Entries()) out.push_back(e.told);
    return out;
  }();
  return breaks;
}

bool WriteBroken(const std::string& in, std::size_t index, const std::string& out,
                 std::string& error) {
  if (index >= Entries().size()) {
    error = "no such break";
    return false;
  }
  return Write(
      in, Entries()[index].change, [](QPDFWriter&) {}, out, error);
}

bool WriteEncrypted(const std::string& in, const std::string& out, std::string& error) {
  return Write(
      in, [](QPDF&) {},
      [](QPDFWriter& w) {
        // The six flags and qpdf_r3p_full permit every use of the file; the last argument has the
        // metadata encrypted too.
        w.setR6EncryptionParameters("", "owner", true, true, true, true, true, true, qpdf_r3p_full,
                                    true);
      },
      out, error);
}

}  // namespace eoc::test
