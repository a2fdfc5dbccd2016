// What one EOC01 run did, returned by eoc::Run on the thread that ran
// it: its answer, what it printed and wrote, and what it could not do. It
// counts that run alone, whatever ran before it or runs on other threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "eoc/export.h"
#include "eoc/status.h"

namespace eoc {

namespace platform {
class RunTally;
}

// A list of texts kept packed: the bytes of all one after the other and the
// end of each, 4 bytes an entry instead of a string and its heap block each
// (a run of 100,000 orders prints some 21,000 and writes some 16,000 files).
// Read it as a container of std::string_view (size(), [i], range for); each
// view lasts as long as the list is not changed.
class TextList {
 public:
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;
    using pointer = const std::string_view*;
    using reference = std::string_view;
    const_iterator() = default;
    const_iterator(const TextList* list, std::size_t i) : list_(list), i_(i) {}
    std::string_view operator*() const { return (*list_)[i_]; }
    const_iterator& operator++() {
      ++i_;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator was = *this;
      ++i_;
      return was;
    }
    bool operator==(const const_iterator& o) const { return i_ == o.i_; }

   private:
    const TextList* list_ = nullptr;
    std::size_t i_ = 0;
  };
  using iterator = const_iterator;
  using value_type = std::string_view;
  using size_type = std::size_t;

  void push_back(std::string_view text) {
    bytes_ += text;
    ends_.push_back(static_cast<std::uint32_t>(bytes_.size()));
  }
  void reserve(std::size_t texts, std::size_t bytes) {
    ends_.reserve(texts);
    bytes_.reserve(bytes);
  }
  std::size_t size() const { return ends_.size(); }
  bool empty() const { return ends_.empty(); }
  std::string_view operator[](std::size_t i) const {
    const std::size_t begin = i == 0 ? 0 : ends_[i - 1];
    return std::string_view(bytes_).substr(begin, ends_[i] - begin);
  }
  std::string_view front() const { return (*this)[0]; }
  std::string_view back() const { return (*this)[size() - 1]; }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size()}; }
  // The same texts in the same order have the same bytes and ends.
  bool operator==(const TextList&) const = default;

 private:
  std::string bytes_;
  std::vector<std::uint32_t> ends_;  // a run's lists never reach 4 GB
};

// What a run that answered "completed" could not do; each case was already
// told by a notice. Keys and texts are Windows-1252, like the host's texts.
struct Shortfall {
  // Statements refused (by the database, or before they were sent).
  long statements_refused = 0;
  // Reads of a table that failed, as opposed to rows that are not there.
  long reads_failed = 0;
  // Rows the run could not use: a value that finds other rows did not
  // survive its field.
  long rows_unusable = 0;
  // Reports whose output was lost: page images that could not be written,
  // or pages the printer did not take.
  long outputs_failed = 0;
  // The orders (group keys) with a page whose image could not be written,
  // each once, in the order their first page was lost.
  std::vector<std::string> orders_with_pages_lost;
  // What the output lacks, as the notices told it, in order.
  std::vector<std::string> outputs_lost;
};

struct RunResult {
  // Ok when the module ran (whatever it answered); otherwise why it did not
  // run: no module loaded (LoadModule).
  Status status;
  // GLOBALRESPONSE as this run left it: 1 completed, 2 cancelled in the
  // device dialog, 0 none.
  int response = 0;
  // The orders the selection counted (-1 when it was never counted) and
  // those whose first band was printed, by group key, each once, in order.
  long orders_selected = -1;
  TextList orders_printed;
  // The orders this run reported as printed (their keys).
  TextList orders_reported;
  // Page images written, pages sent to the printer or the print file, and
  // the copies the device choice asked for.
  long pages = 0;
  long pages_printed = 0;
  long copies = 0;
  // The files this run wrote that still hold what it wrote, in the order
  // they were renamed into place (a name written again at its last), and
  // those that another writer has replaced since, in the order of their names.
  TextList files_written;
  std::vector<std::string> files_replaced;
  Shortfall shortfall;

  // Why a run that answered "completed" did not do all that was asked, in
  // one Spanish sentence (UTF-8): a database failure when statements, reads
  // or rows failed, otherwise an I/O failure of the output; ok when it did.
  EOC_API Status FellShort() const;
};

// How far a run under way has come.
struct RunProgress {
  long orders_total = -1;  // the orders the selection counted; -1 until counted
  long orders_read = 0;    // order rows the selection has read
  long pages_written = 0;  // page images written
  // Pages of the print job being sent, and how many have gone.
  long pages_to_print = 0;
  long pages_printed = 0;
};

// A run that another thread follows while it runs (a progress line): give it
// to Run on the run's thread and read Now() from any thread.
class EOC_API RunWatch {
 public:
  RunWatch();
  RunWatch(const RunWatch&) = delete;
  RunWatch& operator=(const RunWatch&) = delete;
  ~RunWatch();
  RunProgress Now() const;

 private:
  friend RunResult Run(RunWatch& watch);
  std::unique_ptr<platform::RunTally> tally_;
};

}  // namespace eoc
