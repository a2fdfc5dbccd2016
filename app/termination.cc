#include "app/termination.h"

#include <unistd.h>
#include <csignal>

#include <cstdlib>

#include "eoc/host_api/end_request.h"

namespace eoc::app {
namespace {

constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void OnEndSignal(int signal_number) {
  if (platform::EndSignal() != 0) {
    // Asked twice: the user does not want to wait for the release.
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
    return;
  }
  platform::RequestEndBySignal(signal_number);
}

}  // namespace

void HandleTerminationSignals() {
  // The wake-up descriptor exists before the first signal can arrive.
  platform::EndRequestWakeFd();
  struct sigaction action {};
  action.sa_handler = OnEndSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int s : kEndSignals) {
    // A signal the parent chose to ignore (nohup) stays ignored.
    struct sigaction before {};
    if (::sigaction(s, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    ::sigaction(s, &action, nullptr);
  }
  ::signal(SIGXFSZ, SIG_IGN);
}

void StopHandlingTerminationSignals() {
  for (int s : kEndSignals) {
    struct sigaction now {};
    if (::sigaction(s, nullptr, &now) == 0 && now.sa_handler == OnEndSignal) ::signal(s, SIG_DFL);
  }
}

void EndBySignal(int signal_number) {
  ::signal(signal_number, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal_number);
  ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(signal_number);
  std::_Exit(128 + signal_number);  // not reached
}

const char* SignalName(int signal_number) {
  switch (signal_number) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "desconocida";
  }
}

}  // namespace eoc::app
