#include "platform/printer/pdf_document.h"

#include <QColorSpace>
#include <QString>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string_view>

#include "platform/files/write_all.h"
#include "platform/metafile/wmf_format.h"
#include "platform/printer/archival_pdf.h"
#include "platform/printer/pdf_deflate.h"
#include "platform/printer/pdf_font.h"

namespace eoc::platform {
namespace {

constexpr long kInfo = 1, kCatalog = 2, kPageTree = 3;
// Objects a font takes: the font, its CIDFont, descriptor, font file, map to
// glyphs, map to characters and set of codes.
constexpr long kFontObjects = 7;
// Page contents are compressed fast: they are most of the file's bytes made
// anew for each file.
constexpr int kContentLevel = 1;
constexpr std::size_t kFlushAt = 256 << 10;
// The slant of an oblique drawn for a face that has none.
constexpr double kSlant = 0.2;

void AppendNumber(std::string& out, double v) {
  char b[32];
  const auto r = std::to_chars(b, b + sizeof b, v, std::chars_format::fixed, 2);
  char* end = r.ptr;
  if (std::memchr(b, '.', static_cast<std::size_t>(end - b))) {
    while (end[-1] == '0') --end;
    if (end[-1] == '.') --end;
  }
  if (end - b == 2 && b[0] == '-' && b[1] == '0') b[0] = '0', end = b + 1;  // "-0"
  out.append(b, end);
}

void AppendInt(std::string& out, long v) {
  char b[24];
  out.append(b, std::to_chars(b, b + sizeof b, v).ptr);
}

void AppendNumbers(std::string& out, std::initializer_list<double> values) {
  for (const double v : values) {
    AppendNumber(out, v);
    out += ' ';
  }
}

// A PDF text string: literal when plain ASCII, otherwise UTF-16BE.
std::string TextString(const std::string& utf8) {
  bool plain = true;
  for (const unsigned char c : utf8) plain = plain && c >= 0x20 && c < 0x7F;
  std::string out;
  if (plain) {
    out = "(";
    for (const char c : utf8) {
      if (c == '(' || c == ')' || c == '\\') out += '\\';
      out += c;
    }
    return out + ")";
  }
  out = "<FEFF";
  char b[8];
  for (const char16_t u :
       QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).toStdU16String()) {
    std::snprintf(b, sizeof b, "%04X", static_cast<unsigned>(u));
    out += b;
  }
  return out + ">";
}

// A time in UTC in `format` (strftime's).
std::string UtcTime(std::time_t t, const char* format) {
  std::tm tm{};
  gmtime_r(&t, &tm);
  char b[32];
  std::strftime(b, sizeof b, format, &tm);
  return b;
}
std::string PdfDate(std::time_t t) { return UtcTime(t, "D:%Y%m%d%H%M%SZ"); }
std::string XmpDate(std::time_t t) { return UtcTime(t, "%Y-%m-%dT%H:%M:%SZ"); }

// The four hexadecimal digits of each code (a Windows-1252 byte).
const std::array<std::array<char, 4>, 256>& CodeHex() {
  static const auto table = [] {
    std::array<std::array<char, 4>, 256> t{};
    const char* digits = "0123456789ABCDEF";
    for (int b = 0; b < 256; ++b)
      t[static_cast<std::size_t>(b)] = {'0', '0', digits[b >> 4], digits[b & 15]};
    return t;
  }();
  return table;
}

std::size_t PixelHash(const DrawImage& im) {
  return std::hash<std::string_view>{}(
             std::string_view(reinterpret_cast<const char*>(im.bgr.data()), im.bgr.size())) ^
         static_cast<std::size_t>(im.pixel_w) * 31 ^ static_cast<std::size_t>(im.pixel_h);
}

}  // namespace

PdfDocument::PdfDocument(int fd, PdfDocumentInfo info, std::string unwritable)
    : fd_(fd), info_(std::move(info)), unwritable_(std::move(unwritable)) {
  // A binary comment second, so that the file is taken as binary.
  out_ = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  offsets_.assign(static_cast<std::size_t>(next_object_), 0);
}

