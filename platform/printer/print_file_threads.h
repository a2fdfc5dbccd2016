// The threads on which print files are made. While a KeptPrintFileThreads
// lives (a process that makes one small print file after the other), the
// threads stay for the next print file, which need not start one;
// otherwise each part gets a thread of its own that ends with it.
#pragma once

#include <functional>
#include <thread>

namespace eoc::platform {

class KeptThread;

// One task on a thread. Owned by one thread, which starts and joins it.
class PrintFileThread {
 public:
  PrintFileThread() = default;
  PrintFileThread(const PrintFileThread&) = delete;
  PrintFileThread& operator=(const PrintFileThread&) = delete;
  ~PrintFileThread() { Join(); }

  void Start(std::function<void()> task);
  // Waits for the task (nothing when none runs); a kept thread is then free
  // for the next task.
  void Join();

 private:
  KeptThread* kept_ = nullptr;
  std::thread own_;
};

}  // namespace eoc::platform
