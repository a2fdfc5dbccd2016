/*
 * Turns the host's request to end into an exception.
 */
#include "eoc01/statements/end_asked.h"

#include "eoc/services.h"

namespace eoc01 {

void EndIfAsked() {
  if (eoc::host::EndRequested()) throw EndAsked{};
}

}  // namespace eoc01
