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
