#include "platform/printer/print_file_threads.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "eoc/host_api/print.h"
#include "platform/run_tally.h"

namespace eoc::platform {

// A thread that runs one task after the other until it is ended.
class KeptThread {
 public:
  KeptThread() : thread_([this] { Loop(); }) {}
  KeptThread(const KeptThread&) = delete;
  KeptThread& operator=(const KeptThread&) = delete;
  ~KeptThread() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      ending_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }

  void Run(std::function<void()> task) {
    {
      std::lock_guard<std::mutex> lock(mu_);
      task_ = std::move(task);
      busy_ = true;
    }
    changed_.notify_all();
  }
  void Wait() {
    std::unique_lock<std::mutex> lock(mu_);
    changed_.wait(lock, [this] { return !busy_; });
  }

 private:
  void Loop() {
    std::unique_lock<std::mutex> lock(mu_);
    for (;;) {
      changed_.wait(lock, [this] { return busy_ || ending_; });
      if (!busy_) return;
      std::function<void()> task = std::move(task_);
      lock.unlock();
      task();
      task = nullptr;  // what the task holds goes before the next one starts
      lock.lock();
      busy_ = false;
      changed_.notify_all();
    }
  }

  std::mutex mu_;
  std::condition_variable changed_;
  std::function<void()> task_;  // guarded by mu_
  bool busy_ = false;           // guarded by mu_: a task given and not done
  bool ending_ = false;         // guarded by mu_
  std::thread thread_;          // last: it starts once the rest is made
};

namespace {

struct KeptThreads {
  std::vector<std::unique_ptr<KeptThread>> all;
  std::vector<KeptThread*> idle;
};

std::mutex kept_mu;
KeptThreads* kept = nullptr;  // guarded by kept_mu; set while the threads are kept

// A free kept thread (a new one when all are busy), or null when the
// process keeps none.
KeptThread* TakeKeptThread() {
  std::lock_guard<std::mutex> lock(kept_mu);
  if (!kept) return nullptr;
  if (kept->idle.empty()) {
    kept->all.push_back(std::make_unique<KeptThread>());
    return kept->all.back().get();
  }
  KeptThread* t = kept->idle.back();
  kept->idle.pop_back();
  return t;
}

void GiveBack(KeptThread* t) {
  std::lock_guard<std::mutex> lock(kept_mu);
  if (kept) kept->idle.push_back(t);
}

}  // namespace

void PrintFileThread::Start(std::function<void()> work) {
  Join();
  // What the task writes and prints counts for the run that started it.
  auto task = [tally = &ThisThreadTally(), work = std::move(work)] {
    TallyScope scope(tally);
    work();
  };
  kept_ = TakeKeptThread();
  if (kept_) {
    kept_->Run(std::move(task));
  } else {
    own_ = std::thread(std::move(task));
  }
}

void PrintFileThread::Join() {
  if (kept_) {
    kept_->Wait();
    GiveBack(kept_);
    kept_ = nullptr;
  }
  if (own_.joinable()) own_.join();
}

KeptPrintFileThreads::KeptPrintFileThreads() {
  std::lock_guard<std::mutex> lock(kept_mu);
  if (!kept) kept = new KeptThreads;
}

KeptPrintFileThreads::~KeptPrintFileThreads() {
  KeptThreads* ended = nullptr;
  {
    std::lock_guard<std::mutex> lock(kept_mu);
    ended = kept;
    kept = nullptr;
  }
  delete ended;  // each thread ends once its task is done
}

}  // namespace eoc::platform
