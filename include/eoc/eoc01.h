// What a print module exports: the procedure itself and the contract version
// it was built for, which a host asks before it calls the procedure.
#pragma once

#include "eoc/export.h"

// One whole print run on the calling thread, from the globals as they are
// (any thread; each thread's run is its own, the globals are shared).
extern "C" EOC_API void EOC01(void);

// EOC_CONTRACT_VERSION as the module was built (any thread).
extern "C" EOC_API unsigned EOC01ContractVersion(void);
