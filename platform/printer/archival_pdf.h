// The archival form of a print file: PDF/A-1b with its XMP metadata.
#pragma once

#include <QByteArray>
#include <QString>

#include "eoc/host_api/print.h"

namespace eoc::platform {

// The XMP packet of an archival print file: `title`, the subject and author
// of `archival`, the creation date ("2026-12-24T02:40:00Z") and the program
// that made it, as creator and producer, as the document information names
// them.
QByteArray ArchivalXmp(const QString& title, const ArchivalPdf& archival, const QString& created,
                       const QString& producer);

}  // namespace eoc::platform
