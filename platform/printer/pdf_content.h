// The content builder of our PDF files: one page's drawing as its content
// stream (text in the embedded fonts of pdf_font.h, thin lines, pictures),
// compressed, with the fonts and pictures it names by the page's own
// resource names (/F0, /F1, ... and /Im0, ...) and the codes it draws in
// each font. It depends on nothing but the drawing, so pages are made on
// any thread and in any order, and a page is the same in every document.
#pragma once

#include <string>
#include <vector>

#include "platform/metafile/page.h"
#include "platform/printer/pdf_font.h"

namespace eoc::platform {

struct PdfPage {
  int width = 0, height = 0;  // paper, thousandths of an inch
  std::string contents;       // the content stream ...
  bool deflated = false;      // ... compressed (FlateDecode)
  struct FontUse {
    const PdfFont* font = nullptr;
    PdfCodes codes;  // drawn on this page
    PageFont asked;  // the font the page first asked for it
  };
  std::vector<FontUse> fonts;       // /F<k>
  std::vector<DrawImage> images;    // /Im<k>, each picture once
  std::vector<std::string> orders;  // the orders whose output the page holds
};

// Any thread.
// The drawing's pictures are moved into the page; the rest is left as it
// is.
PdfPage MakePdfPage(PageDrawing& drawing, std::vector<std::string> orders);
// Its first step: the content stream uncompressed into `text` (the
// drawing's pictures are moved into `out`).
void BuildPdfPage(PageDrawing& drawing, PdfPage& out, std::string& text);

}  // namespace eoc::platform
