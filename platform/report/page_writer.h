// A report's page images written on a thread of their own while the layout
// goes on: creating, writing and renaming a file per page is mostly the
// kernel's work, which need not hold up the next page. The pages are
// written in the order handed over, and their outcomes taken in that order.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "eoc/status.h"
#include "platform/report/page_files.h"
#include "platform/runtime/mutex.h"

namespace eoc::platform {

// Owned by the report's thread, which alone calls its methods; the page
// files are touched by the writer's thread only between Add and Take(true).
class PageWriter {
 public:
  struct Page {
    int number = 0;
    Status encoded;  // EncodeMetafile's outcome
    std::vector<std::uint8_t> bytes;
    std::vector<std::string> keys;  // the orders whose output the page holds
  };
  struct Written {
    int number = 0;  // the page's
    Status status;
    std::string path;
    std::vector<std::string> keys;  // kept for a page that failed
  };

  explicit PageWriter(PageFiles& files) : files_(files) {}
  PageWriter(const PageWriter&) = delete;
  PageWriter& operator=(const PageWriter&) = delete;
  ~PageWriter();  // writes the pages handed over, then ends the thread

  // Hands a page over; waits while kAhead pages are still to be written.
  void Add(Page page);
  // The pages written since the last call, in order; with `all`, once
  // every page handed over is written.
  std::vector<Written> Take(bool all);

 private:
  static constexpr std::size_t kAhead = 8;
  static constexpr std::size_t kBatch = 4;  // pages that wake the writer
  void Run() EOC_EXCLUDES(mu_);

  PageFiles& files_;
  std::thread thread_;  // started with the first page
  Mutex mu_;
  CondVar changed_;
  std::deque<Page> pending_ EOC_GUARDED_BY(mu_);
  std::vector<Written> done_ EOC_GUARDED_BY(mu_);
  bool busy_ EOC_GUARDED_BY(mu_) = false;  // a page taken from pending_ is being written
  bool stop_ EOC_GUARDED_BY(mu_) = false;
};

}  // namespace eoc::platform
