// The process-wide user-interface back end.
#include <mutex>

#include "eoc/host_api/backend.h"

namespace eoc::platform {
namespace {

std::mutex g_mu;
std::unique_ptr<UiBackend>& Installed() {
  static std::unique_ptr<UiBackend> ui;
  return ui;
}

}  // namespace

void InstallUi(std::unique_ptr<UiBackend> ui) {
  std::lock_guard<std::mutex> lock(g_mu);
  Installed() = std::move(ui);
}

// The back end is installed before a run starts and replaced only between
// runs, so handing out a reference outside the lock is safe.
UiBackend& Ui() {
  std::lock_guard<std::mutex> lock(g_mu);
  auto& ui = Installed();
  if (!ui) ui = MakeUnattendedUi(UnattendedAnswers{});
  return *ui;
}

}  // namespace eoc::platform
