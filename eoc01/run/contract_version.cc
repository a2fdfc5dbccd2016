// The contract version this module is built for, which a host checks before
// it calls EOC01.
#include "eoc/eoc01.h"
#include "eoc/version.h"

extern "C" unsigned EOC01ContractVersion() { return EOC_CONTRACT_VERSION; }
