// What this libeochost is, asked at run time: its own release and the
// contract version it speaks to modules. Both are compiled into the library,
// so a program learns the library it runs with, not the headers it was built
// against.
#pragma once

#include "eoc/export.h"

namespace eoc {

struct LibraryVersionNumber {
  unsigned major = 0;
  unsigned minor = 0;
  unsigned patch = 0;
};

struct ContractVersion {
  unsigned major = 0;
  unsigned minor = 0;
};

// The release of libeochost in the process (any thread).
EOC_API LibraryVersionNumber LibraryVersion();

// The contract version libeochost speaks: it loads a module built for the
// same major and a minor up to its own (any thread).
EOC_API ContractVersion HostContractVersion();

}  // namespace eoc
