#include "app/progress_line.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>

namespace eoc::app {

bool ProgressLine::Enabled() { return isatty(STDERR_FILENO) == 1; }

ProgressLine::ProgressLine(std::function<std::string()> text) : text_(std::move(text)) {
  if (Enabled()) thread_ = std::thread([this] { Loop(); });
}

ProgressLine::~ProgressLine() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mu_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
}

void ProgressLine::Loop() {
  std::unique_lock<std::mutex> lock(mu_);
  while (!stop_) {
    const std::string line = text_();
    std::fprintf(stderr, "\r\033[K%s", line.c_str());
    std::fflush(stderr);
    wake_.wait_for(lock, std::chrono::milliseconds(250), [this] { return stop_; });
  }
}

}  // namespace eoc::app
