// The files a print run is going to write, checked before anything is
// written: none may be the database, the module, or another output of the
// same run, and none may name something other than a regular file.
#pragma once

#include <string>
#include <vector>

#include "app/print_request.h"
#include "eoc/status.h"

namespace eoc::app {

// `module_file` is the module as loaded. Also keeps the database and the
// module from being replaced by any output the run makes later.
platform::Status CheckOutputNames(const PrintRequest& r, const std::string& module_file);

// What a per-order run writes in its folder `dir` (absolute): for each
// stem a print file `STEM.pdf`, or with `metafile` a folder `STEM/` (an
// older one, holding only an index and page copies, is replaced whole) with
// its index `OC.wsy` and page copies `OCNNN.wmf`; and the manifests. Checked as CheckOutputNames
// checks a single run's names, against the same inputs.
struct PerOrderNames {
  std::string dir;
  std::vector<std::string> stems;
  bool metafile = false;
};
platform::Status CheckPerOrderNames(const PrintRequest& r, const std::string& module_file,
                                    const PerOrderNames& names);

// Whether a per-order document's folder may be put in place at `path`:
// nothing there, a link (replaced, not followed), or a folder holding only
// an index and page copies (replaced whole). `instead` ends the message of
// a refusal: what the run does instead.
platform::Status CheckDocumentFolder(const std::string& path, const std::string& instead);

// The base of the page copies and index in a per-order document's folder.
inline constexpr const char* kPerOrderPageBase = "OC";

// The manifests' names in a per-order folder; no document takes them.
inline constexpr const char* kManifestJson = "manifest.json";
inline constexpr const char* kManifestCsv = "manifest.csv";

}  // namespace eoc::app
