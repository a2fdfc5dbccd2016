#include "platform/printer/print_file_threads.h"

#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "eoc/host_api/print.h"
#include "platform/run_tally.h"
#include "platform/runtime/mutex.h"

namespace eoc::platform {

// A thread that runs one task after the other until it is ended.
class KeptThread {
 public:
  KeptThread() : thread_([this] { Loop(); }) {}
  KeptThread(const KeptThread&) = delete;
  KeptThread& operator=(const KeptThread&) = delete;
  ~KeptThread() {
    {
      MutexLock lock(&mu_);
      ending_ = true;
    }
    changed_.SignalAll();
    thread_.join();
  }

  void Run(std::function<void()> task) {
    {
      MutexLock lock(&mu_);
      task_ = std::move(task);
      busy_ = true;
    }
    changed_.SignalAll();
  }
  void Wait() {
    MutexLock lock(&mu_);
    changed_.Wait(&mu_, [this]() EOC_REQUIRES(mu_) { return !busy_; });
  }

 private:
  void Loop() {
    for (;;) {
      std::function<void()> task;
      {
        MutexLock lock(&mu_);
        changed_.Wait(&mu_, [this]() EOC_REQUIRES(mu_) { return busy_ || ending_; });
        if (!busy_) return;
        task = std::move(task_);
      }
      task();
      task = nullptr;  // what the task holds goes before the next one starts
      MutexLock lock(&mu_);
      busy_ = false;
      changed_.SignalAll();
    }
  }

  Mutex mu_;
  CondVar changed_;
  std::function<void()> task_ EOC_GUARDED_BY(mu_);
  bool busy_ EOC_GUARDED_BY(mu_) = false;  // a task given and not done
  bool ending_ EOC_GUARDED_BY(mu_) = false;
  std::thread thread_;  // last: it starts once the rest is made
};

namespace {

struct KeptThreads {
  std::vector<std::unique_ptr<KeptThread>> all;
  std::vector<KeptThread*> idle;
};

Mutex kept_mu;
KeptThreads* kept EOC_GUARDED_BY(kept_mu) = nullptr;  // set while the threads are kept

// A free kept thread (a new one when all are busy), or null when the
// process keeps none.
KeptThread* TakeKeptThread() {
  MutexLock lock(&kept_mu);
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
  MutexLock lock(&kept_mu);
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
  MutexLock lock(&kept_mu);
  if (!kept) kept = new KeptThreads;
}

KeptPrintFileThreads::~KeptPrintFileThreads() {
  KeptThreads* ended = nullptr;
  {
    MutexLock lock(&kept_mu);
    ended = kept;
    kept = nullptr;
  }
  delete ended;  // each thread ends once its task is done
}

}  // namespace eoc::platform
