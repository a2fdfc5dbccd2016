// The unattended back end: answers every window from the host program's
// options and writes what a user would have read to standard error.
#include <cstdio>
#include <string>

#include "eoc/host_api/backend.h"
#include "eoc/host_api/device_answer.h"
#include "eoc/host_api/windows1252.h"
#include "platform/runtime/mutex.h"

namespace eoc::platform {
namespace {

// Whole lines only, so messages of runs on several threads never mix. The
// module's texts are Windows-1252; the terminal reads UTF-8.
void WriteLine(std::string_view a, std::string_view b = {}) {
  const std::string line = Utf8From1252(std::string(a) + std::string(b));
  static Mutex mu;
  MutexLock lock(&mu);
  std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
  std::fflush(stderr);
}

class NoWindow : public WindowView {
 public:
  void SetTitle(std::string_view) override {}
  void SetControlText(int, std::string_view) override {}
  void SetProgress(int) override {}
};

class UnattendedUi : public UiBackend {
 public:
  explicit UnattendedUi(UnattendedAnswers answers) : answers_(std::move(answers)) {}

  void Message(std::string_view text, std::string_view caption, int) override {
    WriteLine(std::string(caption) + ": ", text);
  }
  bool StopPrompt(std::string_view text) override {
    WriteLine(text);
    return answers_.go_on_at_stop;
  }
  void SetClipboard(std::string_view text) override {
    MutexLock lock(&mu_);
    clipboard_ = text;
  }
  std::string Clipboard() override {
    MutexLock lock(&mu_);
    return clipboard_;
  }
  void Notice(std::string_view text) override { WriteLine(text); }
  bool ChooseDevice(host::ZafGlobals& zaf) override {
    if (answers_.device.cancel) return false;
    // A name the print setup cannot hold is refused, never cut.
    if (Status s = CheckFileBaseFits(answers_.device); !s.ok()) {
      WriteLine(s.message());
      return false;
    }
    FillZaf(answers_.device, zaf);
    return true;
  }
  bool Preview(const PageNames&) override { return answers_.print_after_preview; }
  bool PrintsAfterPreview() override { return answers_.print_after_preview; }
  std::unique_ptr<WindowView> OpenWindow(const host::WindowDecl&) override {
    return std::make_unique<NoWindow>();
  }

 private:
  const UnattendedAnswers answers_;
  Mutex mu_;
  std::string clipboard_ EOC_GUARDED_BY(mu_);
};

}  // namespace

std::unique_ptr<UiBackend> MakeUnattendedUi(UnattendedAnswers answers) {
  return std::make_unique<UnattendedUi>(std::move(answers));
}

}  // namespace eoc::platform
