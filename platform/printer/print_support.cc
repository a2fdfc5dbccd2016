#include "platform/printer/print_support.h"

#include <QGuiApplication>
#include <cstdlib>
#include <mutex>

namespace eoc::platform {

void EnsureGuiApplication() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (QCoreApplication::instance()) return;
    // No window is ever shown by this application, so no display is needed.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "eoc";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);  // kept until exit
    (void)app;
  });
}

Mutex& PrintSupportMutex() {
  static Mutex mu;
  return mu;
}

}  // namespace eoc::platform
