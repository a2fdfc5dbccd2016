// Painting text needs a Qt GUI application in the process. The host program
// makes one when it shows windows; otherwise printing makes its own on the
// offscreen platform, once, and keeps it for the life of the process.
#pragma once

namespace eoc::platform {

void EnsureGuiApplication();

}  // namespace eoc::platform
