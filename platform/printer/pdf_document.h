// A PDF print file made from the report's page drawings: each page's
// content is made (pdf_content.h) and compressed on threads of the
// document's own while the caller goes on, and written in the order the
// pages came by the document's owner (pdf_objects.h); the fonts, each cut
// down once to the codes the whole document draws, the pictures, each once,
// the page tree and the document information at the end. One file, written
// as it goes: nothing is joined or read back.
#pragma once

#include <cstdint>
#include <ctime>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "eoc/host_api/print.h"
#include "eoc/status.h"
#include "platform/metafile/page.h"
#include "platform/printer/pdf_content.h"
#include "platform/printer/pdf_font.h"
#include "platform/printer/pdf_objects.h"
#include "platform/printer/print_file_threads.h"
#include "platform/runtime/mutex.h"

namespace eoc::platform {

struct PdfDocumentInfo {
  // Texts are UTF-8.
  std::string title;
  std::string creator;
  ArchivalPdf archival;  // when enabled: PDF/A-1b, with XMP metadata
  std::time_t created = 0;
  // Copies of the pages the file holds: a further copy is more pages
  // sharing the first copy's contents.
  int copies = 1;
};

// Owned by one thread, which alone calls its methods.
class PdfDocument {
 public:
  // Writes into `fd` (left open); `unwritable` begins the message of a
  // failed write.
  PdfDocument(int fd, PdfDocumentInfo info, std::string unwritable);
  PdfDocument(const PdfDocument&) = delete;
  PdfDocument& operator=(const PdfDocument&) = delete;
  // Waits for the pages being made; an unended file is left as it is.
  ~PdfDocument();

  // Hands over the next page and the orders whose output it holds: takes
  // `page`, leaving in its place the drawing of an earlier page, whose
  // elements' memory the caller may reuse. Waits while many pages are still
  // being made, so that they cost no memory. A failure to write is told
  // here (for an earlier page) or by End.
  Status TakePage(PageDrawing& page, std::vector<std::string> orders = {});
  Status AddPage(const PageDrawing& page, std::vector<std::string> orders = {}) {
    PageDrawing copy = page;
    return TakePage(copy, std::move(orders));
  }
  // Completes the file, with the copies of the pages added the information
  // asked for; nothing may be added after.
  Status End();

  // After End, in the archival form: the orders on the pages, each once,
  // in the order they came.
  const std::vector<std::string>& orders() const { return orders_; }

 private:
  struct FontUse {
    long object = 0;  // first of its objects
    PdfCodes codes;   // drawn so far
    PageFont asked;   // the font a page first asked for it
  };
  struct Image {
    int pixel_w, pixel_h;
    std::vector<std::uint8_t> bgr;
    long object;
  };
  void Work() EOC_EXCLUDES(mu_);
  template <typename Ready>
  void AwaitMade(Ready ready) EOC_REQUIRES(mu_);
  void WriteInTurn() EOC_REQUIRES(mu_);
  Status WritePage(PdfPage& page);
  FontUse& Use(const PdfFont& font, const PageFont& asked);
  std::string Subject() const;
  long ImageObject(DrawImage& image);
  void WriteFont(const PdfFont& font, const FontUse& use);
  void WriteInformation(std::string_view date);
  std::string FileId(std::string_view date) const;

  const PdfDocumentInfo info_;
  PdfObjects objects_;
  const long info_object_, catalog_, page_tree_;
  std::vector<long> page_objects_;
  std::vector<std::string> page_bodies_;  // each page's dictionary, kept for further copies only
  std::map<const PdfFont*, FontUse> fonts_;
  std::multimap<std::size_t, Image> images_;  // by a hash of the pixels
  std::vector<std::string> orders_;
  std::unordered_set<std::string> orders_seen_;  // those in orders_
  long added_ = 0;                               // pages handed over

  // Pages being made, by the order they came. The one whose turn it is to
  // be written is written by whoever has it, one thread at a time (the
  // writing): the objects, fonts, pictures and orders above are touched
  // only by the thread that holds the writing, or by the owner before the
  // first worker starts and after the last page is written. A wake-up costs
  // more than making a page: each side is woken only while it waits, the
  // workers for a few pages at a time.
  struct Job {
    long number = 0;
    PageDrawing page;
    std::vector<std::string> orders;
  };
  Mutex mu_;
  CondVar work_;      // for the workers: pages to make, or stop
  CondVar made_one_;  // for the owner: a page made or written
  std::deque<Job> todo_ EOC_GUARDED_BY(mu_);
  std::map<long, PdfPage> made_ EOC_GUARDED_BY(mu_);
  std::vector<PageDrawing> spare_ EOC_GUARDED_BY(mu_);  // drawings made, for reuse
  long written_ EOC_GUARDED_BY(mu_) = 0;                // pages written
  bool writing_ EOC_GUARDED_BY(mu_) = false;
  Status write_failure_ EOC_GUARDED_BY(mu_);
  int idle_workers_ EOC_GUARDED_BY(mu_) = 0;
  bool owner_waiting_ EOC_GUARDED_BY(mu_) = false;
  bool stopping_ EOC_GUARDED_BY(mu_) = false;
  std::vector<std::unique_ptr<PrintFileThread>> workers_;  // last: they use the rest
};

}  // namespace eoc::platform
