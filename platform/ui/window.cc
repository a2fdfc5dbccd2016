// A window prepared from its layout: control operations are kept until it
// opens and then drive the back end's view of it.
#include <map>
#include <string>
#include <vector>

#include "eoc/host_api/backend.h"
#include "eoc/report.h"

namespace eoc::host {
namespace {

class LayoutWindow : public Window {
 public:
  LayoutWindow(const WindowDecl& layout, std::span<const BoundValue> bound)
      : layout_(layout),
        bound_(bound.begin(), bound.end()),
        title_(layout.title ? layout.title : "") {}
  ~LayoutWindow() override { Close(); }

  void Open() override {
    if (!view_) {
      view_ = platform::Ui().OpenWindow(layout_);
      if (view_) {
        view_->SetTitle(title_);
        for (const auto& [control, text] : texts_) view_->SetControlText(control, text);
        view_->SetProgress(BoundPercent());
      }
    }
    SetTarget(this);
  }
  void Close() override {
    view_.reset();
    if (CurrentTarget() == this) SetTarget(nullptr);
  }

  void SetProperty(int control, int property, std::string_view value) override {
    if (property != kPropText || control < 0 || control > LastControl()) return;
    if (control == 0) {
      title_ = value;
      if (view_) view_->SetTitle(value);
    } else {
      texts_[control] = value;
      if (view_) view_->SetControlText(control, value);
    }
  }
  // Windows keep the fonts of their layout.
  void SetFont(int, std::string_view, int, int, int) override {}
  int LastControl() const override { return static_cast<int>(layout_.controls.size()); }

 private:
  // The progress bar shows the byte bound to it at the moment the window opens.
  int BoundPercent() const {
    for (const ControlDecl& c : layout_.controls) {
      if (c.kind != Kind::kProgress || c.bound < 0 || c.bound >= static_cast<int>(bound_.size()))
        continue;
      const BoundValue& b = bound_[static_cast<std::size_t>(c.bound)];
      if (b.type == ValueKind::kByte && b.address) return *static_cast<const Byte*>(b.address);
    }
    return 0;
  }

  const WindowDecl layout_;
  const std::vector<BoundValue> bound_;
  std::string title_;
  std::map<int, std::string> texts_;
  std::unique_ptr<platform::WindowView> view_;
};

}  // namespace

std::unique_ptr<Window> PrepareWindow(const WindowDecl& layout, std::span<const BoundValue> bound) {
  return std::make_unique<LayoutWindow>(layout, bound);
}

}  // namespace eoc::host
