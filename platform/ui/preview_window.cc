/*
 * Shows the pages of a finished report in a modal window, with thumbnails beside the current page,
 * and gives the user's print or close as the dialog's result. The toolbar actions carry the
 * keyboard shortcuts and lead to ShowPage, SetFit, ZoomIn or ZoomOut, which change current_, fit_
 * or zoom_ and then call Redraw. Redraw works out the zoom for a fit and draws the page from its
 * file again at that size. A resize of the scroll area's viewport also ends there while a fit is
 * on. An empty page list is allowed: the view stays empty and the dialog can still be answered.
 */
#include "platform/ui/preview_window.h"

#include <QAbstractListModel>
#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <map>

#include "eoc/host_api/render.h"

namespace eoc::platform {
namespace {

// The same factor is used both ways, so a step in and a step out cancel; 1.0 is the page's natural
// size at the screen's logical resolution.
constexpr double kZoomStep = 1.25;
constexpr double kMinZoom = 0.1;
constexpr double kMaxZoom = 8.0;
const QSizeF kLetterInches(8.5, 11.0);  // a page whose size cannot be read
constexpr int kThumbnailHeight = 120;

// A page drawn at `size` pixels on white paper. A page that cannot be read
// stays blank.
QPixmap DrawPage(const std::string& file, QSize size) {
  QPixmap pixmap(size);
  // A new pixmap holds undefined pixels, so it is filled even when the page then draws nothing.
  pixmap.fill(Qt::white);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  RenderPage(painter, file, QRectF(QPointF(0, 0), QSizeF(size))).IgnoreFailure();  // blank, as said
  return pixmap;
}

// Thumbnails drawn only when the list shows them, then kept.
class ThumbnailModel : public QAbstractListModel {
 public:
  // Keeps a reference, not a copy: the list must be there whenever the model is asked for data,
  // and must not change, as the cache goes by row number.
  explicit ThumbnailModel(const std::vector<std::string>& pages, QObject* parent)
      : QAbstractListModel(parent), pages_(pages) {}
  int rowCount(const QModelIndex& parent) const override {
    // A flat list: no row has rows below it.
    return parent.isValid() ? 0 : static_cast<int>(pages_.size());
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid()) return {};
    if (role == Qt::DisplayRole) return QString::number(index.row() + 1);
    if (role != Qt::DecorationRole) return {};
    auto it = cache_.find(index.row());
    if (it == cache_.end()) {
      const std::string& file = pages_[static_cast<std::size_t>(index.row())];
      QSizeF inches;
      // An unreadable or empty size would also make the division below meaningless. A letter page
      // comes out as 120 * 8.5 / 11, so 93 by 120 pixels.
      if (!PageSizeInches(file, inches).ok() || inches.isEmpty()) inches = kLetterInches;
      const QSize size(qRound(kThumbnailHeight * inches.width() / inches.height()),
                       kThumbnailHeight);
      // A page that failed to draw is cached as well, so its file is not tried again.
      it = cache_.emplace(index.row(), DrawPage(file, size)).first;
    }
    return it->second;
  }

 private:
  const std::vector<std::string>& pages_;
  // Mutable because data() is const and still fills it on first use.
  mutable std::map<int, QPixmap> cache_;
};

// An action of the window, its keys told in its tool tip.
QAction* AddAction(QWidget* owner, QToolBar* bar, const QString& text,
                   const QList<QKeySequence>& keys) {
  auto* action = new QAction(text, owner);
  action->setShortcuts(keys);
  QStringList names;
  for (const QKeySequence& k : keys) names << k.toString(QKeySequence::NativeText);
  action->setToolTip(names.isEmpty() ? text : text + " (" + names.join(", ") + ")");
  // With window context, and the action added to the window itself, the keys work whichever child
  // has the focus and even without a toolbar.
  action->setShortcutContext(Qt::WindowShortcut);
  owner->addAction(action);
  if (bar) bar->addAction(action);
  return action;
}

}  // namespace

