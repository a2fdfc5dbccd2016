#include "platform/printer/streamed_print_file.h"

#include <algorithm>
#include <deque>
#include <thread>

#include "eoc/host_api/host.h"
#include "platform/printer/print_file_threads.h"
#include "platform/printer/print_job_p.h"
#include "platform/run_tally.h"

namespace eoc::platform {
namespace {

// Pages a part is given one after the other: long enough that its fonts
// and pictures are shared by several pages, short enough that every part
// has work soon.
constexpr long kRun = 8;
// Pages written but not yet in a part before the run waits for it: the
// layout outruns the PDF, and more gains no time.
constexpr std::size_t kPagesAhead = 32;

int PartsFor(const PrinterSettings& settings) {
  if (settings.archival.enabled) return 1;
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(cores - 1, 1, 4);
}

}  // namespace

// One part file (or the print file itself) and the thread that makes it.
struct StreamedPrintFile::Writer {
  std::deque<std::string> waiting;  // guarded by mu_
  // The first writer makes the print file itself, the others parts of it.
  bool first = false;
  PrintFile file;
  int pages = 0;  // the run's thread alone
  Status result;  // written by the thread, read after join
  PrintFileThread thread;
};

StreamedPrintFile::StreamedPrintFile(const PrinterSettings& settings)
    : settings_(settings), parts_(PartsFor(settings)) {}

StreamedPrintFile::~StreamedPrintFile() {
  Stop();
  for (auto& w : writers_) w->thread.Join();
}

void StreamedPrintFile::Stop() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    dropped_ = true;
  }
  changed_.notify_all();
}

void StreamedPrintFile::Add(const std::string& page_file) {
  const std::size_t part = static_cast<std::size_t>((added_ / kRun) % parts_);
  ++added_;
  if (part == writers_.size()) {
    writers_.push_back(std::make_unique<Writer>());
    Writer* w = writers_.back().get();
    w->first = writers_.size() == 1;
    w->thread.Start([this, w] { Write(*w); });
  }
  Writer& w = *writers_[part];
  order_.push_back({static_cast<int>(part), w.pages++});
  std::unique_lock<std::mutex> lock(mu_);
  changed_.wait(lock, [&w] { return w.waiting.size() < kPagesAhead; });
  w.waiting.push_back(page_file);
  changed_.notify_all();
}

Status StreamedPrintFile::Finish(const std::vector<std::string>& pages) {
  // A PDF holds one copy of each page; more copies are more pages.
  for (int copy = 1; copy < CopiesOf(settings_); ++copy)
    for (const std::string& p : pages) Add(p);
  {
    std::lock_guard<std::mutex> lock(count_mu_);
    CountPrintJob(added_);
    for (long i = 0; i < played_; ++i) CountPagePrinted();
    told_ = true;
  }
  const PrintJobCounted job_ends;
  Status s = Join();
  if (!s.ok()) return s;
  PrintedJob job;
  job.file = settings_.file_name;
  job.pages = static_cast<int>(added_);
  NotePrintedJob(job);
  return s;
}

Status StreamedPrintFile::Join() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    finishing_ = true;
  }
  changed_.notify_all();
  for (auto& w : writers_) w->thread.Join();
  for (auto& w : writers_)
    if (!w->result.ok()) return w->result;
  // The first writer makes the print file itself: with no other part, it
  // is complete as it is.
  if (writers_.size() == 1) return writers_.front()->file.Commit();
  AtomicFile out;
  std::string unwritable;
  if (Status s = BeginPrintFile(settings_, out, unwritable); !s.ok()) return s;
  std::vector<int> fds;
  for (auto& w : writers_) {
    int fd = -1;
    if (Status s = w->file.FinishPart(fd); !s.ok()) return s;
    fds.push_back(fd);
  }
  if (Status s = JoinPdfParts(fds, order_, out, unwritable); !s.ok()) return s;
  return out.Commit();
}

// Plays the pages as they come; after a failure the pages still coming are
// taken and dropped, so that the run never waits on a file that failed.
// Each writer has its own PDF document and touches no printer: the writers
// play their pages at the same time.
void StreamedPrintFile::Write(Writer& w) {
  Status s = w.first ? w.file.Begin(settings_) : w.file.BeginPart(settings_);
  for (;;) {
    std::string page;
    {
      std::unique_lock<std::mutex> lock(mu_);
      changed_.wait(lock, [this, &w] { return dropped_ || finishing_ || !w.waiting.empty(); });
      if (dropped_) break;
      if (w.waiting.empty()) break;  // finishing, every page taken
      page = std::move(w.waiting.front());
      w.waiting.pop_front();
    }
    changed_.notify_all();
    if (s.ok()) s = w.file.player().Play(page);
    std::lock_guard<std::mutex> lock(count_mu_);
    ++played_;
    if (told_) CountPagePrinted();
  }
  bool dropped;
  {
    std::lock_guard<std::mutex> lock(mu_);
    dropped = dropped_;
  }
  if (s.ok() && !dropped) s = w.file.player().End();
  w.result = s;
}

}  // namespace eoc::platform
