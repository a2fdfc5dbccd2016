// Keyed reads in the trace of every read (platform::TraceReadsTo).
#pragma once

#include "eoc/records.h"

namespace eoc::platform {

// Writes the keyed read of `key` with the key values of `record` as one line
// of the trace; nothing when that trace is off.
void TraceKeyedRead(const host::TableDecl& table, const host::KeyDecl& key,
                    const unsigned char* record);
// The same line in the trace of what the server received.
void TraceKeyedWire(const host::TableDecl& table, const host::KeyDecl& key,
                    const unsigned char* record);

}  // namespace eoc::platform
