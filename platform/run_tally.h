// What one run counts while it runs: the pages, orders, refusals and files
// its thread (and the page-writer and print-file threads it starts) tell,
// read live through a RunWatch and turned into the run's RunResult when it
// ends. Each thread counts into the tally of the run it
// works for (TallyScope); a thread outside any run counts into one of its
// own, so work done outside a run never shows in a run's result.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "eoc/export.h"
#include "eoc/host_api/run_result.h"
#include "platform/files/written_files.h"
#include "platform/runtime/mutex.h"

namespace eoc::host {
struct ZafGlobals;
}

namespace eoc::platform {

// The counts a run's watchers see, with those its result tells at the end
// (any thread may read them).
struct LiveCounts : RunProgress {
  long orders_started = 0;
  long outputs_failed = 0;
  long statements_refused = 0;
  long reads_failed = 0;
  long rows_unusable = 0;
};

// Order numbers (UTF-8) by the key the report's order group carries
// (Windows-1252, as the pages hold it): what a run's archival print files
// name in their subject.
struct OrderNumbers {
  std::vector<std::string> keys, numbers;
};

// The order numbers the calling thread's next runs take (nullptr: none);
// each run keeps what was set when it started.
void SetThreadOrderNumbers(std::shared_ptr<const OrderNumbers> numbers);
std::shared_ptr<const OrderNumbers> ThreadOrderNumbers();

// Texts kept once each, in the order they first came, packed: the bytes of
// all one after the other and the end of each, found again through a table
// of their positions. About 8 bytes an entry beside its text, where a string
// in a vector and another in a set took some 100 (a run starts an order
// every few rows, 21,000 of them at 100,000 orders).
class EOC_API OnceList {
 public:
  // Adds `text` unless it is already there; true when it was added.
  bool Add(std::string_view text);
  const TextList& texts() const { return texts_; }
  // Gives the texts away and leaves the list empty.
  TextList Take();
  std::vector<std::string> Strings() const;

 private:
  TextList texts_;
  std::vector<std::uint32_t> slots_;  // 1 + the entry's index; 0: empty
};

class EOC_API RunTally {
 public:
  RunTally() = default;
  RunTally(const RunTally&) = delete;
  RunTally& operator=(const RunTally&) = delete;

  LiveCounts Now() const;

  void PageWritten() { ++pages_written_; }
  void OutputFailed() { ++outputs_failed_; }
  void StatementRefused() { ++statements_refused_; }
  void ReadFailed() { ++reads_failed_; }
  void RowUnusable() { ++rows_unusable_; }
  void OrdersSelected(long total) { orders_total_ = total; }
  void OrderRead() { ++orders_read_; }
  void OrderStarted(std::string_view order_key);
  void PagesLost(std::string_view order_key);
  void OutputLost(std::string_view text);
  // A job of `pages` pages starts; 0: it ended.
  void PrintJob(long pages) {
    pages_printed_ = 0;
    pages_to_print_ = pages;
  }
  // The device dialog answered, with `copies` copies.
  void DeviceChosen(long copies) { copies_ = copies; }
  void PagePrinted() {
    ++pages_printed_;
    ++pages_printed_total_;
  }

  // The keys of the orders started so far, in the order they started.
  std::vector<std::string> StartedOrders() const;
  // The run's order numbers (set once, before the run starts).
  void SetOrderNumbers(std::shared_ptr<const OrderNumbers> numbers) {
    order_numbers_ = std::move(numbers);
  }
  const std::shared_ptr<const OrderNumbers>& order_numbers() const { return order_numbers_; }

  WrittenFiles& written() { return written_; }
  const WrittenFiles& written() const { return written_; }

  // The run's result from what it counted (the response and the reported
  // orders come from the calling thread's run record). Its lists pass to the
  // result and the record of written files is let go, so that they are not
  // held twice at the end of a long run; the counts stay.
  RunResult Result();

 private:
  std::atomic<long> pages_written_{0}, outputs_failed_{0}, statements_refused_{0}, reads_failed_{0},
      rows_unusable_{0}, orders_total_{-1}, orders_read_{0}, orders_started_{0}, pages_to_print_{0},
      pages_printed_{0}, pages_printed_total_{0}, copies_{0};
  mutable Mutex mu_;
  OnceList started_ EOC_GUARDED_BY(mu_);     // in the order they started
  OnceList pages_lost_ EOC_GUARDED_BY(mu_);  // in the order they were lost
  std::vector<std::string> outputs_lost_ EOC_GUARDED_BY(mu_);
  WrittenFiles written_;
  std::shared_ptr<const OrderNumbers> order_numbers_;
};

// The tally the calling thread counts into: its run's, or its own outside
// any run.
EOC_API RunTally& ThisThreadTally();

// Makes `tally` the calling thread's for its life (nullptr: the thread's own
// again), then gives the thread back the one it had.
class EOC_API TallyScope {
 public:
  explicit TallyScope(RunTally* tally);
  TallyScope(const TallyScope&) = delete;
  TallyScope& operator=(const TallyScope&) = delete;
  ~TallyScope();

 private:
  RunTally* before_;
};

// The calling thread's tally, as the platform's services tell it.
inline void CountPageWritten() { ThisThreadTally().PageWritten(); }
inline void CountOutputFailed() { ThisThreadTally().OutputFailed(); }
inline void CountStatementRefused() { ThisThreadTally().StatementRefused(); }
inline void CountReadFailed() { ThisThreadTally().ReadFailed(); }
inline void CountRowUnusable() { ThisThreadTally().RowUnusable(); }
inline void CountOrdersSelected(long total) { ThisThreadTally().OrdersSelected(total); }
inline void CountOrderRead() { ThisThreadTally().OrderRead(); }
inline void CountOrderStarted(std::string_view key) { ThisThreadTally().OrderStarted(key); }
inline void CountPagesLost(std::string_view key) { ThisThreadTally().PagesLost(key); }
inline void CountPrintJob(long pages) { ThisThreadTally().PrintJob(pages); }
inline void CountPagePrinted() { ThisThreadTally().PagePrinted(); }
inline void RecordWrittenFile(const std::string& path, unsigned long dev, unsigned long ino) {
  ThisThreadTally().written().Record(path, dev, ino);
}
// True when the calling thread's run wrote `path` and it still holds what
// was written.
inline bool RunWrote(const std::string& path) { return ThisThreadTally().written().Holds(path); }

// The device dialog's answer on the calling thread, as
// host::ThisThreadDeviceAnswer gives it back. The run's thread only.
EOC_API void RecordThisThreadDeviceAnswer(const host::ZafGlobals& answer);

}  // namespace eoc::platform
