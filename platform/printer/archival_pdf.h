// The archival form of a print file: PDF/A-1b with its XMP metadata, and
// what a file must hold to claim that form.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "eoc/host_api/print.h"
#include "eoc/status.h"
#include "platform/metafile/page.h"

namespace eoc::platform {

// Longest metadata text, in UTF-16 code units: the document information
// carries it as UTF-16 with its byte order mark, within the 65535 bytes a
// PDF string may hold.
inline constexpr std::size_t kMetadataUnits = 32000;

// A text of the metadata (title, subject, author, program) as both the
// XMP packet and the document information carry it, so that they say the
// same: bytes that are not UTF-8, and characters XML 1.0 cannot hold (C0
// controls but tab, line feed and carriage return; U+FFFE, U+FFFF), become
// U+FFFD; a text past kMetadataUnits is cut there, on a character's end.
std::string MetadataText(std::string_view utf8);

// The XMP packet of an archival print file (UTF-8, as every text here):
// `title`, the subject and author of `archival`, the creation date
// ("2026-12-24T02:40:00Z") and the program that made it, as creator and
// producer, as the document information names them (each text as
// MetadataText gives it, escaped for XML).
std::string ArchivalXmp(const std::string& title, const ArchivalPdf& archival,
                        const std::string& created, const std::string& producer);

// A font of a document as the archival form asks about it.
struct ArchivalFont {
  PageFont asked;    // the font a page asked for
  std::string name;  // the name the file gives it
  bool embedded = false;
};

// Ok when every font is embedded; otherwise the document may not claim the
// archival form, and the message names the first face that is not (the
// face found for the font asked, and the typeface asked when another).
Status CheckArchivalFonts(std::span<const ArchivalFont> fonts);

// The subject of an archival document: the numbers of the orders drawn on
// its pages. `drawn` are the order keys in the order drawn (as the report
// engine gives them for each page, Windows-1252, repeats allowed); `keys`
// and `numbers` (UTF-8) tell each key's number. Each order is named once,
// in the order first drawn, joined with ", "; past 50 orders the first and
// the last and how many. A key with no number is named by itself.
std::string DrawnOrdersSubject(std::span<const std::string> drawn,
                               std::span<const std::string> keys,
                               std::span<const std::string> numbers);

// The subject of the document the calling thread's run is ending: made of
// the orders the run started (each order's group starts on a page) when the
// host gave the run its order numbers (ThreadOrderNumbers); otherwise
// `given`, the subject the host set.
std::string ArchivalSubject(const std::string& given);

// The subject of orders given by number, each once, in order: as
// DrawnOrdersSubject joins them.
std::string OrdersSubject(std::span<const std::string> numbers);

}  // namespace eoc::platform
