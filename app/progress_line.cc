/*
 * Turns a run's counters into Spanish progress texts and keeps one terminal line on standard error
 * up to date from a thread of its own. RunProgressText joins the parts that RunProgressInParts
 * makes, so both show the same figures. ProgressLine starts its thread only on a terminal, and its
 * destructor stops and joins that thread before it writes to the line itself.
 */
#include "app/progress_line.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace eoc::app {

namespace {

// "2 min 05 s", "12 s".
std::string Duration(double seconds) {
  // Rounded before the split, so 59.6 seconds becomes 60 and reads "1 min 00 s".
  const long s = std::lround(seconds);
  char text[32];
  if (s >= 60)
    std::snprintf(text, sizeof text, "%ld min %02ld s", s / 60, s % 60);
  else
    std::snprintf(text, sizeof text, "%ld s", s);
  return text;
}

// Integer division rounds down, so 100 appears only once `done` reaches `total`; a total of zero
// gives 0 instead of a division by zero.
long PercentOf(long done, long total) { return total > 0 ? done * 100 / total : 0; }

std::string Percent(long done, long total) { return std::to_string(PercentOf(done, total)) + " %"; }

}  // namespace

RunProgressParts RunProgressInParts(const RunProgress& p, double elapsed) {
  RunProgressParts parts;
  // Printing takes over the whole line: `pages` and `time_left` stay empty, and RunProgressText
  // then returns `head` alone.
  if (p.pages_to_print > 0) {
    parts.percent = static_cast<int>(PercentOf(p.pages_printed, p.pages_to_print));
    parts.head = "imprimiendo: página " + std::to_string(p.pages_printed) + " de " +
                 std::to_string(p.pages_to_print) + " (" +
                 Percent(p.pages_printed, p.pages_to_print) + ")";
    return parts;
  }
  parts.head = "órdenes " + std::to_string(p.orders_done);
  parts.pages = "páginas " + std::to_string(p.pages);
  if (p.orders_total >= 0) {
    // When more orders are done than were counted, the total grows with them and the percentage
    // stops at 100.
    const long total = std::max(p.orders_total, p.orders_done);
    parts.percent = static_cast<int>(PercentOf(p.orders_done, total));
    parts.head += " de " + std::to_string(total) + " (" + Percent(p.orders_done, total) + ")";
    // Time left assumes the pace so far: 120 of 9000 orders in 10 s leaves 10 * 8880 / 120 = 740
    // s, "12 min 20 s". With no order done there is no pace to divide by.
    if (p.orders_done > 0 && p.orders_done < total) {
      parts.time_left = "quedan " + Duration(elapsed * static_cast<double>(total - p.orders_done) /
                                             static_cast<double>(p.orders_done));
    }
  }
  return parts;
}

std::string RunProgressText(const RunProgress& p, double elapsed) {
  const RunProgressParts parts = RunProgressInParts(p, elapsed);
  if (parts.pages.empty()) return parts.head;
  return parts.head + (parts.time_left.empty() ? "" : ", " + parts.time_left) + "   " + parts.pages;
}

bool ProgressLine::Enabled() { return isatty(STDERR_FILENO) == 1; }

ProgressLine::ProgressLine(std::function<std::string()> text) : text_(std::move(text)) {
  if (Enabled()) thread_ = std::thread([this] { Loop(); });
}

ProgressLine::~ProgressLine() {
  if (!thread_.joinable()) return;
  {
    // Set under the mutex, so the change cannot fall between Loop's test of `stop_` and its wait
    // and go unnoticed for a whole interval.
    std::lock_guard<std::mutex> lock(mu_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
  // The last state once more, so even a short job shows where it ended.
  std::fprintf(stderr, "\r\033[K%s\r\033[K", text_().c_str());
  std::fflush(stderr);
}

void ProgressLine::Loop() {
  // The lock is held while the text is made and written and released only during the wait, so the
  // destructor may have to wait for one redraw.
  std::unique_lock<std::mutex> lock(mu_);
  while (!stop_) {
    const std::string line = text_();
    std::fprintf(stderr, "\r\033[K%s", line.c_str());
    std::fflush(stderr);
    wake_.wait_for(lock, std::chrono::milliseconds(250), [this] { return stop_; });
  }
}

}  // namespace eoc::app
