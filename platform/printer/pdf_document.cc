#include "platform/printer/pdf_document.h"

#include <QColorSpace>

#include <cstdio>
#include <functional>
#include <string_view>

#include "platform/metafile/wmf_format.h"
#include "platform/printer/archival_pdf.h"
#include "platform/printer/pdf_deflate.h"
#include "platform/printer/pdf_syntax.h"
#include "platform/run_tally.h"

namespace eoc::platform {
namespace {

// Objects a font takes: the font, its CIDFont, descriptor, font file, map to
// glyphs, map to characters and set of codes.
constexpr long kFontObjects = 7;
// Threads that make page contents, and the pages that may wait made or to
// be made: enough to keep ahead of the layout, few enough to cost little.
constexpr int kWorkers = 2;
constexpr std::size_t kAhead = 16;
constexpr std::size_t kBatch = 4;  // pages that wake a worker

// Picks candidates in images_ only; ImageObject still compares size and bytes, so two pictures
// with one hash stay apart.
std::size_t PixelHash(const DrawImage& im) {
  return std::hash<std::string_view>{}(
             std::string_view(reinterpret_cast<const char*>(im.bgr.data()), im.bgr.size())) ^
         static_cast<std::size_t>(im.pixel_w) * 31 ^ static_cast<std::size_t>(im.pixel_h);
}

}  // namespace

// The three numbers are reserved before any page is written, because each page names page_tree_ as
// its parent while the tree itself is written last.
PdfDocument::PdfDocument(int fd, PdfDocumentInfo info, std::string unwritable)
    : info_(std::move(info)),
      objects_(fd, std::move(unwritable)),
      info_object_(objects_.Reserve()),
      catalog_(objects_.Reserve()),
      page_tree_(objects_.Reserve()) {}

// Pages not yet begun are dropped, but a page in a worker's hands is still finished. The threads
// are joined here, while the queues and objects_ they use still exist. Setting stopping_ under the
// lock keeps a worker from missing it between its test and its sleep.
PdfDocument::~PdfDocument() {
  {
    MutexLock lock(&mu_);
    stopping_ = true;
    todo_.clear();
  }
  work_.SignalAll();
  workers_.clear();  // each joins its thread
}

// The lock is held throughout except while a page is made or written. A worker takes whatever is
// queued before sleeping again, so the batch size matters only for waking it.
void PdfDocument::Work() {
  MutexLock lock(&mu_);
  for (;;) {
    // Raised and lowered under the lock, so TakePage sees a count above zero only when a worker is
    // inside Wait.
    ++idle_workers_;
    work_.Wait(&mu_, [this]() EOC_REQUIRES(mu_) { return stopping_ || !todo_.empty(); });
    --idle_workers_;
    // The wait ends with an empty queue only when stopping_ is set; otherwise there is a job to
    // take.
    if (todo_.empty()) return;
    Job job = std::move(todo_.front());
    todo_.pop_front();
    // Making the page needs nothing shared, so it runs unlocked; this is where two workers gain
    // over one.
    mu_.Unlock();
    PdfPage made = MakePdfPage(job.page, std::move(job.orders));
    mu_.Lock();
    // The drawing's pictures have been moved out, but its other memory is kept for TakePage to
    // hand back to the caller.
    if (spare_.size() < kAhead) spare_.push_back(std::move(job.page));
    made_.emplace(job.number, std::move(made));
    WriteInTurn();
    if (owner_waiting_) made_one_.Signal();
  }
}

// Writes the pages made whose turn it is, unless another thread is
// writing (it then writes them). After a failure the pages are dropped.
void PdfDocument::WriteInTurn() {
  // The other thread looks in made_ again after each page under the same lock, so a page put there
  // now is found by it.
  if (writing_) return;
  writing_ = true;
  // Looked up afresh each round, as the lock was released meanwhile. If page 3 is made while
  // written_ is 2, it stays in made_; the worker that brings page 2 then writes 2 and 3.
  for (auto next = made_.find(written_); next != made_.end(); next = made_.find(written_)) {
    PdfPage page = std::move(next->second);
    made_.erase(next);
    const bool failed = !write_failure_.ok();
    mu_.Unlock();
    Status s = failed ? Status::Ok() : WritePage(page);
    page = PdfPage{};  // its memory goes before the lock is taken again
    mu_.Lock();
    // Counts dropped pages too. Without that, made_ would never drain after a failure and End
    // would wait for ever.
    ++written_;
    if (!s.ok()) write_failure_ = s;
  }
  writing_ = false;
}

// Waits until `ready`.
template <typename Ready>
void PdfDocument::AwaitMade(Ready ready) {
  // Tells workers that a signal is wanted. It changes under mu_, which the caller must hold, and
  // there is one waiter at most: the thread that adds pages.
  owner_waiting_ = true;
  made_one_.Wait(&mu_, ready);
  owner_waiting_ = false;
}

// Calls must come one after the other, since added_ is counted without the lock. The status may be
// that of an earlier page, as a queued page is usually written after this returns.
Status PdfDocument::TakePage(PageDrawing& page, std::vector<std::string> orders) {
  const long number = added_++;
  // A document of one page makes it here: threads would cost it more than
  // they give.
  if (number == 0) {
    PdfPage made = MakePdfPage(page, std::move(orders));
    // No lock is needed yet: the workers start with the second page.
    Status s = WritePage(made);
    MutexLock lock(&mu_);
    // Page numbers start at 0, so the workers' first turn is page 1.
    written_ = 1;
    write_failure_ = s;
    return s;
  }
  if (workers_.empty()) {
    for (int i = 0; i < kWorkers; ++i) {
      workers_.push_back(std::make_unique<PrintFileThread>());
      workers_.back()->Start([this] { Work(); });
    }
  }
  bool wake = false;
  Status failure;
  {
    MutexLock lock(&mu_);
    // Holds the caller back when the workers fall behind, which bounds the memory that waiting
    // pages take.
    AwaitMade([this]() EOC_REQUIRES(mu_) { return todo_.size() + made_.size() < kAhead; });
    Job& job = todo_.emplace_back();
    job.number = number;
    job.orders = std::move(orders);
    if (!spare_.empty()) {
      job.page = std::move(spare_.back());
      spare_.pop_back();
    }
    // The caller gets a used drawing in exchange, or an empty one when no spare was left. A used
    // one still holds its old lines and texts.
    std::swap(job.page, page);
    wake = idle_workers_ > 0 && todo_.size() >= kBatch;
    failure = write_failure_;
  }
  if (wake) work_.Signal();
  return failure;
}

// Gives the font's entry for the whole document, made at first use. Its codes grow page by page,
// so the font's objects are only numbered here and are written in End.
PdfDocument::FontUse& PdfDocument::Use(const PdfFont& font, const PageFont& asked) {
  auto [it, added] = fonts_.try_emplace(&font);
  if (added) {
    it->second.asked = asked;
    it->second.object = objects_.Reserve();
    // WriteFont counts on these numbers following the first one directly, n to n + 6; no other
    // Reserve may come between them. A font that is not embedded takes one object.
    for (long k = 1; k < (font.embedded ? kFontObjects : 1); ++k) objects_.Reserve();
  }
  return it->second;
}

// Writes a picture once per document and returns its object number. A new picture's pixels are
// moved into images_, so `im` is left without them and later pages have something to compare with.
long PdfDocument::ImageObject(DrawImage& im) {
  const std::size_t hash = PixelHash(im);
  for (auto [at, end] = images_.equal_range(hash); at != end; ++at)
    if (at->second.pixel_w == im.pixel_w && at->second.pixel_h == im.pixel_h &&
        at->second.bgr == im.bgr)
      return at->second.object;
  // Rows top down, red green blue.
  std::string rgb;
  rgb.reserve(static_cast<std::size_t>(im.pixel_w) * static_cast<std::size_t>(im.pixel_h) * 3);
  const auto stride = static_cast<std::size_t>(wmf::DibStride(im.pixel_w));
  // Rows are stored bottom up, so the last one goes first. Stepping by the stride while copying 3
  // * pixel_w bytes leaves out whatever pads a row.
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
  const long object = objects_.Reserve();
  std::string dictionary = "/Type /XObject\n/Subtype /Image\n/Width " + std::to_string(im.pixel_w) +
                           "\n/Height " + std::to_string(im.pixel_h) +
                           "\n/ColorSpace /DeviceRGB\n/BitsPerComponent 8\n";
  if (deflated) dictionary += "/Filter /FlateDecode\n";
  // When Deflate fails, the raw samples go out and the dictionary names no filter.
  objects_.Stream(object, dictionary, deflated ? packed : rgb);
  images_.emplace(hash, Image{im.pixel_w, im.pixel_h, std::move(im.bgr), object});
  return object;
}

// Runs on one thread at a time without mu_. The caller drops the page afterwards, so its orders
// and pixels may be moved from.
Status PdfDocument::WritePage(PdfPage& page) {
  // The archival subject names the orders; no other file needs them. An
  // order's pages come one after the other: mostly it is the last one kept.
  for (std::string& order : page.orders)
    if (info_.archival.enabled && (orders_.empty() || orders_.back() != order) &&
        orders_seen_.insert(order).second)
      orders_.push_back(std::move(order));
  const long content = objects_.Reserve();
  objects_.Stream(content, page.deflated ? "/Filter /FlateDecode\n" : "", page.contents);

  // Built apart from objects_, because ImageObject may write a picture's stream before the page's
  // dictionary is complete.
  std::string body = "<<\n/Type /Page\n/Parent";
  AppendReference(body, page_tree_);
  body += "\n/MediaBox [0 0 ";
  // Thousandths of an inch become points: 8500 by 11000 gives 612 by 792.
  AppendNumbers(body, {page.width * 0.072, page.height * 0.072});
  body += "]\n/Resources <<\n/ProcSet [/PDF /Text /ImageC]\n";
  if (!page.fonts.empty()) {
    body += "/Font <<";
    for (std::size_t k = 0; k < page.fonts.size(); ++k) {
      FontUse& use = Use(*page.fonts[k].font, page.fonts[k].asked);
      // The subset must cover the codes of all pages, not just this one's.
      use.codes |= page.fonts[k].codes;
      body += " /F";
      AppendInt(body, static_cast<long>(k));
      AppendReference(body, use.object);
    }
    body += " >>\n";
  }
  if (!page.images.empty()) {
    body += "/XObject <<";
    for (std::size_t k = 0; k < page.images.size(); ++k) {
      body += " /Im";
      AppendInt(body, static_cast<long>(k));
      AppendReference(body, ImageObject(page.images[k]));
    }
    body += " >>\n";
  }
  body += ">>\n/Contents";
  AppendReference(body, content);
  body += "\n>>";
  const long object = objects_.Reserve();
  page_objects_.push_back(object);
  objects_.Begin(object) += body;
  objects_.End();
  // Kept for End, which writes further copies from these bodies; contents, fonts and pictures are
  // shared by reference.
  if (info_.copies > 1) page_bodies_.push_back(std::move(body));
  return objects_.Flush(false);
}

// Called once the last page is written, when use.codes is complete. The objects refer to each
// other by their distance from n, so these offsets and kFontObjects must change together.
void PdfDocument::WriteFont(const PdfFont& font, const FontUse& use) {
  const long n = use.object;
  const std::string ref = " 0 R\n";
  if (!font.embedded) {
    // Codes 0 to 255 are declared, so font.widths has to list 256 widths.
    objects_.Begin(n) += "<<\n/Type /Font\n/Subtype /Type1\n/BaseFont /" + font.name +
                         "\n/Encoding /WinAnsiEncoding\n/FirstChar 0\n/LastChar 255\n/Widths " +
                         font.widths + "\n>>";
    objects_.End();
    return;
  }
  const std::shared_ptr<const PdfFontSubset> subset = font.Subset(use.codes);
  // Object n + 4: the map from CIDs to glyphs, or for a font whose CIDs are
  // its glyphs the encoding from codes to CIDs.
  const std::string encoding =
      font.cids_are_glyphs ? std::to_string(n + 4) + " 0 R" : std::string("/Identity-H");
  objects_.Begin(n) += "<<\n/Type /Font\n/Subtype /Type0\n/BaseFont /" + subset->name +
                       "\n/Encoding " + encoding + "\n/DescendantFonts [" + std::to_string(n + 1) +
                       " 0 R]\n" + "/ToUnicode " + std::to_string(n + 5) + ref + ">>";
  objects_.End();
  objects_.Begin(n + 1) +=
      "<<\n/Type /Font\n/Subtype /" + font.cid_font_type + "\n/BaseFont /" + subset->name +
      "\n/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>\n" +
      "/FontDescriptor " + std::to_string(n + 2) + ref + "/DW 0\n/W " + subset->widths + "\n" +
      (font.cids_are_glyphs ? "" : "/CIDToGIDMap " + std::to_string(n + 4) + ref) + ">>";
  objects_.End();
  objects_.Begin(n + 2) += "<<\n/Type /FontDescriptor\n/FontName /" + subset->name + "\n" +
                           font.descriptor + "/" + font.font_file_key + " " +
                           std::to_string(n + 3) + ref + "/CIDSet " + std::to_string(n + 6) + ref +
                           ">>";
  objects_.End();
  objects_.Stream(
      n + 3,
      font.font_file_subtype +
          (font.cids_are_glyphs ? std::string()
                                : "/Length1 " + std::to_string(subset->font_file_length) + "\n") +
          (subset->compressed ? "/Filter /FlateDecode\n" : ""),
      subset->font_file);
  if (font.cids_are_glyphs) {
    // The filter is named unconditionally, so font.encoding must already be compressed; the same
    // holds for font.to_unicode below, while cid_to_gid goes out plain.
    objects_.Stream(n + 4,
                    "/Type /CMap\n/CMapName /EOC-Windows1252-Glyphs\n"
                    "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>\n"
                    "/Filter /FlateDecode\n",
                    font.encoding);
  } else {
    objects_.Stream(n + 4, "", font.cid_to_gid);
  }
  objects_.Stream(n + 5, "/Filter /FlateDecode\n", font.to_unicode);
  objects_.Stream(n + 6, "", subset->cid_set);
}

// The archival subject: the orders drawn on the pages, when the pages
// told them and the run knows their numbers; otherwise the orders the run
// started, or the subject given.
std::string PdfDocument::Subject() const {
  // orders_ is filled only for archival documents, the same ones this is called for.
  const std::shared_ptr<const OrderNumbers>& numbers = ThisThreadTally().order_numbers();
  if (!orders_.empty() && numbers)
    return DrawnOrdersSubject(orders_, numbers->keys, numbers->numbers);
  return ArchivalSubject(info_.archival.subject);
}

void PdfDocument::WriteInformation(std::string_view date) {
  // A copy, so that the subject worked out here reaches both the information dictionary and the
  // XMP packet while info_ stays as given.
  ArchivalPdf a = info_.archival;
  if (a.enabled) a.subject = Subject();
  std::string& o = objects_.Begin(info_object_);
  // The same texts as the XMP packet holds.
  const std::string creator = TextString(MetadataText(info_.creator));
  o += "<<\n/Title " + TextString(MetadataText(info_.title)) + "\n/Creator " + creator +
       "\n/Producer " + creator + "\n";
  if (a.enabled) {
    o += "/Subject " + TextString(MetadataText(a.subject)) + "\n/Author " +
         TextString(MetadataText(a.author)) + "\n";
  }
  o += "/CreationDate (";
  o += date;
  o += ")\n/ModDate (";
  o += date;
  o += ")\n>>";
  objects_.End();

  long metadata = 0, profile = 0;
  if (a.enabled) {
    metadata = objects_.Reserve();
    objects_.Stream(metadata, "/Type /Metadata\n/Subtype /XML\n",
                    ArchivalXmp(info_.title, a, XmpDate(info_.created), info_.creator));
    profile = objects_.Reserve();
    const QByteArray icc = QColorSpace(QColorSpace::SRgb).iccProfile();
    std::string packed;
    const std::string raw(icc.constData(), static_cast<std::size_t>(icc.size()));
    const bool deflated = Deflate(raw, 9, packed);
    objects_.Stream(
        profile,
        std::string("/N 3\n/Alternate /DeviceRGB\n") + (deflated ? "/Filter /FlateDecode\n" : ""),
        deflated ? packed : raw);
  }
  std::string& c = objects_.Begin(catalog_);
  c += "<<\n/Type /Catalog\n/Pages";
  AppendReference(c, page_tree_);
  c += "\n";
  if (a.enabled) {
    c += "/Metadata " + std::to_string(metadata) +
         " 0 R\n/OutputIntents [<< /Type /OutputIntent /S /GTS_PDFA1 "
         "/OutputConditionIdentifier (sRGB IEC61966-2.1) /Info (sRGB IEC61966-2.1) "
         "/DestOutputProfile " +
         std::to_string(profile) + " 0 R >>]\n";
  }
  c += ">>";
  objects_.End();
}

// The file's identifier: the same for the same document made at the same
// second.
std::string PdfDocument::FileId(std::string_view date) const {
  std::uint64_t h1 = 1469598103934665603ULL, h2 = 0x9E3779B97F4A7C15ULL;
  auto mix = [&](std::string_view text) {
    for (const char ch : text) {
      h1 = (h1 ^ static_cast<unsigned char>(ch)) * 1099511628211ULL;
      h2 = (h2 ^ static_cast<unsigned char>(ch)) * 0x100000001B3ULL + (h1 >> 29);
    }
  };
  mix(info_.title);
  mix(date);
  mix(std::to_string(objects_.size()));
  mix(std::to_string(page_objects_.size()));
  char id[40];
  std::snprintf(id, sizeof id, "%016llX%016llX", static_cast<unsigned long long>(h1),
                static_cast<unsigned long long>(h2));
  return id;
}

Status PdfDocument::End() {
  work_.SignalAll();  // the pages short of a batch
  {
    MutexLock lock(&mu_);
    // Once this holds, no worker touches objects_ or the page lists again, so the rest of End runs
    // without the lock.
    AwaitMade([this]() EOC_REQUIRES(mu_) { return written_ == added_ && !writing_; });
    if (!write_failure_.ok()) return write_failure_;
  }
  // Further copies: the same pages again, in their order.
  const std::size_t first_copy = page_objects_.size();
  // The count of original pages is taken beforehand because page_objects_ grows here. Two pages in
  // three copies come out as 1 2 1 2 1 2, with a /Count of 6.
  for (int copy = 1; copy < info_.copies; ++copy) {
    for (std::size_t p = 0; p < first_copy; ++p) {
      const long object = objects_.Reserve();
      page_objects_.push_back(object);
      objects_.Begin(object) += page_bodies_[p];
      objects_.End();
      if (Status s = objects_.Flush(false); !s.ok()) return s;
    }
  }
  // A file that claims the archival form holds every font it draws.
  if (info_.archival.enabled) {
    // Checked before a font is written; a font that does not pass ends the document with that
    // status, unfinished.
    std::vector<ArchivalFont> fonts;
    for (const auto& [font, use] : fonts_) fonts.push_back({use.asked, font->name, font->embedded});
    if (Status s = CheckArchivalFonts(fonts); !s.ok()) return s;
  }
  for (const auto& [font, use] : fonts_) {
    WriteFont(*font, use);
    if (Status s = objects_.Flush(false); !s.ok()) return s;
  }
  std::string& tree = objects_.Begin(page_tree_);
  tree += "<<\n/Type /Pages\n/Kids [\n";
  for (const long p : page_objects_) {
    AppendInt(tree, p);
    tree += " 0 R\n";
  }
  tree += "]\n/Count " + std::to_string(page_objects_.size()) + "\n>>";
  objects_.End();
  const std::string date = PdfDate(info_.created);
  WriteInformation(date);
  // The identifier is worked out after everything else is written, so the object count it mixes in
  // is the final one.
  return objects_.Finish(catalog_, info_object_, FileId(date));
}

}  // namespace eoc::platform
