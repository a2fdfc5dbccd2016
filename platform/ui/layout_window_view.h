// A window drawn from its layout: progress bars, texts and buttons placed
// in dialog units. It takes no input but its buttons, which do what
// WhenCancelled gives (nothing until then). Each control carries its
// layout name without the leading "?" as object name ("PROGRESS:CANCEL").
#pragma once

#include <QWidget>
#include <vector>

#include "eoc/host_api/backend.h"
#include "eoc/layout.h"

namespace eoc::platform {

class LayoutWindowView : public QWidget, public WindowView {
 public:
  explicit LayoutWindowView(const host::WindowDecl& layout);

  void SetTitle(std::string_view title) override;
  void SetControlText(int control, std::string_view text) override;
  void SetProgress(int percent) override;
  void WhenCancelled(const std::function<void()>& cancel) override;

  // The widget of control `number` (from 1), nullptr when there is none.
  QWidget* Control(int number) const;

 private:
  std::vector<QWidget*> controls_;  // by number - 1; owned as children
};

// Dialog units of the window's font in pixels: a quarter of the average
// character width across, an eighth of the character height down.
QRect DialogUnitsToPixels(const QFontMetrics& metrics, int x, int y, int w, int h);

}  // namespace eoc::platform
