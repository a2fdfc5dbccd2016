// What every use of Qt print support (the device dialog's printer look-ups)
// shares.
#pragma once

#include "platform/runtime/mutex.h"

namespace eoc::platform {

// Painting text needs a Qt GUI application in the process. The host program
// makes one; otherwise a printer look-up makes its own on the offscreen platform,
// once, and keeps it for the life of the process.
void EnsureGuiApplication();

// Qt print support is used by one thread at a time: printer look-ups of
// runs on several threads take turns.
Mutex& PrintSupportMutex();

}  // namespace eoc::platform
