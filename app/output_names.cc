/*
 * Gathers the database, module, destination and output names of a request and has CheckRunOutputs
 * judge them together.
 */
#include "app/output_names.h"

#include "eoc/host_api/per_order.h"

namespace eoc::app {

platform::Status CheckOutputNames(const PrintRequest& r, const std::string& module_file) {
  return CheckRunOutputs({r.db_url, module_file, r.answers.device.destination,
                          r.answers.device.file_base, r.trace_file, r.reads_file, r.wire_file});
}

}  // namespace eoc::app
