// Test support for driving real Qt widgets on the offscreen platform.
#pragma once

#include <QApplication>
#include <QTimer>
#include <functional>

namespace eoc::platform::testing {

// The process's QApplication, made on first use on the calling thread.
inline QApplication& App() {
  static int argc = 1;
  static char name[] = "eoc-test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// Runs `act` on the modal window of type W as soon as it is shown (the
// caller then opens it and waits in its event loop).
template <class W>
void WhenModal(std::function<void(W*)> act) {
  auto* timer = new QTimer;
  timer->setInterval(0);
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    auto* w = dynamic_cast<W*>(QApplication::activeModalWidget());
    if (!w || !w->isVisible() || !w->isActiveWindow()) return;  // keys reach it
    timer->stop();
    timer->deleteLater();
    act(w);
  });
  timer->start();
}

}  // namespace eoc::platform::testing
