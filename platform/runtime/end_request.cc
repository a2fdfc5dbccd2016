/*
 * Holds one process-wide request to end, which code can poll and an event loop can wait on. Each
 * way of asking stores its cause, then sets the shared flag, then writes a byte to a pipe. Until
 * EndRequestWakeFd has published the pipe's write end, a request can only be seen by polling.
 */
#include "eoc/host_api/end_request.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <string>

#include "eoc/services.h"
#include "platform/runtime/mutex.h"

namespace eoc::platform {
namespace {

std::atomic<bool> requested{false};
std::atomic<int> signal_asked{0};
std::atomic<bool> by_user{false};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "the signal handler may only touch lock-free atomics");

Mutex prompt_mu;
bool at_prompt EOC_GUARDED_BY(prompt_mu) = false;
std::string prompt_text EOC_GUARDED_BY(prompt_mu);

// The self-pipe: made before any handler is installed (EndRequestWakeFd is
// called by the host program first), written from the handler.
struct WakePipe {
  int fds[2] = {-1, -1};
  WakePipe() {
    // Non-blocking, so that a full pipe cannot stall a signal handler in write and the draining
    // loop in ClearEndRequest stops once the pipe is empty.
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) fds[0] = fds[1] = -1;
  }
};
WakePipe& Pipe() {
  static WakePipe pipe;
  return pipe;
}
// Kept apart from Pipe() so that the handler only loads an atomic and never runs the first-use
// construction of a static.
std::atomic<int> wake_write_fd{-1};

void Wake() {
  const int fd = wake_write_fd.load();
  if (fd < 0) return;
  const char byte = 1;
  // The result can be ignored: if the pipe is full, its read end is already readable.
  [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
}

}  // namespace

void RequestEndBySignal(int signal_number) {
  int none = 0;
  signal_asked.compare_exchange_strong(none, signal_number);
  requested.store(true);
  Wake();
}

void RequestEndAtStopPrompt(std::string prompt) {
  {
    MutexLock lock(&prompt_mu);
    if (!at_prompt) {
      at_prompt = true;
      prompt_text = std::move(prompt);
    }
  }
  requested.store(true);
  Wake();
}

void RequestEndByUser() {
  by_user.store(true);
  requested.store(true);
  Wake();
}

bool EndRequested() { return requested.load(std::memory_order_relaxed); }
int EndSignal() { return signal_asked.load(); }

bool EndedAtStopPrompt() {
  MutexLock lock(&prompt_mu);
  return at_prompt;
}

std::string StopPromptEnding() {
  MutexLock lock(&prompt_mu);
  return prompt_text;
}

bool EndedByUser() { return by_user.load(); }

int EndRequestWakeFd() {
  WakePipe& pipe = Pipe();
  wake_write_fd.store(pipe.fds[1]);
  return pipe.fds[0];
}

void ClearEndRequest() {
  {
    MutexLock lock(&prompt_mu);
    at_prompt = false;
    prompt_text.clear();
  }
  signal_asked.store(0);
  by_user.store(false);
  requested.store(false);
  const int fd = Pipe().fds[0];
  char buf[64];
  // Leftover bytes would make the descriptor look ready for a request already forgotten.
  while (fd >= 0 && ::read(fd, buf, sizeof buf) > 0) {
  }
}

}  // namespace eoc::platform

namespace eoc::host {

bool EndRequested() { return platform::EndRequested(); }

}  // namespace eoc::host
