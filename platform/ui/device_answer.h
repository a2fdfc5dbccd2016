// Filling the print-setup globals from a device choice, shared by the
// unattended back end and the Qt device dialog.
#pragma once

#include "eoc01/host/globals.h"
#include "platform/ui/backend.h"

namespace eoc::platform {

// Stores the answer into the ZAF globals (fixed texts padded) and, when it
// names a printer, makes that the calling thread's printer device.
void FillZaf(const DeviceAnswer& answer, host::ZafGlobals& zaf);

}  // namespace eoc::platform
