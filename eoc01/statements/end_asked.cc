#include "eoc01/statements/end_asked.h"

#include "eoc01/host/services.h"

namespace eoc01 {

void EndIfAsked() {
  if (eoc::host::EndRequested()) throw EndAsked{};
}

}  // namespace eoc01
