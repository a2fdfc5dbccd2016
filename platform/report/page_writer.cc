#include "platform/report/page_writer.h"

#include <utility>

#include "platform/run_tally.h"

namespace eoc::platform {

PageWriter::~PageWriter() {
  {
    MutexLock lock(&mu_);
    stop_ = true;
  }
  changed_.SignalAll();
  if (thread_.joinable()) thread_.join();
}

void PageWriter::Add(Page page) {
  MutexLock lock(&mu_);
  if (!thread_.joinable()) {
    // The files it writes are the run's outputs.
    thread_ = std::thread([this, tally = &ThisThreadTally()] {
      TallyScope scope(tally);
      Run();
    });
  }
  changed_.Wait(&mu_, [this]() EOC_REQUIRES(mu_) { return pending_.size() < kAhead; });
  pending_.push_back(std::move(page));
  // The writer is woken for a few pages at a time: a wake-up per page
  // would cost the layout's thread a system call per page.
  if (pending_.size() >= kBatch) changed_.SignalAll();
}

std::vector<PageWriter::Written> PageWriter::Take(bool all) {
  MutexLock lock(&mu_);
  if (all) {
    changed_.SignalAll();
    changed_.Wait(&mu_, [this]() EOC_REQUIRES(mu_) { return pending_.empty() && !busy_; });
  }
  std::vector<Written> taken;
  taken.swap(done_);
  return taken;
}

void PageWriter::Run() {
  MutexLock lock(&mu_);
  for (;;) {
    changed_.Wait(&mu_, [this]() EOC_REQUIRES(mu_) { return stop_ || !pending_.empty(); });
    if (pending_.empty()) return;  // stopped, with every page written
    Page page = std::move(pending_.front());
    pending_.pop_front();
    busy_ = true;
    changed_.SignalAll();  // room for the next page
    mu_.Unlock();
    Written w;
    w.number = page.number;
    w.status = files_.WriteEncoded(page.encoded, page.bytes, page.number, w.path);
    if (!w.status.ok()) w.keys = std::move(page.keys);
    page = Page{};  // its bytes go before the lock is taken again
    mu_.Lock();
    done_.push_back(std::move(w));
    busy_ = false;
    changed_.SignalAll();
  }
}

}  // namespace eoc::platform
