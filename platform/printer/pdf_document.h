// A PDF print file written straight from the report's page drawings: text
// in the embedded fonts of pdf_font.h, thin lines and pictures, each page on
// its own paper. Pages are written as they come; the fonts, the page tree,
// the document information and the cross references at the end. Objects 1,
// 2 and 3 are always the document information, the catalogue and the page
// tree, so that files made of parts of the pages can be joined (pdf_join.h).
#pragma once

#include <cstdint>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "eoc/host_api/print.h"
#include "eoc/status.h"
#include "platform/metafile/page.h"
#include "platform/printer/pdf_font.h"

namespace eoc::platform {

struct PdfDocumentInfo {
  // Texts are UTF-8.
  std::string title;
  std::string creator;
  ArchivalPdf archival;  // when enabled: PDF/A-1b, with XMP metadata
  std::time_t created = 0;
};

class PdfDocument {
 public:
  // Writes into `fd` (left open); `unwritable` begins the message of a
  // failed write.
  PdfDocument(int fd, PdfDocumentInfo info, std::string unwritable);
  PdfDocument(const PdfDocument&) = delete;
  PdfDocument& operator=(const PdfDocument&) = delete;

  Status AddPage(const PageDrawing& page);
  // Completes the file; nothing may be added after.
  Status End();

 private:
  struct FontUse {
    int resource = 0;  // /F<resource>
    long object = 0;   // first of its objects
    PdfCodes codes;    // drawn so far
    PageFont asked;    // the font the page first asked for it
  };
  long NewObject() { return next_object_++; }
  void BeginObject(long number);
  void AppendStream(long number, const std::string& dictionary, const std::string& data);
  FontUse& Use(const PdfFont& font, const PageFont& asked);
  long ImageObject(const DrawImage& image);
  void WriteFont(const PdfFont& font, const FontUse& use);
  Status Flush(bool always);

  const int fd_;
  const PdfDocumentInfo info_;
  const std::string unwritable_;
  std::string out_;   // not yet written
  long written_ = 0;  // bytes of the file already written
  bool failed_ = false;
  long next_object_ = 4;
  std::vector<long> offsets_;  // by object number; 0 not written
  std::vector<long> page_objects_;
  std::map<const PdfFont*, FontUse> fonts_;
  struct Image {
    int pixel_w, pixel_h;
    std::vector<std::uint8_t> bgr;
    long object;
  };
  std::multimap<std::size_t, Image> images_;  // by a hash of the pixels
  std::string content_, packed_;              // a page's content, reused
};

}  // namespace eoc::platform
