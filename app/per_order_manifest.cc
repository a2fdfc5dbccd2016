/*
 * Measures written documents and turns the results of a per-order run into two manifest files with
 * the same rows. ReadDocumentFacts yields a document's name, size and SHA-256, which reach the
 * manifest as the facts inside each DocumentResult. WriteManifest then has Rows join orders,
 * documents and results by index once, and renders that one table through Csv and Json. The texts
 * of a Row follow kTextFields by position, so a field added to one has to be added to the other at
 * the same place.
 */
#include "app/per_order_manifest.h"

#include <QCryptographicHash>
#include <QFile>
#include <cstdio>
#include <fstream>
#include <string_view>

#include "app/json_text.h"
#include "eoc/host_api/atomic_file.h"

namespace eoc::app {
namespace {

// Adds a file's bytes to `hash`; false when it cannot be read.
bool AddFile(const std::string& path, QCryptographicHash& hash, long long& size) {
  QFile f(QString::fromStdString(path));
  if (!f.open(QIODevice::ReadOnly)) return false;
  if (!hash.addData(&f)) return false;
  // Adds to the caller's total instead of setting it, so one hash and one size can cover several
  // files in turn.
  size += f.size();
  return true;
}

// Quotes a field when it holds a comma, a quote, CR or LF, and doubles the quotes inside: a "b", c
// becomes "a ""b"", c". Other fields pass unchanged.
std::string CsvField(std::string_view s) {
  if (s.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(s);
  std::string out = "\"";
  for (char c : s) {
    out += c;
    if (c == '"') out += '"';
  }
  return out + "\"";
}

// The text fields of an order's row, in manifest order; pages and size follow.
constexpr const char* kTextFields[] = {"key",          "number",     "supplier", "supplier_name",
                                       "supplier_nit", "file",       "sha256",   "outcome",
                                       "reason",       "shared_with"};

struct Row {
  std::vector<std::string> texts;  // in kTextFields order
  long pages = 0;
  long long size = 0;
};

constexpr const char* kOutcomePrinted = "printed";
constexpr const char* kOutcomeNotReported = "not_reported";
constexpr const char* kOutcomeFailed = "failed";

// Needs documents and results parallel, index for index, and each order listed in at least one
// document, since the index found in doc_of is used without a check for -1.
std::vector<Row> Rows(const ManifestInput& in) {
  const auto& orders = *in.orders;
  std::vector<int> doc_of(orders.size(), -1);
  for (std::size_t d = 0; d < in.documents->size(); ++d) {
    for (int o : (*in.documents)[d].orders) {
      // The first document that lists an order keeps it; later ones do not replace it.
      if (doc_of[static_cast<std::size_t>(o)] < 0)
        doc_of[static_cast<std::size_t>(o)] = static_cast<int>(d);
    }
  }
  std::vector<Row> rows;
  for (std::size_t i = 0; i < orders.size(); ++i) {
    const ListedOrder& o = orders[i];
    const std::size_t d = static_cast<std::size_t>(doc_of[i]);
    const PlannedDocument& doc = (*in.documents)[d];
    const DocumentResult& r = (*in.results)[d];
    const DocumentFacts& f = r.facts;
    std::string outcome = kOutcomePrinted, reason;
    bool reported = false;
    for (int k : r.reported) reported = reported || k == static_cast<int>(i);
    if (r.failed) {
      outcome = kOutcomeFailed;
      reason = r.reason;
    } else if (!reported) {
      outcome = kOutcomeNotReported;
      // The status is compared as text: "2" is greater than "1" and gives "su estado es 2", while
      // "1" or an empty status gives the reason about lines.
      reason = o.status > "1" ? "su estado es " + o.status : "no imprimió ninguna línea";
    }
    // For a document of orders 0, 1 and 2, the row of order 1 names the numbers of 0 and 2,
    // separated by a blank.
    std::string shared;
    for (int k : doc.orders) {
      if (k != static_cast<int>(i))
        shared += (shared.empty() ? "" : " ") + orders[static_cast<std::size_t>(k)].number;
    }
    Row row;
    // A failed document or one of zero pages leaves file, hash, pages and size blank or 0,
    // whatever its facts hold.
    const bool written = !r.failed && r.pages > 0;
    row.texts = {o.key,
                 o.number,
                 o.supplier,
                 o.supplier_name,
                 o.supplier_nit,
                 written ? f.file : "",
                 written ? f.sha256 : "",
                 outcome,
                 reason,
                 shared};
    row.pages = written ? r.pages : 0;
    row.size = written ? f.size : 0;
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string Json(const ManifestInput& in, const std::vector<Row>& rows) {
  std::string out = "{\n  \"destination\": " + JsonText(in.destination) +
                    ",\n  \"company\": " + JsonText(in.company) +
                    ",\n  \"warehouse\": " + JsonText(in.warehouse) +
                    ",\n  \"pdf_a\": " + (in.pdf_a ? "true" : "false") +
                    ",\n  \"documents\": " + std::to_string(in.documents->size()) +
                    ",\n  \"orders\": [";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    out += i ? ",\n    {" : "\n    {";
    for (std::size_t k = 0; k < std::size(kTextFields); ++k) {
      out += JsonText(kTextFields[k]) + ": " + JsonText(rows[i].texts[k]) + ", ";
    }
    out += "\"pages\": " + std::to_string(rows[i].pages) +
           ", \"size\": " + std::to_string(rows[i].size) + "}";
  }
  return out + (rows.empty() ? "]\n}\n" : "\n  ]\n}\n");
}

std::string Csv(const std::vector<Row>& rows) {
  std::string out;
  for (const char* n : kTextFields) out += std::string(n) + ",";
  out += "pages,size\r\n";
  for (const Row& r : rows) {
    for (const std::string& value : r.texts) out += CsvField(value) + ",";
    out += std::to_string(r.pages) + "," + std::to_string(r.size) + "\r\n";
  }
  return out;
}

// A manifest goes in whole, under a fresh name renamed into place.
platform::Status WriteManifestFile(const std::string& path, std::string_view bytes) {
  platform::AtomicFile file;
  platform::Status s = file.Begin(path);
  if (s.ok()) s = file.Write(bytes);
  if (s.ok()) s = file.Commit();
  return s;
}

}  // namespace

platform::Status ReadDocumentFacts(const std::string& dir, const std::string& stem, bool metafile,
                                   DocumentFacts& out) {
  platform::Status unreadable = platform::Status::IoError("no se puede leer el documento escrito");
  QCryptographicHash hash(QCryptographicHash::Sha256);
  out = DocumentFacts{};
  if (!metafile) {
    out.file = stem + ".pdf";
    if (!AddFile(dir + "/" + out.file, hash, out.size)) return unreadable;
  } else {
    out.file = stem + "/";
    const std::string folder = dir + "/" + stem + "/";
    // The index is hashed first and the images follow in the order it lists them, so the digest
    // depends on that order as well as on the bytes.
    if (!AddFile(folder + "OC.wsy", hash, out.size)) return unreadable;
    // The index names every page image after its first line.
    std::ifstream index(folder + "OC.wsy", std::ios::binary);
    std::string line;
    std::getline(index, line);
    while (std::getline(index, line)) {
      // The index is read in binary, so a CRLF line keeps its CR, which would otherwise become
      // part of the image's file name.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty() && !AddFile(folder + line, hash, out.size)) return unreadable;
    }
  }
  out.sha256 = hash.result().toHex().toStdString();
  return platform::Status::Ok();
}

platform::Status WriteManifest(const ManifestInput& in) {
  const std::vector<Row> rows = Rows(in);
  // The CSV first: manifest.json, the one a reader waits for, comes last.
  if (auto s = WriteManifestFile(in.dir + "/manifest.csv", Csv(rows)); !s.ok()) return s;
  return WriteManifestFile(in.dir + "/manifest.json", Json(in, rows));
}

}  // namespace eoc::app
