// Filling the print-setup globals from a device choice, shared by the
// unattended back end and the Qt device dialog, and the checks a choice must
// pass before a run starts.
#pragma once

#include "eoc/export.h"

#include "eoc/globals.h"
#include "eoc/host_api/backend.h"
#include "eoc/status.h"

namespace eoc::platform {

// Stores the answer into the ZAF globals (fixed texts padded) and, when it
// names a printer, makes that the calling thread's printer device.
EOC_API void FillZaf(const DeviceAnswer& answer, host::ZafGlobals& zaf);

// The generic printer "Disco" prints through: the platform's own PDF
// writer, the only one there is.
inline constexpr const char* kGenericPdf = "PDF";

// The folder of the output files `file_base` (host text) names: made when
// it alone is missing (MakeOutputFolder), and it must take new files.
// Any thread.
EOC_API Status CheckOutputFolder(const std::string& file_base);

// A file base longer than the print setup's field (ZAF.TMPFILE) would be
// cut there and the outputs written under another name: refused, naming it.
// Any thread.
EOC_API Status CheckFileBaseFits(const DeviceAnswer& answer);

// What would make the run fail only at its end, told now, one reason (in
// Windows-1252, like the host's texts): a printer CUPS does not know (or no
// printer at all when `printing` and none is named), a generic printer other
// than "PDF" for "Disco", an output folder that cannot be made or written
// for "Disco" and "MetaFile" (a missing one is made, CheckOutputFolder), a
// file base that does not fit (CheckFileBaseFits).
// Any thread.
EOC_API Status CheckDeviceAnswer(const DeviceAnswer& answer, bool printing);

}  // namespace eoc::platform
