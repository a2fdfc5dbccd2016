// The archival form of a print file: PDF/A-1b with its XMP metadata.
#pragma once

#include <string>

#include "eoc/host_api/print.h"

namespace eoc::platform {

// The XMP packet of an archival print file (UTF-8, as every text here):
// `title`, the subject and author of `archival`, the creation date
// ("2026-12-24T02:40:00Z") and the program that made it, as creator and
// producer, as the document information names them.
// A text of the metadata (title, subject, author) as both the XMP packet
// and the document information carry it: a control character, which XML
// cannot hold, becomes U+FFFD in both, so that they say the same.
std::string MetadataText(const std::string& utf8);

std::string ArchivalXmp(const std::string& title, const ArchivalPdf& archival,
                        const std::string& created, const std::string& producer);

}  // namespace eoc::platform
