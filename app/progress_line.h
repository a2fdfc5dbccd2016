// A live progress line on standard error while a long job runs, refreshed by
// a small thread; only when standard error is a terminal, so logs and pipes
// stay clean.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace eoc::app {

// The line of a print run: orders done of the total once the count is known,
// the percentage and the time left; while the pages go to the printer, the
// pages sent of the job's. `elapsed` is seconds since the run started.
struct RunProgress {
  long orders_done = 0;
  long orders_total = -1;  // -1: not counted yet
  long pages = 0;
  long pages_to_print = 0;
  long pages_printed = 0;
};
std::string RunProgressText(const RunProgress& p, double elapsed);

// The same facts in parts, as the progress window shows them: the bar's
// percentage, the orders (or the pages printed), the pages laid out and
// the time left.
struct RunProgressParts {
  int percent = 0;
  std::string head;       // "órdenes 120 de 9000 (1 %)"
  std::string pages;      // "páginas 37"; empty while printing
  std::string time_left;  // "quedan 2 min 05 s"; empty when unknown
};
RunProgressParts RunProgressInParts(const RunProgress& p, double elapsed);

class ProgressLine {
 public:
  // `text` is called on the line's own thread a few times a second and
  // must be safe to call from there.
  explicit ProgressLine(std::function<std::string()> text);
  // Stops the thread and clears the line.
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  static bool Enabled();

 private:
  void Loop();

  std::function<std::string()> text_;
  std::mutex mu_;
  std::condition_variable wake_;
  bool stop_ = false;  // protected by mu_
  std::thread thread_;
};

}  // namespace eoc::app
