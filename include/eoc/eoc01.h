// What a print module exports: the procedure itself. The contract version
// it was built for is a note of its file (eoc/contract_note.h), which a host
// reads before it loads the module.
#pragma once

#include "eoc/export.h"

// One whole print run on the calling thread, from the globals as they are
// (any thread; each thread's run is its own, the globals are shared).
extern "C" EOC_API void EOC01(void);