void PdfDocument::BeginObject(long number) {
  if (offsets_.size() <= static_cast<std::size_t>(number))
    offsets_.resize(static_cast<std::size_t>(number) + 1, 0);
  offsets_[static_cast<std::size_t>(number)] = written_ + static_cast<long>(out_.size());
  AppendInt(out_, number);
  out_ += " 0 obj\n";
}

void PdfDocument::AppendStream(long number, const std::string& dictionary,
                               const std::string& data) {
  BeginObject(number);
  out_ += "<<\n";
  out_ += dictionary;
  out_ += "/Length ";
  AppendInt(out_, static_cast<long>(data.size()));
  out_ += "\n>>\nstream\n";
  out_ += data;
  out_ += "\nendstream\nendobj\n";
}

Status PdfDocument::Flush(bool always) {
  if (failed_) return Status::IoError(unwritable_);
  if (!always && out_.size() < kFlushAt) return Status::Ok();
  if (const int error = WriteAll(fd_, out_); error != 0) {
    failed_ = true;
    return Status::IoError(unwritable_ + " (" + std::strerror(error) + ")");
  }
  written_ += static_cast<long>(out_.size());
  out_.clear();
  return Status::Ok();
}

PdfDocument::FontUse& PdfDocument::Use(const PdfFont& font) {
  auto [it, added] = fonts_.try_emplace(&font);
  if (added) {
    it->second.resource = static_cast<int>(fonts_.size()) - 1;
    it->second.object = next_object_;
    next_object_ += font.embedded ? kFontObjects : 1;
  }
  return it->second;
}

long PdfDocument::ImageObject(const DrawImage& im) {
  const std::size_t hash = PixelHash(im);
  for (auto [at, end] = images_.equal_range(hash); at != end; ++at)
    if (at->second.pixel_w == im.pixel_w && at->second.pixel_h == im.pixel_h &&
        at->second.bgr == im.bgr)
      return at->second.object;
  // Rows top down, red green blue.
  std::string rgb;
  rgb.reserve(static_cast<std::size_t>(im.pixel_w) * static_cast<std::size_t>(im.pixel_h) * 3);
  const auto stride = static_cast<std::size_t>(wmf::DibStride(im.pixel_w));
  for (int row = im.pixel_h - 1; row >= 0; --row) {
    const std::uint8_t* src = im.bgr.data() + stride * static_cast<std::size_t>(row);
    for (int x = 0; x < im.pixel_w; ++x) {
      rgb += static_cast<char>(src[3 * x + 2]);
      rgb += static_cast<char>(src[3 * x + 1]);
      rgb += static_cast<char>(src[3 * x]);
    }
  }
  std::string packed;
  const bool deflated = Deflate(rgb, 6, packed);
  const long object = NewObject();
  std::string dictionary = "/Type /XObject\n/Subtype /Image\n/Width " + std::to_string(im.pixel_w) +
                           "\n/Height " + std::to_string(im.pixel_h) +
                           "\n/ColorSpace /DeviceRGB\n/BitsPerComponent 8\n";
  if (deflated) dictionary += "/Filter /FlateDecode\n";
  AppendStream(object, dictionary, deflated ? packed : rgb);
  images_.emplace(hash, Image{im.pixel_w, im.pixel_h, im.bgr, object});
  return object;
}