PreviewWindow::PreviewWindow(std::vector<std::string> pages, QWidget* parent)
    : QDialog(parent), pages_(std::move(pages)) {
  setWindowTitle(QStringLiteral("Vista previa"));
  // The name and page count a test or an accessibility tool finds the
  // preview by.
  setObjectName("vista_previa");
  setProperty("paginas", PageCount());
  setModal(true);
  resize(900, 700);

  auto* bar = new QToolBar(this);
  auto* print =
      AddAction(this, bar, QStringLiteral("Imprimir"), {QKeySequence(Qt::CTRL | Qt::Key_P)});
  auto* close = AddAction(this, bar, QStringLiteral("Cerrar"), {QKeySequence(Qt::Key_Escape)});
  bar->addSeparator();
  auto* first = AddAction(this, bar, QStringLiteral("Primera"), {QKeySequence(Qt::Key_Home)});
  auto* previous = AddAction(this, bar, QStringLiteral("Anterior"), {QKeySequence(Qt::Key_PageUp)});
  auto* next = AddAction(this, bar, QStringLiteral("Siguiente"), {QKeySequence(Qt::Key_PageDown)});
  auto* last = AddAction(this, bar, QStringLiteral("Última"), {QKeySequence(Qt::Key_End)});
  bar->addSeparator();
  auto* fit_page =
      AddAction(this, bar, QStringLiteral("Página completa"), {QKeySequence(Qt::CTRL | Qt::Key_0)});
  auto* fit_width =
      AddAction(this, bar, QStringLiteral("Ancho de página"), {QKeySequence(Qt::CTRL | Qt::Key_1)});
  // "=" counts too, since on many keyboards "+" is that key with Shift.
  auto* zoom_in = AddAction(this, bar, QStringLiteral("Acercar"),
                            {QKeySequence(Qt::Key_Plus), QKeySequence(Qt::Key_Equal)});
  auto* zoom_out = AddAction(this, bar, QStringLiteral("Alejar"), {QKeySequence(Qt::Key_Minus)});
  page_label_ = new QLabel(this);
  bar->addSeparator();
  bar->addWidget(page_label_);
  print->setObjectName("imprimir");
  close->setObjectName("cerrar");
  fit_page->setObjectName("pagina_completa");
  fit_width->setObjectName("ancho_de_pagina");

  connect(print, &QAction::triggered, this, &QDialog::accept);
  connect(close, &QAction::triggered, this, &QDialog::reject);
  connect(first, &QAction::triggered, this, [this] { ShowPage(0); });
  // May ask for page -1, and "Siguiente" for one past the end; ShowPage brings both back into
  // range.
  connect(previous, &QAction::triggered, this, [this] { ShowPage(current_ - 1); });
  connect(next, &QAction::triggered, this, [this] { ShowPage(current_ + 1); });
  connect(last, &QAction::triggered, this, [this] { ShowPage(PageCount() - 1); });
  connect(fit_page, &QAction::triggered, this, [this] { SetFit(Fit::kPage); });
  connect(fit_width, &QAction::triggered, this, [this] { SetFit(Fit::kWidth); });
  connect(zoom_in, &QAction::triggered, this, &PreviewWindow::ZoomIn);
  connect(zoom_out, &QAction::triggered, this, &PreviewWindow::ZoomOut);

  thumbnails_ = new QListView(this);
  // Takes the member, because the parameter `pages` has already been moved from.
  thumbnails_->setModel(new ThumbnailModel(pages_, thumbnails_));
  // Lets the view measure one item for all, so that laying out the list need not draw each
  // thumbnail.
  thumbnails_->setUniformItemSizes(true);
  thumbnails_->setIconSize(QSize(kThumbnailHeight, kThumbnailHeight));
  thumbnails_->setFixedWidth(kThumbnailHeight + 40);
  // The list and the scroll area take no focus, which leaves Home, End and the page keys to the
  // window's actions.
  thumbnails_->setFocusPolicy(Qt::NoFocus);
  connect(thumbnails_, &QListView::clicked, this,
          [this](const QModelIndex& i) { ShowPage(i.row()); });

  page_view_ = new QLabel;
  page_view_->setAlignment(Qt::AlignCenter);
  scroll_ = new QScrollArea(this);
  scroll_->setWidget(page_view_);
  scroll_->setAlignment(Qt::AlignCenter);
  scroll_->setBackgroundRole(QPalette::Dark);
  scroll_->setFocusPolicy(Qt::NoFocus);
  // The viewport is watched rather than the window, since a scroll bar that comes or goes changes
  // its size too.
  scroll_->viewport()->installEventFilter(this);

  auto* body = new QHBoxLayout;
  body->addWidget(thumbnails_);
  body->addWidget(scroll_, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(bar);
  layout->addLayout(body, 1);

  // Comes last because it uses the label, the list and the page view made above. The window has no
  // final size yet; the viewport's resize event fits the page again.
  ShowPage(0);
}

QImage PreviewWindow::PageImage() const { return page_view_->pixmap().toImage(); }

QSize PreviewWindow::ViewportSize() const { return scroll_->viewport()->size(); }

QSizeF PreviewWindow::PageInches(int index) const {
  QSizeF inches;
  if (!PageSizeInches(pages_[static_cast<std::size_t>(index)], inches).ok() || inches.isEmpty())
    return kLetterInches;
  return inches;
}

void PreviewWindow::ShowPage(int index) {
  // Has to come before the clamp, whose upper bound would be -1 with no pages.
  if (pages_.empty()) {
    page_label_->setText(QStringLiteral("Sin páginas"));
    return;
  }
  current_ = std::clamp(index, 0, PageCount() - 1);
  // Just clicked is connected, so moving the list's selection from here does not call ShowPage
  // again.
  thumbnails_->setCurrentIndex(thumbnails_->model()->index(current_, 0));
  page_label_->setText(QStringLiteral("Página %1 de %2").arg(current_ + 1).arg(PageCount()));
  Redraw();
}

void PreviewWindow::ZoomIn() {
  fit_ = Fit::kNone;
  // Starts from the zoom the last Redraw stored, so after a fit at 0.6 the first step gives 0.75.
  // The step that would pass the limit stops on it.
  zoom_ = std::min(zoom_ * kZoomStep, kMaxZoom);
  Redraw();
}

void PreviewWindow::ZoomOut() {
  fit_ = Fit::kNone;
  zoom_ = std::max(zoom_ / kZoomStep, kMinZoom);
  Redraw();
}

void PreviewWindow::SetFit(Fit fit) {
  fit_ = fit;
  Redraw();
}

bool PreviewWindow::eventFilter(QObject* watched, QEvent* event) {
  // A fixed zoom does not depend on the room, so just the two fits are redrawn. The event still
  // goes on to the base class.
  if (watched == scroll_->viewport() && event->type() == QEvent::Resize && fit_ != Fit::kNone)
    Redraw();
  return QDialog::eventFilter(watched, event);
}

void PreviewWindow::Redraw() {
  if (pages_.empty()) return;
  // Natural size in pixels: a letter page at 96 dots per inch is 816 by 1056.
  const QSizeF natural = PageInches(current_) * logicalDpiX();
  // A margin of 8 keeps the page clear of the edges. A 708 by 650 viewport leaves 700 by 642, and
  // the whole page then fits at min(0.858, 0.608), about 496 by 642. Without room the earlier zoom
  // stays.
  const QSize room = scroll_->viewport()->size() - QSize(8, 8);
  if (fit_ == Fit::kPage && !room.isEmpty())
    zoom_ = std::min(room.width() / natural.width(), room.height() / natural.height());
  // The scroll bar's width is set aside whether it shows or not, since a page at full width
  // usually runs below the view.
  if (fit_ == Fit::kWidth && room.width() > 0)
    zoom_ = (room.width() - scroll_->verticalScrollBar()->sizeHint().width()) / natural.width();
  zoom_ = std::clamp(zoom_, kMinZoom, kMaxZoom);
  // At least one pixel each way, as a null pixmap cannot be painted on.
  const QSize size = (natural * zoom_).toSize().expandedTo(QSize(1, 1));
  page_view_->setPixmap(DrawPage(pages_[static_cast<std::size_t>(current_)], size));
  // The scroll area does not resize its widget here, so the label has to follow the pixmap by
  // hand.
  page_view_->resize(size);
}

}  // namespace eoc::platform
