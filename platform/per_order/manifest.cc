#include "platform/per_order/manifest.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string_view>

#include "eoc/host_api/atomic_file.h"
#include "eoc/host_api/json_text.h"
#include "platform/per_order/plan.h"

namespace eoc::platform {
namespace {

// SHA-256 through OpenSSL, which uses the processor's SHA instructions
// where it has them: the documents' hashes are a good part of a per-order
// run otherwise.
class Sha256 {
 public:
  Sha256() : ctx_(EVP_MD_CTX_new(), EVP_MD_CTX_free) {
    ok_ = ctx_ && EVP_DigestInit_ex(ctx_.get(), EVP_sha256(), nullptr) == 1;
  }
  // Adds a file's bytes; false when it cannot be read.
  bool AddFile(const std::string& path, long long& size) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return ok_ = false;
    char buf[1 << 16];
    for (;;) {
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) ok_ = false;
      if (n <= 0) break;
      ok_ = ok_ && EVP_DigestUpdate(ctx_.get(), buf, static_cast<std::size_t>(n)) == 1;
      size += n;
    }
    ::close(fd);
    return ok_;
  }
  // The digest in lowercase hexadecimal; empty after a failure.
  std::string Hex() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!ok_ || EVP_DigestFinal_ex(ctx_.get(), digest, &length) != 1) return {};
    std::string hex;
    char b[3];
    for (unsigned int i = 0; i < length; ++i) {
      std::snprintf(b, sizeof b, "%02x", digest[i]);
      hex += b;
    }
    return hex;
  }

 private:
  std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx_;
  bool ok_ = false;
};

// A cell as a spreadsheet shows it, whatever the database held: one it
// would take for a formula (first =, +, -, @, TAB or CR) begins with an
// apostrophe, which it shows as text; control characters but TAB and the
// line ends are escaped as in JSON (\u00XX, a backslash \\), and so is
// invalid UTF-8.
std::string CsvField(std::string_view s) {
  std::string cell;
  if (!s.empty() && std::string_view("=+-@\t\r").find(s.front()) != std::string_view::npos)
    cell = "'";
  AppendEscaped(cell, s, 0, "\t\r\n");
  if (cell.find_first_of(",\"\r\n") == std::string::npos) return cell;
  std::string out = "\"";
  for (char c : cell) {
    out += c;
    if (c == '"') out += '"';
  }
  return out + "\"";
}

// The text fields of an order's row, in manifest order; pages and size follow.
constexpr const char* kTextFields[] = {"key",          "number",     "supplier", "supplier_name",
                                       "supplier_nit", "file",       "sha256",   "outcome",
                                       "reason",       "shared_with"};

// A row's texts in kTextFields order.
std::vector<std::string> Texts(const PerOrderRow& r) {
  const SelectedOrder& o = r.order;
  return {o.key,  o.number, o.supplier, o.supplier_name, o.supplier_nit,
          r.file, r.sha256, r.outcome,  r.reason,        r.shared_with};
}

constexpr const char* kOutcomePrinted = "printed";
constexpr const char* kOutcomeNotReported = "not_reported";
constexpr const char* kOutcomeFailed = "failed";

std::string Json(const ManifestHeader& in, const std::vector<PerOrderRow>& rows) {
  std::string out = "{\n  \"destination\": " + JsonText(in.destination) +
                    ",\n  \"company\": " + JsonText(in.company) +
                    ",\n  \"warehouse\": " + JsonText(in.warehouse) +
                    ",\n  \"pdf_a\": " + (in.pdf_a ? "true" : "false") +
                    ",\n  \"documents\": " + std::to_string(in.documents) + ",\n  \"orders\": [";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    out += i ? ",\n    {" : "\n    {";
    const std::vector<std::string> texts = Texts(rows[i]);
    for (std::size_t k = 0; k < std::size(kTextFields); ++k) {
      out += JsonText(kTextFields[k]) + ": " + JsonText(texts[k]) + ", ";
    }
    out += "\"pages\": " + std::to_string(rows[i].pages) +
           ", \"size\": " + std::to_string(rows[i].size) + "}";
  }
  return out + (rows.empty() ? "]\n}\n" : "\n  ]\n}\n");
}

