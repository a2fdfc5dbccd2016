// The files a print run is going to write, checked before anything is
// written: none may be the database, the module, or another output of the
// same run, and none may name something other than a regular file.
#pragma once

#include <string>
#include <vector>

#include "eoc/status.h"

namespace eoc::platform {

// What a per-order run writes in its folder `dir` (absolute): for each
// stem a print file `STEM.pdf`, or with `metafile` a folder `STEM/` (an
// older one, holding only an index and page copies, is replaced whole) with
// its index `OC.wsy` and page copies `OCNNN.wmf`; and the manifests. Checked
// as a single run's names are (CheckRunOutputs), against the database
// `db_url` and the module `module_file`.
struct PerOrderNames {
  std::string dir;
  std::vector<std::string> stems;
  bool metafile = false;
};
Status CheckPerOrderNames(const std::string& db_url, const std::string& module_file,
                          const PerOrderNames& names);

// Whether a per-order document's folder may be put in place at `path`:
// nothing there, a link (replaced, not followed), or a folder holding only
// an index and page copies (replaced whole). `instead` ends the message of
// a refusal: what the run does instead.
Status CheckDocumentFolder(const std::string& path, const std::string& instead);

}  // namespace eoc::platform
