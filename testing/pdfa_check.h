// A checker of our own for the PDF/A-1b rules our archival print files rely
// on, read with qpdf: every font embedded, a CIDSet for each CID font
// subset, the XMP packet present, parseable and saying what the document
// information says, part 1 conformance B, an output intent with its ICC
// profile, no transparency, the file's identifier, no encryption.
#pragma once

#include <string>
#include <vector>

namespace eoc::test {

// The rules the file at `path` breaks, one sentence each; empty when it
// keeps them all. A file qpdf cannot read breaks the first rule.
std::vector<std::string> PdfaRulesBroken(const std::string& path);

}  // namespace eoc::test
