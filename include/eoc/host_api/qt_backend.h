// The Qt back end: real windows (on a display, or on Qt's offscreen
// platform). It needs a QApplication, made by the caller on the thread that
// then runs the module; every call of the back end comes from that thread.
#pragma once

#include "eoc/export.h"

#include <memory>

#include "eoc/host_api/backend.h"

namespace eoc::platform {

// The thread that made the QApplication, before any run starts.
EOC_API std::unique_ptr<UiBackend> MakeQtUi();

// The buttons of the stop prompt.
inline constexpr const char* kStopEnd = "Terminar";
inline constexpr const char* kStopGoOn = "Continuar";
inline constexpr const char* kStopGoOnWithAll = "Continuar con todas";

}  // namespace eoc::platform
