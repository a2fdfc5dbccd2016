// The one process-wide instance of each host global and queue.
#include "eoc01/host/globals.h"

namespace eoc::host {

GloGlobals GLO{};
ZafGlobals ZAF{};
Byte GLOBALREQUEST = 0;
Byte GLOBALRESPONSE = 0;

}  // namespace eoc::host
