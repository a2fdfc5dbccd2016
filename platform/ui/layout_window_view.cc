/*
 * Builds a fixed-size window from a layout declaration and lets a run change its texts and
 * progress while it is shown. The constructor makes one child widget for each declared control,
 * scales its place from dialog units to pixels and keeps it in controls_ in declaration order.
 * That order is the numbering the later calls use, counted from 1. Buttons do nothing until
 * WhenCancelled connects them.
 */
#include "platform/ui/layout_window_view.h"

#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

#include "platform/ui/qt_text.h"

namespace eoc::platform {
namespace {

// kAuto is a marker, not a distance, so it must not reach the scaling.
int Coord(int v) { return v == host::kAuto ? 0 : v; }

Qt::Alignment AlignmentOf(host::Align a) {
  switch (a) {
    case host::Align::kRight:
      return Qt::AlignRight | Qt::AlignVCenter;
    case host::Align::kCenter:
      return Qt::AlignHCenter | Qt::AlignVCenter;
    default:
      return Qt::AlignLeft | Qt::AlignVCenter;
  }
}

QWidget* MakeControl(const host::ControlDecl& c, QWidget* parent) {
  const QString text = QtText(c.text ? c.text : "");
  switch (c.kind) {
    case host::Kind::kProgress: {
      auto* bar = new QProgressBar(parent);
      bar->setRange(0, 100);
      bar->setValue(0);
      return bar;
    }
    case host::Kind::kButton: {
      auto* button = new QPushButton(text, parent);
      // Without focus a button answers the mouse but not a stray Space or Return.
      button->setFocusPolicy(Qt::NoFocus);
      return button;
    }
    default: {
      auto* label = new QLabel(text, parent);
      label->setAlignment(AlignmentOf(c.align));
      return label;
    }
  }
}

}  // namespace

QRect DialogUnitsToPixels(const QFontMetrics& metrics, int x, int y, int w, int h) {
  // Divided as doubles, so fractions last until the final rounding: a 6 pixel wide, 16 pixel high
  // font gives 1.5 and 2, and a 35 by 14 control becomes 53 by 28.
  const double bx = metrics.averageCharWidth() / 4.0;
  const double by = metrics.height() / 8.0;
  return QRect(qRound(x * bx), qRound(y * by), qRound(w * bx), qRound(h * by));
}

LayoutWindowView::LayoutWindowView(const host::WindowDecl& layout) {
  setWindowTitle(QtText(layout.title ? layout.title : ""));
  // The name a test or an accessibility tool finds a layout window by.
  setObjectName("ventana");
  const QFontMetrics metrics(font());
  for (const host::ControlDecl& c : layout.controls) {
    QWidget* w = MakeControl(c, this);
    if (c.name) {
      const std::string_view name = c.name;
      w->setObjectName(QtText(name.starts_with('?') ? name.substr(1) : name));
    }
    w->setGeometry(DialogUnitsToPixels(metrics, Coord(c.x), Coord(c.y), Coord(c.w), Coord(c.h)));
    w->setVisible(!c.hidden);
    // Hidden and unnamed controls are kept too; leaving one out would shift the number of each
    // control after it.
    controls_.push_back(w);
  }
  const QRect frame = DialogUnitsToPixels(metrics, 0, 0, layout.w, layout.h);
  // Sized before centring, because rect() below has to be the final one.
  setFixedSize(frame.size());
  if (layout.centered) {
    if (QScreen* screen = QGuiApplication::primaryScreen())
      move(screen->availableGeometry().center() - rect().center());
  }
  show();
}

void LayoutWindowView::SetTitle(std::string_view title) { setWindowTitle(QtText(title)); }

void LayoutWindowView::SetControlText(int control, std::string_view text) {
  // An unknown number gives nullptr, which both casts pass on, so the call does nothing; a
  // progress bar is left alone as well.
  QWidget* w = Control(control);
  if (auto* label = qobject_cast<QLabel*>(w)) label->setText(QtText(text));
  if (auto* button = qobject_cast<QPushButton*>(w)) button->setText(QtText(text));
}

void LayoutWindowView::SetProgress(int percent) {
  for (QWidget* w : controls_) {
    // Clamped because a bar ignores a value outside its range: 120 would leave the old reading
    // instead of showing 100.
    if (auto* bar = qobject_cast<QProgressBar*>(w)) bar->setValue(std::clamp(percent, 0, 100));
  }
}

void LayoutWindowView::WhenCancelled(const std::function<void()>& cancel) {
  for (QWidget* w : controls_) {
    auto* button = qobject_cast<QPushButton*>(w);
    if (!button) continue;
    // Drops the earlier connection first, so a second call replaces the action instead of running
    // both on one click.
    button->disconnect(this);
    connect(button, &QPushButton::clicked, this, [cancel] {
      if (cancel) cancel();
    });
  }
}

QWidget* LayoutWindowView::Control(int number) const {
  if (number < 1 || number > static_cast<int>(controls_.size())) return nullptr;
  return controls_[static_cast<std::size_t>(number - 1)];
}

}  // namespace eoc::platform
