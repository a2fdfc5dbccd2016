// The process-wide user-interface back end.
#include "eoc/host_api/backend.h"
#include "platform/runtime/mutex.h"

namespace eoc::platform {
namespace {

Mutex g_mu;
// Made at its first use, so that it goes at exit before what was there
// before it.
std::unique_ptr<UiBackend>& Installed() EOC_REQUIRES(g_mu) {
  static std::unique_ptr<UiBackend> ui;
  return ui;
}

}  // namespace

void InstallUi(std::unique_ptr<UiBackend> ui) {
  MutexLock lock(&g_mu);
  Installed() = std::move(ui);
}

// The back end is installed before a run starts and replaced only between
// runs, so handing out a reference outside the lock is safe.
UiBackend& Ui() {
  MutexLock lock(&g_mu);
  auto& ui = Installed();
  if (!ui) ui = MakeUnattendedUi(UnattendedAnswers{});
  return *ui;
}

}  // namespace eoc::platform