Status PdfDocument::AddPage(const PageDrawing& page) {
  const double width = page.width * 0.072, height = page.height * 0.072;  // points
  std::string& c = content_;
  c.clear();
  // Page units from here on: thousandths of an inch, down from the top.
  c += "0.072 0 0 -0.072 0 ";
  AppendNumber(c, height);
  c += " cm\n";

  std::vector<long> images;
  for (const DrawImage& im : page.images) {
    // A picture short of its pixels (a drawing not read from a page image)
    // is left out.
    if (im.pixel_w <= 0 || im.pixel_h <= 0 ||
        im.bgr.size() < static_cast<std::size_t>(wmf::DibStride(im.pixel_w)) *
                            static_cast<std::size_t>(im.pixel_h))
      continue;
    const long object = ImageObject(im);
    std::size_t k = 0;
    while (k < images.size() && images[k] != object) ++k;
    if (k == images.size()) images.push_back(object);
    c += "q ";
    AppendNumbers(c, {double(im.w), 0, 0, double(-im.h), double(im.x), double(im.y + im.h)});
    c += "cm /Im";
    AppendInt(c, static_cast<long>(k));
    c += " Do Q\n";
  }

  if (!page.lines.empty()) {
    c += "0 G 0 J ";
    AppendInt(c, wmf::kPenWidth);
    c += " w\n";
    for (const DrawLine& l : page.lines) {
      AppendNumbers(c, {double(l.x1), double(l.y1)});
      c += "m ";
      AppendNumbers(c, {double(l.x2), double(l.y2)});
      c += "l\n";
    }
    c += "S\n";
  }

  // Texts in their fonts; underlines after them.
  std::vector<int> used;  // resources of the page's fonts
  std::string underlines;
  // Texts come in runs of one font: the font is looked up when it changes.
  const PageFont* asked = nullptr;
  const PdfFont* found = nullptr;
  const PdfFont* current = nullptr;
  FontUse* current_use = nullptr;
  int current_em = 0;
  bool bold_stroke = false;
  if (!page.texts.empty()) c += "BT\n0 g\n";
  for (const DrawText& t : page.texts) {
    if (t.text.empty()) continue;
    if (!asked || !(*asked == t.font)) {
      asked = &t.font;
      found = &PdfFontFor(t.font);
    }
    const PdfFont& font = *found;
    const int em = -wmf::FontHeight(t.font.size_pt);
    if (&font != current || em != current_em) {
      FontUse& use = Use(font);
      current_use = &use;
      c += "/F";
      AppendInt(c, use.resource);
      c += ' ';
      AppendInt(c, em);
      c += " Tf\n";
      // A bold drawn for a face that has none: outlines stroked as well.
      if (font.embolden) {
        c += "2 Tr ";
        AppendNumber(c, em / 30.0);
        c += " w\n";
      } else if (bold_stroke) {
        c += "0 Tr\n";
      }
      bold_stroke = font.embolden;
      current = &font;
      current_em = em;
      if (std::find(used.begin(), used.end(), use.resource) == used.end())
        used.push_back(use.resource);
    }
    const double baseline = t.y + font.ascent * em / 1000.0;
    c += "1 0 ";
    AppendNumbers(c, {font.slant ? kSlant : 0.0, -1.0, double(t.x), baseline});
    c += "Tm ";
    c += '<';
    const auto& hex = CodeHex();
    for (const unsigned char b : t.text) {
      current_use->codes.set(b);
      if (font.embedded)
        c.append(hex[b].data(), 4);
      else
        c.append(hex[b].data() + 2, 2);
    }
    c += "> Tj\n";
    if (t.font.underline) {
      long units = 0;
      for (const unsigned char b : t.text) units += font.advance[b];
      const double thick = font.underline_thickness * em / 1000.0;
      const double centre = baseline - font.underline_position * em / 1000.0;
      AppendNumbers(underlines,
                    {double(t.x), centre - thick / 2, double(units) * em / 1000.0, thick});
      underlines += "re f\n";
    }
  }
  if (!page.texts.empty()) c += "ET\n";
  if (!underlines.empty()) c += "0 g\n" + underlines;

  const long content = NewObject();
  if (Deflate(c, kContentLevel, packed_)) {
    AppendStream(content, "/Filter /FlateDecode\n", packed_);
  } else {
    AppendStream(content, "", c);
  }
  const long object = NewObject();
  page_objects_.push_back(object);
  BeginObject(object);
  out_ += "<<\n/Type /Page\n/Parent 3 0 R\n/MediaBox [0 0 ";
  AppendNumbers(out_, {width, height});
  out_ += "]\n/Resources <<\n/ProcSet [/PDF /Text /ImageC]\n";
  if (!used.empty()) {
    out_ += "/Font <<";
    for (const int r : used) {
      for (const auto& [font, use] : fonts_) {
        if (use.resource != r) continue;
        out_ += " /F";
        AppendInt(out_, r);
        out_ += ' ';
        AppendInt(out_, use.object);
        out_ += " 0 R";
      }
    }
    out_ += " >>\n";
  }
  if (!images.empty()) {
    out_ += "/XObject <<";
    for (std::size_t k = 0; k < images.size(); ++k) {
      out_ += " /Im";
      AppendInt(out_, static_cast<long>(k));
      out_ += ' ';
      AppendInt(out_, images[k]);
      out_ += " 0 R";
    }
    out_ += " >>\n";
  }
  out_ += ">>\n/Contents ";
  AppendInt(out_, content);
  out_ += " 0 R\n>>\nendobj\n";
  return Flush(false);
}

