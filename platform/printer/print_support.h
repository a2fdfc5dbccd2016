// What every use of Qt print support shares.
#pragma once

#include "platform/runtime/mutex.h"

namespace eoc::platform {

// Painting text needs a Qt GUI application in the process. The host program
// makes one; otherwise printing makes its own on the offscreen platform,
// once, and keeps it for the life of the process.
void EnsureGuiApplication();

// Qt print support and the CUPS client are used by one thread at a time:
// printer look-ups and print jobs of runs on several threads take turns.
Mutex& PrintSupportMutex();

}  // namespace eoc::platform
