// A print file made while the report is still being laid out: each page
// image, once written, is played into the PDF on a thread of the print
// file's own, so that the file is ready soon after the last page. Used when
// the pages are known to be printed into a file before the preview (its
// answer comes from the options).
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/printer/print.h"
#include "platform/status.h"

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
  // `pages` are all the pages added, in order: the first copy is complete
  // when they are played, and any further copy plays them again. Waits for
  // the file and renames it into place; as PrintPages, the job is recorded
  // for LastPrintedJob and a failure leaves no file.
  Status Finish(const std::vector<std::string>& pages);

 private:
  void Write();

  const PrinterSettings settings_;
  std::mutex mu_;
  std::condition_variable changed_;
  std::deque<std::string> waiting_;     // guarded by mu_
  bool finishing_ = false;              // guarded by mu_: no page follows
  bool dropped_ = false;                // guarded by mu_: stop, keep nothing
  std::vector<std::string> all_pages_;  // guarded by mu_; set when finishing
  Status result_;                       // written by the thread, read after join
  std::thread thread_;                  // last: starts when the rest is ready
};

}  // namespace eoc::platform
