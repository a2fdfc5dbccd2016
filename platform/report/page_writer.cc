#include "platform/report/page_writer.h"

#include <utility>

#include "platform/run_tally.h"

namespace eoc::platform {

PageWriter::~PageWriter() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stop_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void PageWriter::Add(Page page) {
  std::unique_lock<std::mutex> lock(mu_);
  if (!thread_.joinable()) {
    // The files it writes are the run's outputs.
    thread_ = std::thread([this, tally = &ThisThreadTally()] {
      TallyScope scope(tally);
      Run();
    });
  }
  changed_.wait(lock, [&] { return pending_.size() < kAhead; });
  pending_.push_back(std::move(page));
  // The writer is woken for a few pages at a time: a wake-up per page
  // would cost the layout's thread a system call per page.
  if (pending_.size() >= kBatch) changed_.notify_all();
}

std::vector<PageWriter::Written> PageWriter::Take(bool all) {
  std::unique_lock<std::mutex> lock(mu_);
  if (all) {
    changed_.notify_all();
    changed_.wait(lock, [&] { return pending_.empty() && !busy_; });
  }
  std::vector<Written> taken;
  taken.swap(done_);
  return taken;
}

void PageWriter::Run() {
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    changed_.wait(lock, [&] { return stop_ || !pending_.empty(); });
    if (pending_.empty()) return;  // stopped, with every page written
    Page page = std::move(pending_.front());
    pending_.pop_front();
    busy_ = true;
    changed_.notify_all();  // room for the next page
    lock.unlock();
    Written w;
    w.number = page.number;
    w.status = files_.WriteEncoded(page.encoded, page.bytes, page.number, w.path);
    if (!w.status.ok()) w.keys = std::move(page.keys);
    page = Page{};  // its bytes go before the lock is taken again
    lock.lock();
    done_.push_back(std::move(w));
    busy_ = false;
    changed_.notify_all();
  }
}

}  // namespace eoc::platform