std::string Csv(const std::vector<PerOrderRow>& rows) {
  std::string out;
  for (const char* n : kTextFields) out += std::string(n) + ",";
  out += "pages,size\r\n";
  for (const PerOrderRow& r : rows) {
    for (const std::string& value : Texts(r)) out += CsvField(value) + ",";
    out += std::to_string(r.pages) + "," + std::to_string(r.size) + "\r\n";
  }
  return out;
}

// A manifest goes in whole, under a fresh name renamed into place.
Status WriteManifestFile(const std::string& path, std::string_view bytes) {
  AtomicFile file;
  Status s = file.Begin(path);
  if (s.ok()) s = file.Write(bytes);
  if (s.ok()) s = file.Commit();
  return s;
}

}  // namespace

Status ReadDocumentFacts(const std::string& dir, const std::string& stem, bool metafile,
                         DocumentFacts& out) {
  Status unreadable = Status::IoError("no se puede leer el documento escrito");
  Sha256 hash;
  out = DocumentFacts{};
  if (!metafile) {
    out.file = stem + ".pdf";
    if (!hash.AddFile(dir + "/" + out.file, out.size)) return unreadable;
  } else {
    out.file = stem + "/";
    const std::string folder = dir + "/" + stem + "/";
    const std::string index_file = folder + kPerOrderPageBase + ".wsy";
    if (!hash.AddFile(index_file, out.size)) return unreadable;
    // The index names every page image after its first line.
    std::ifstream index(index_file, std::ios::binary);
    std::string line;
    std::getline(index, line);
    while (std::getline(index, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty() && !hash.AddFile(folder + line, out.size)) return unreadable;
    }
  }
  out.sha256 = hash.Hex();
  return out.sha256.empty() ? unreadable : Status::Ok();
}

std::vector<PerOrderRow> ManifestRows(const std::vector<ListedOrder>& orders,
                                      const std::vector<PlannedDocument>& documents,
                                      const std::vector<DocumentResult>& results) {
  std::vector<int> doc_of(orders.size(), -1);
  for (std::size_t d = 0; d < documents.size(); ++d) {
    for (int o : documents[d].orders) {
      if (doc_of[static_cast<std::size_t>(o)] < 0)
        doc_of[static_cast<std::size_t>(o)] = static_cast<int>(d);
    }
  }
  std::vector<PerOrderRow> rows;
  for (std::size_t i = 0; i < orders.size(); ++i) {
    const ListedOrder& o = orders[i];
    const std::size_t d = static_cast<std::size_t>(doc_of[i]);
    const PlannedDocument& doc = documents[d];
    const DocumentResult& r = results[d];
    PerOrderRow row;
    row.order = o;
    row.outcome = kOutcomePrinted;
    bool reported = false;
    for (int k : r.reported) reported = reported || k == static_cast<int>(i);
    if (r.failed) {
      row.outcome = kOutcomeFailed;
      row.reason = r.reason;
    } else if (!reported) {
      row.outcome = kOutcomeNotReported;
      row.reason = o.status > "1" ? "su estado es " + o.status : "no imprimió ninguna línea";
    }
    for (int k : doc.orders) {
      if (k != static_cast<int>(i))
        row.shared_with +=
            (row.shared_with.empty() ? "" : " ") + orders[static_cast<std::size_t>(k)].number;
    }
    if (!r.failed && r.pages > 0) {
      row.file = r.facts.file;
      row.sha256 = r.facts.sha256;
      row.pages = r.pages;
      row.size = r.facts.size;
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

Status WriteManifest(const ManifestHeader& in, const std::vector<PerOrderRow>& rows) {
  // The CSV first: manifest.json, the one a reader waits for, comes last.
  if (auto s = WriteManifestFile(in.dir + "/" + kManifestCsv, Csv(rows)); !s.ok()) return s;
  return WriteManifestFile(in.dir + "/" + kManifestJson, Json(in, rows));
}

}  // namespace eoc::platform
