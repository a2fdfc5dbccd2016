// The print preview: one page at a time, thumbnails of all pages beside it,
// zoom and keyboard. Accepting it (print button, Ctrl+P) means "print these
// pages"; closing it (close button, Esc) means "do not print".
//
// It opens at page width, where the text is legible. Keys (told in the
// tool tips): PgUp/PgDn previous/next page, Home/End first/last, + and -
// zoom, Ctrl+1 page width, Ctrl+0 whole page, Ctrl+P print, Esc close.
#pragma once

#include <QDialog>
#include <QImage>
#include <string>
#include <vector>

class QLabel;
class QListView;
class QScrollArea;

namespace eoc::platform {

class PreviewWindow : public QDialog {
 public:
  enum class Fit { kPage, kWidth, kNone };

  explicit PreviewWindow(std::vector<std::string> pages, QWidget* parent = nullptr);

  int PageCount() const { return static_cast<int>(pages_.size()); }
  int CurrentPage() const { return current_; }  // from 0
  // Pixels of the shown page per pixel of the page at screen resolution.
  double Zoom() const { return zoom_; }
  Fit FitMode() const { return fit_; }
  // The page as drawn now (null when there are no pages).
  QImage PageImage() const;
  // The room the page is shown in.
  QSize ViewportSize() const;

  void ShowPage(int index);
  void ZoomIn();
  void ZoomOut();
  void SetFit(Fit fit);

 protected:
  // A fitted page follows the size of the room it is shown in.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Redraw();
  QSizeF PageInches(int index) const;

  const std::vector<std::string> pages_;
  int current_ = 0;
  double zoom_ = 1.0;
  Fit fit_ = Fit::kWidth;
  QScrollArea* scroll_;
  QLabel* page_view_;
  QLabel* page_label_;
  QListView* thumbnails_;
};

}  // namespace eoc::platform
