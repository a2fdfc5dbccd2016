#include "platform/printer/streamed_print_file.h"

#include "platform/host.h"
#include "platform/printer/print_job_p.h"
#include "platform/printer/print_support.h"

namespace eoc::platform {
namespace {

// Pages written but not yet in the PDF before the run waits for it: the
// layout outruns the PDF, and more gains no time.
constexpr std::size_t kPagesAhead = 64;

int Copies(const PrinterSettings& settings) { return settings.copies < 1 ? 1 : settings.copies; }

}  // namespace

StreamedPrintFile::StreamedPrintFile(const PrinterSettings& settings) : settings_(settings) {
  EnsureGuiApplication();
  thread_ = std::thread([this] { Write(); });
}

StreamedPrintFile::~StreamedPrintFile() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    dropped_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void StreamedPrintFile::Add(const std::string& page_file) {
  std::unique_lock<std::mutex> lock(mu_);
  changed_.wait(lock, [this] { return waiting_.size() < kPagesAhead; });
  waiting_.push_back(page_file);
  changed_.notify_all();
}

Status StreamedPrintFile::Finish(const std::vector<std::string>& pages) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    finishing_ = true;
    all_pages_ = pages;
  }
  changed_.notify_all();
  thread_.join();
  if (!result_.ok()) return result_;
  PrintedJob job;
  job.file = settings_.file_name;
  job.pages = static_cast<int>(pages.size()) * Copies(settings_);
  NotePrintedJob(job);
  return result_;
}

// Plays the pages as they come; after a failure the pages still coming are
// taken and dropped, so that the run never waits on a file that failed.
// Each page is played under PrintSupportMutex, so jobs of other threads
// take turns with this one page by page; the progress tells the job only
// once its size is known, when the layout has ended.
void StreamedPrintFile::Write() {
  PrintFile file;
  Status s = file.Begin(settings_);
  long played = 0;
  bool told = false;
  // Under PrintSupportMutex.
  auto tell_job = [&](std::size_t pages) {
    CountPrintJob(static_cast<long>(pages) * Copies(settings_));
    for (long i = 0; i < played; ++i) CountPagePrinted();
    told = true;
  };
  std::vector<std::string> pages;  // all of them, once finishing
  for (;;) {
    std::string page;
    {
      std::unique_lock<std::mutex> lock(mu_);
      changed_.wait(lock, [this] { return dropped_ || finishing_ || !waiting_.empty(); });
      if (dropped_) return;
      if (finishing_ && pages.empty()) pages = all_pages_;
      if (waiting_.empty()) break;  // finishing, every page taken
      page = std::move(waiting_.front());
      waiting_.pop_front();
    }
    changed_.notify_all();
    if (!s.ok()) continue;
    std::lock_guard<std::mutex> job(PrintSupportMutex());
    if (!told && !pages.empty()) tell_job(pages.size());
    s = file.player().Play(page);
    ++played;
    if (told) CountPagePrinted();
  }
  std::lock_guard<std::mutex> job(PrintSupportMutex());
  struct JobEnds {
    ~JobEnds() { CountPrintJob(0); }
  } job_ends;
  if (!told) tell_job(pages.size());
  // A PDF holds one copy of each page; more copies are more pages.
  for (int copy = 1; s.ok() && copy < Copies(settings_); ++copy) {
    for (const std::string& p : pages) {
      if (s = file.player().Play(p); !s.ok()) break;
      CountPagePrinted();
    }
  }
  if (s.ok()) s = file.player().End();
  if (s.ok()) s = file.Commit();
  result_ = s;
}

}  // namespace eoc::platform
