// The version of the contract between a host and a print module, major and
// minor. The major changes when a record, a global, a table declaration or
// a function of include/eoc/ changes in a way a module built before would
// misread; the minor when something is added that a module built before
// does not use. A host loads a module built for its own major and a minor up
// to its own, and refuses any other (the host's own numbers are compiled
// into libeochost: eoc::HostContractVersion()). A module states the version
// it was built for in its file (eoc/contract_note.h), so a host reads it
// before it loads the module.
#pragma once

#define EOC_CONTRACT_MAJOR 1
#define EOC_CONTRACT_MINOR 0
