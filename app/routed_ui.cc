#include "app/routed_ui.h"

namespace eoc::app {
namespace {

constexpr std::string_view kNoOrders = "No hay Registros disponibles para Imprimir";
constexpr std::string_view kReviewCaption = "Revise";

class RoutedUi final : public platform::UiBackend {
 public:
  RoutedUi(std::unique_ptr<platform::UiBackend> windows, const platform::UnattendedAnswers& a,
           Routing routing, RunObservations* seen)
      : windows_(std::move(windows)),
        answers_(platform::MakeUnattendedUi(a)),
        routing_(routing),
        seen_(seen) {}

  void Message(std::string_view text, std::string_view caption, int icon) override {
    if (caption == kReviewCaption && text != kNoOrders) {
      seen_->refusal = text;
      // Without a window the program's last line tells the refusal: once.
      if (routing_.messages) return;
    }
    Pick(routing_.messages).Message(text, caption, icon);
  }
  bool StopPrompt(std::string_view text) override { return Pick(routing_.stop).StopPrompt(text); }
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
    return windows_->OpenWindow(layout);
  }
  void Pump() override { windows_->Pump(); }

 private:
  platform::UiBackend& Pick(bool from_options) { return from_options ? *answers_ : *windows_; }

  std::unique_ptr<platform::UiBackend> windows_;
  std::unique_ptr<platform::UiBackend> answers_;
  Routing routing_;
  RunObservations* seen_;
};

}  // namespace

std::unique_ptr<platform::UiBackend> MakeRoutedUi(std::unique_ptr<platform::UiBackend> windows,
                                                  const platform::UnattendedAnswers& answers,
                                                  Routing routing, RunObservations* seen) {
  return std::make_unique<RoutedUi>(std::move(windows), answers, routing, seen);
}

}  // namespace eoc::app
