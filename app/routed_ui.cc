#include "app/routed_ui.h"

#include <chrono>

#include "eoc/host_api/end_request.h"
#include "eoc/host_api/windows1252.h"

namespace eoc::app {
namespace {

// Compared exactly, so a change in the message's wording would make an empty result count as a
// refusal.
constexpr std::string_view kNoOrders = "No hay Registros disponibles para Imprimir";
constexpr std::string_view kReviewCaption = "Revise";

// The progress window's controls the host program writes: the line of
// orders and the line of pages and time left (the module leaves the first
// blank and never writes the second).
constexpr int kOrdersLine = 2;
constexpr int kPagesLine = 3;

// The time left is shown anew at most this often.
constexpr auto kRefresh = std::chrono::milliseconds(100);

// Our texts hold only characters Windows-1252 has.
std::string Host(std::string_view utf8) {
  bool lossy = false;
  return platform::Utf8To1252(utf8, lossy);
}

// The progress window as the back end shows it, known to the routed back
// end while it is open, so that it follows the run.
class FollowedWindow final : public platform::WindowView {
 public:
  FollowedWindow(std::unique_ptr<platform::WindowView> view, FollowedWindow** open)
      : view_(std::move(view)), open_(open) {
    *open_ = this;
    view_->WhenCancelled([] { platform::RequestEndByUser(); });
  }
  ~FollowedWindow() override {
    if (*open_ == this) *open_ = nullptr;
  }
  void SetTitle(std::string_view title) override { view_->SetTitle(title); }
  void SetControlText(int control, std::string_view text) override {
    view_->SetControlText(control, text);
  }
  void SetProgress(int percent) override { view_->SetProgress(percent); }
  void WhenCancelled(const std::function<void()>& cancel) override { view_->WhenCancelled(cancel); }

  // `parts` in the window; the texts are UTF-8, the window's Windows-1252.
  void Show(const RunProgressParts& parts) {
    view_->SetProgress(parts.percent);
    view_->SetControlText(kOrdersLine, Host(parts.head));
    std::string pages = parts.pages;
    if (!parts.time_left.empty()) pages += (pages.empty() ? "" : ", ") + parts.time_left;
    view_->SetControlText(kPagesLine, Host(pages));
  }

 private:
  std::unique_ptr<platform::WindowView> view_;
  FollowedWindow** open_;
};

class RoutedUi final : public platform::UiBackend {
  using StopAnswer = platform::StopAnswer;

 public:
  RoutedUi(std::unique_ptr<platform::UiBackend> windows, const platform::UnattendedAnswers& a,
           Routing routing, RunObservations* seen, ProgressNow progress)
      : windows_(std::move(windows)),
        answers_(platform::MakeUnattendedUi(a)),
        routing_(routing),
        seen_(seen),
        progress_(std::move(progress)) {}

  void Message(std::string_view text, std::string_view caption, int icon) override {
    if (caption == kReviewCaption && text != kNoOrders) {
      seen_->refusal = text;
      // Without a window the program's last line tells the refusal: once.
      if (routing_.messages) return;
    }
    Pick(routing_.messages).Message(text, caption, icon);
  }
  bool StopPrompt(std::string_view text) override { return AskAtStop(text) != StopAnswer::kEnd; }
  // After "go on with all" the rest of the run's prompts are counted, and
  // the first few kept for the summary, instead of asked.
  StopAnswer AskAtStop(std::string_view text) override {
    if (go_on_with_all_) {
      ++seen_->unasked;
      if (seen_->unasked_first.size() < kUnaskedNamed) seen_->unasked_first.emplace_back(text);
      return StopAnswer::kGoOn;
    }
    const StopAnswer answer = Pick(routing_.stop).AskAtStop(text);
    go_on_with_all_ = answer == StopAnswer::kGoOnWithAll;
    return answer;
  }
  void SetClipboard(std::string_view text) override { windows_->SetClipboard(text); }
  std::string Clipboard() override { return windows_->Clipboard(); }
  void Notice(std::string_view text) override { Pick(routing_.messages).Notice(text); }
  bool ChooseDevice(host::ZafGlobals& zaf) override {
    return Pick(routing_.device).ChooseDevice(zaf);
  }
  bool Preview(const platform::PageNames& pages) override {
    const bool print = Pick(routing_.preview).Preview(pages);
    seen_->preview_print = print;
    return print;
  }
  bool PrintsAfterPreview() override { return Pick(routing_.preview).PrintsAfterPreview(); }
  std::unique_ptr<platform::WindowView> OpenWindow(const host::WindowDecl& layout) override {
    std::unique_ptr<platform::WindowView> view = windows_->OpenWindow(layout);
    if (!view || !progress_) return view;
    auto followed = std::make_unique<FollowedWindow>(std::move(view), &open_);
    shown_ = progress_();
    shown_at_ = std::chrono::steady_clock::now();
    followed->Show(shown_);
    return followed;
  }
  // The window changes with every order counted; the time left alone is
  // refreshed now and then.
  void Pump() override {
    if (open_) {
      const RunProgressParts now = progress_();
      const auto at = std::chrono::steady_clock::now();
      if (now.head != shown_.head || now.pages != shown_.pages || at - shown_at_ >= kRefresh) {
        open_->Show(now);
        shown_ = now;
        shown_at_ = at;
      }
    }
    windows_->Pump();
  }

 private:
  platform::UiBackend& Pick(bool from_options) { return from_options ? *answers_ : *windows_; }

  std::unique_ptr<platform::UiBackend> windows_;
  std::unique_ptr<platform::UiBackend> answers_;
  Routing routing_;
  RunObservations* seen_;
  ProgressNow progress_;
  bool go_on_with_all_ = false;
  FollowedWindow* open_ = nullptr;  // the progress window while it is open
  RunProgressParts shown_;          // what the window shows
  std::chrono::steady_clock::time_point shown_at_;
};

}  // namespace

std::unique_ptr<platform::UiBackend> MakeRoutedUi(std::unique_ptr<platform::UiBackend> windows,
                                                  const platform::UnattendedAnswers& answers,
                                                  Routing routing, RunObservations* seen,
                                                  ProgressNow progress) {
  return std::make_unique<RoutedUi>(std::move(windows), answers, routing, seen,
                                    std::move(progress));
}

}  // namespace eoc::app
