// The archival form of a print file: PDF/A-1b with its XMP metadata.
#pragma once

#include <QPdfWriter>
#include <QString>

#include "eoc/host_api/print.h"

namespace eoc::platform {

// Switches `pdf` to PDF/A-1b (Qt embeds every font it draws with) and gives
// it XMP metadata: `title`, the subject and author of `archival`, the
// creator "eoc", the producer as the document information names it (Qt)
// and the creation date (now, in UTC).
void MakeArchival(QPdfWriter& pdf, const QString& title, const ArchivalPdf& archival);

// The XMP packet itself, for a given creation date ("2026-12-24T02:40:00Z").
QByteArray ArchivalXmp(const QString& title, const ArchivalPdf& archival, const QString& created);

}  // namespace eoc::platform
