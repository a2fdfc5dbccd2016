#include "platform/printer/pdf_content.h"

#include "platform/metafile/wmf_format.h"
#include "platform/printer/pdf_deflate.h"
#include "platform/printer/pdf_syntax.h"

namespace eoc::platform {
namespace {

// Page contents are compressed fast: they are most of the file's bytes made
// anew for each file.
constexpr int kContentLevel = 1;
// The slant of an oblique drawn for a face that has none.
constexpr double kSlant = 0.2;

bool HasPixels(const DrawImage& im) {
  return im.pixel_w > 0 && im.pixel_h > 0 &&
         im.bgr.size() >= static_cast<std::size_t>(wmf::DibStride(im.pixel_w)) *
                              static_cast<std::size_t>(im.pixel_h);
}

bool SamePicture(const DrawImage& a, const DrawImage& b) {
  return a.pixel_w == b.pixel_w && a.pixel_h == b.pixel_h && a.bgr == b.bgr;
}

void AppendImages(PageDrawing& drawing, PdfPage& out, std::string& c) {
  for (DrawImage& im : drawing.images) {
    // A picture short of its pixels (a drawing not read from a page image)
    // is left out.
    if (!HasPixels(im)) continue;
    std::size_t k = 0;
    while (k < out.images.size() && !SamePicture(out.images[k], im)) ++k;
    c += "q ";
    AppendNumbers(c, {double(im.w), 0, 0, double(-im.h), double(im.x), double(im.y + im.h)});
    c += "cm /Im";
    AppendInt(c, static_cast<long>(k));
    c += " Do Q\n";
    if (k == out.images.size()) out.images.push_back(std::move(im));
  }
}

void AppendLines(const PageDrawing& drawing, std::string& c) {
  if (drawing.lines.empty()) return;
  c += "0 G 0 J ";
  AppendInt(c, wmf::kPenWidth);
  c += " w\n";
  for (const DrawLine& l : drawing.lines) {
    AppendNumbers(c, {double(l.x1), double(l.y1)});
    c += "m ";
    AppendNumbers(c, {double(l.x2), double(l.y2)});
    c += "l\n";
  }
  c += "S\n";
}

// Texts in their fonts; underlines after them.
void AppendTexts(const PageDrawing& drawing, PdfPage& out, std::string& c) {
  if (drawing.texts.empty()) return;
  std::string underlines;
  // Texts come in runs of one font: the font is looked up when it changes.
  const PageFont* asked = nullptr;
  const PdfFont* found = nullptr;
  const PdfFont* current = nullptr;
  std::size_t current_use = 0;
  int current_em = 0;
  bool bold_stroke = false;
  c += "BT\n0 g\n";
  for (const DrawText& t : drawing.texts) {
    if (t.text.empty()) continue;
    if (!asked || !(*asked == t.font)) {
      asked = &t.font;
      found = &PdfFontFor(t.font);
    }
    const PdfFont& font = *found;
    const int em = -wmf::FontHeight(t.font.size_pt);
    if (&font != current || em != current_em) {
      std::size_t k = 0;
      while (k < out.fonts.size() && out.fonts[k].font != &font) ++k;
      if (k == out.fonts.size()) out.fonts.push_back({&font, {}, t.font});
      current_use = k;
      c += "/F";
      AppendInt(c, static_cast<long>(k));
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
    }
    const double baseline = t.y + font.ascent * em / 1000.0;
    c += "1 0 ";
    AppendNumbers(c, {font.slant ? kSlant : 0.0, -1.0, double(t.x), baseline});
    c += "Tm <";
    const auto& hex = CodeHex();
    PdfCodes& codes = out.fonts[current_use].codes;
    for (const unsigned char b : t.text) {
      codes.set(b);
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
  c += "ET\n";
  if (!underlines.empty()) c += "0 g\n" + underlines;
}

}  // namespace

void BuildPdfPage(PageDrawing& drawing, PdfPage& out, std::string& c) {
  out.width = drawing.width;
  out.height = drawing.height;
  c.clear();
  // Page units from here on: thousandths of an inch, down from the top.
  c += "0.072 0 0 -0.072 0 ";
  AppendNumber(c, drawing.height * 0.072);
  c += " cm\n";
  AppendImages(drawing, out, c);
  AppendLines(drawing, c);
  AppendTexts(drawing, out, c);
}

PdfPage MakePdfPage(PageDrawing& drawing, std::vector<std::string> orders) {
  PdfPage out;
  out.orders = std::move(orders);
  // A thread's builder keeps its text's memory from page to page.
  thread_local std::string c;
  BuildPdfPage(drawing, out, c);
  out.deflated = Deflate(c, kContentLevel, out.contents);
  if (!out.deflated) out.contents = c;
  return out;
}

}  // namespace eoc::platform
