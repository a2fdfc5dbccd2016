// The Qt back end: real windows (on a display, or on Qt's offscreen
// platform). It needs a QApplication, made by the caller on the thread that
// then runs the module; every call of the back end comes from that thread.
#pragma once

#include <memory>

#include "platform/ui/backend.h"

namespace eoc::platform {

std::unique_ptr<UiBackend> MakeQtUi();

// The buttons of the stop prompt.
inline constexpr const char* kStopEnd = "Terminar";
inline constexpr const char* kStopGoOn = "Continuar";

}  // namespace eoc::platform
