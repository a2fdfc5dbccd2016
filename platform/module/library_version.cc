// The numbers come from the build (the project's version, passed on this
// file's command line), not from a header a program could redefine.
#include "eoc/host_api/library_version.h"

#include "eoc/version.h"

namespace eoc {

LibraryVersionNumber LibraryVersion() {
  return {EOC_LIBRARY_MAJOR, EOC_LIBRARY_MINOR, EOC_LIBRARY_PATCH};
}

ContractVersion HostContractVersion() { return {EOC_CONTRACT_MAJOR, EOC_CONTRACT_MINOR}; }

}  // namespace eoc