void PdfDocument::WriteFont(const PdfFont& font, const FontUse& use) {
  const long n = use.object;
  const std::string ref = " 0 R\n";
  if (!font.embedded) {
    BeginObject(n);
    out_ += "<<\n/Type /Font\n/Subtype /Type1\n/BaseFont /" + font.name +
            "\n/Encoding /WinAnsiEncoding\n/FirstChar 0\n/LastChar 255\n/Widths " + font.widths +
            "\n>>\nendobj\n";
    return;
  }
  const std::shared_ptr<const PdfFontSubset> subset = font.Subset(use.codes);
  // Object n + 4: the map from CIDs to glyphs, or for a font whose CIDs are
  // its glyphs the encoding from codes to CIDs.
  const std::string encoding =
      font.cids_are_glyphs ? std::to_string(n + 4) + " 0 R" : std::string("/Identity-H");
  BeginObject(n);
  out_ += "<<\n/Type /Font\n/Subtype /Type0\n/BaseFont /" + subset->name + "\n/Encoding " +
          encoding + "\n/DescendantFonts [" + std::to_string(n + 1) + " 0 R]\n" + "/ToUnicode " +
          std::to_string(n + 5) + ref + ">>\nendobj\n";
  BeginObject(n + 1);
  out_ += "<<\n/Type /Font\n/Subtype /" + font.cid_font_type + "\n/BaseFont /" + subset->name +
          "\n/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>\n" +
          "/FontDescriptor " + std::to_string(n + 2) + ref + "/DW 0\n/W " + subset->widths + "\n" +
          (font.cids_are_glyphs ? "" : "/CIDToGIDMap " + std::to_string(n + 4) + ref) +
          ">>\nendobj\n";
  BeginObject(n + 2);
  out_ += "<<\n/Type /FontDescriptor\n/FontName /" + subset->name + "\n" + font.descriptor + "/" +
          font.font_file_key + " " + std::to_string(n + 3) + ref + "/CIDSet " +
          std::to_string(n + 6) + ref + ">>\nendobj\n";
  AppendStream(
      n + 3,
      font.font_file_subtype +
          (font.cids_are_glyphs ? std::string()
                                : "/Length1 " + std::to_string(subset->font_file_length) + "\n") +
          (subset->compressed ? "/Filter /FlateDecode\n" : ""),
      subset->font_file);
  if (font.cids_are_glyphs) {
    AppendStream(n + 4,
                 "/Type /CMap\n/CMapName /EOC-Windows1252-Glyphs\n"
                 "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>\n"
                 "/Filter /FlateDecode\n",
                 font.encoding);
  } else {
    AppendStream(n + 4, "", font.cid_to_gid);
  }
  AppendStream(n + 5, "/Filter /FlateDecode\n", font.to_unicode);
  AppendStream(n + 6, "", subset->cid_set);
}

