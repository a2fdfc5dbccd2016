// A print file made while the report is still being laid out: each page
// image, once written, is played into the PDF on threads of the print
// file's own, so that the file is ready soon after the last page. Used when
// the pages are known to be printed into a file before the preview (its
// answer comes from the options).
//
// A PDF is written one page after the other, so the pages are shared out in
// runs of a few pages: the first run into the print file itself, the later
// ones among up to four part files (unnamed temporary files) made at the
// same time, joined with it at the end (pdf_join.h). A file of one run is
// complete as it is. The archival form is made as one file.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "eoc/host_api/print.h"
#include "eoc/status.h"
#include "platform/printer/pdf_join.h"

namespace eoc::platform {

// Owned by the run's thread, which alone calls its methods.
class StreamedPrintFile {
 public:
  // Starts the print file of `settings` (to_file).
  explicit StreamedPrintFile(const PrinterSettings& settings);
  StreamedPrintFile(const StreamedPrintFile&) = delete;
  StreamedPrintFile& operator=(const StreamedPrintFile&) = delete;
  // Unfinished, the file is dropped: nothing is left under its name or
  // beside it.
  ~StreamedPrintFile();

  // The settings the file was started with.
  const PrinterSettings& settings() const { return settings_; }
  // Hands over the next page image (a complete file). Waits while the PDF
  // is many pages behind, so that the pages waiting cost no memory.
  void Add(const std::string& page_file);
  // The first copy is complete when the pages added are played; a further
  // copy plays `pages` again, all the pages added, in order (not needed for
  // one copy). Waits for
  // the file and renames it into place; as PrintPages, the job is recorded
  // for LastPrintedJob and a failure leaves no file.
  Status Finish(const std::vector<std::string>& pages);

 private:
  struct Writer;
  void Write(Writer& writer);
  void Stop();
  Status Join();

  const PrinterSettings settings_;
  const int parts_;  // 1: the print file itself, written directly
  std::mutex mu_;
  std::condition_variable changed_;
  bool finishing_ = false;  // guarded by mu_: no page follows
  bool dropped_ = false;    // guarded by mu_: stop, keep nothing
  // The run's thread alone:
  long added_ = 0;
  std::vector<JoinedPage> order_;
  std::vector<std::unique_ptr<Writer>> writers_;
  // Progress: pages played so far, told once the job's size is known.
  std::mutex count_mu_;
  long played_ = 0;    // guarded by count_mu_
  bool told_ = false;  // guarded by count_mu_
};

}  // namespace eoc::platform