Status PdfDocument::End() {
  for (const auto& [font, use] : fonts_) {
    WriteFont(*font, use);
    if (Status s = Flush(false); !s.ok()) return s;
  }
  BeginObject(kPageTree);
  out_ += "<<\n/Type /Pages\n/Kids [\n";
  for (const long p : page_objects_) {
    AppendInt(out_, p);
    out_ += " 0 R\n";
  }
  out_ += "]\n/Count " + std::to_string(page_objects_.size()) + "\n>>\nendobj\n";

  const ArchivalPdf& a = info_.archival;
  BeginObject(kInfo);
  out_ += "<<\n/Title " + TextString(info_.title) + "\n/Creator " + TextString(info_.creator) +
          "\n/Producer " + TextString(info_.creator) + "\n";
  if (a.enabled) {
    out_ += "/Subject " + TextString(MetadataText(a.subject)) + "\n/Author " +
            TextString(MetadataText(a.author)) + "\n";
  }
  const std::string date = PdfDate(info_.created);
  out_ += "/CreationDate (" + date + ")\n/ModDate (" + date + ")\n>>\nendobj\n";

  long metadata = 0, profile = 0;
  if (a.enabled) {
    metadata = NewObject();
    AppendStream(metadata, "/Type /Metadata\n/Subtype /XML\n",
                 ArchivalXmp(info_.title, a, XmpDate(info_.created), info_.creator));
    profile = NewObject();
    const QByteArray icc = QColorSpace(QColorSpace::SRgb).iccProfile();
    std::string packed;
    const std::string raw(icc.constData(), static_cast<std::size_t>(icc.size()));
    const bool deflated = Deflate(raw, 9, packed);
    AppendStream(
        profile,
        std::string("/N 3\n/Alternate /DeviceRGB\n") + (deflated ? "/Filter /FlateDecode\n" : ""),
        deflated ? packed : raw);
  }
  BeginObject(kCatalog);
  out_ += "<<\n/Type /Catalog\n/Pages 3 0 R\n";
  if (a.enabled) {
    out_ += "/Metadata " + std::to_string(metadata) +
            " 0 R\n/OutputIntents [<< /Type /OutputIntent /S /GTS_PDFA1 "
            "/OutputConditionIdentifier (sRGB IEC61966-2.1) /Info (sRGB IEC61966-2.1) "
            "/DestOutputProfile " +
            std::to_string(profile) + " 0 R >>]\n";
  }
  out_ += ">>\nendobj\n";

  // The file's identifier: the same for the same document made at the same
  // second.
  std::uint64_t h1 = 1469598103934665603ULL, h2 = 0x9E3779B97F4A7C15ULL;
  auto mix = [&](std::string_view text) {
    for (const char ch : text) {
      h1 = (h1 ^ static_cast<unsigned char>(ch)) * 1099511628211ULL;
      h2 = (h2 ^ static_cast<unsigned char>(ch)) * 0x100000001B3ULL + (h1 >> 29);
    }
  };
  mix(info_.title);
  mix(date);
  mix(std::to_string(written_ + static_cast<long>(out_.size())));
  mix(std::to_string(page_objects_.size()));
  char id[40];
  std::snprintf(id, sizeof id, "%016llX%016llX", static_cast<unsigned long long>(h1),
                static_cast<unsigned long long>(h2));

  const long xref = written_ + static_cast<long>(out_.size());
  offsets_.resize(static_cast<std::size_t>(next_object_), 0);
  const long size = next_object_;
  out_ += "xref\n0 " + std::to_string(size) + "\n0000000000 65535 f \n";
  char entry[32];
  for (long n = 1; n < size; ++n) {
    const long offset = offsets_[static_cast<std::size_t>(n)];
    if (offset)
      std::snprintf(entry, sizeof entry, "%010ld 00000 n \n", offset);
    else
      std::snprintf(entry, sizeof entry, "0000000000 65535 f \n");
    out_ += entry;
  }
  out_ += "trailer\n<<\n/Size " + std::to_string(size) + "\n/Info 1 0 R\n/Root 2 0 R\n/ID [<" + id +
          "> <" + id + ">]\n>>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return Flush(true);
}

}  // namespace eoc::platform
