// eoc print --per-order end to end: real eoc processes on a demo database
// made by the program, the documents read back with poppler (pdftotext,
// pdfinfo, pdffonts) and the manifest checked against the files.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QXmlStreamReader>
#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>

#include "app/eoc_child.h"
#include "eoc/host_api/connection.h"
#include "platform/testing/status_testing.h"
#include "platform/testing/testing.h"

namespace eoc::app {
namespace {

namespace fs = std::filesystem;

using child::RunEoc;

// The pages' text with the time of day that every run stamps (after
// "Hora : ", as "hh.mm.ss") masked.
std::string PdfText(const std::string& pdf) {
  std::string text =
      test::CommandOutput("pdftotext -layout -enc UTF-8 '" + pdf + "' - 2>/dev/null");
  const std::string label = "Hora : ";
  // The mask is as long as the time it covers, 8 characters, so the rest of the layout keeps its
  // columns and two runs made at different times compare equal.
  for (auto at = text.find(label); at != std::string::npos; at = text.find(label, at + 1)) {
    text.replace(at + label.size(), 8, "hh.mm.ss");
  }
  return text;
}

// Returns -1 when pdfinfo prints no page count, as for a missing file, so the result cannot equal
// a real count. The 6 skips "Pages:", and atoi passes over the blanks before the number.
int PdfPages(const std::string& pdf) {
  const std::string info = test::CommandOutput("pdfinfo '" + pdf + "' 2>/dev/null");
  const auto at = info.find("Pages:");
  return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

// Splits at white space, with a run of blanks counting as one separator, which suits the padded
// columns that pdffonts prints.
std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// On a file that cannot be opened the result is a word no digest can equal, and size keeps the
// value the caller gave it.
std::string Sha256(const std::string& path, long long& size) {
  QFile f(QString::fromStdString(path));
  if (!f.open(QIODevice::ReadOnly)) return "unreadable";
  QCryptographicHash hash(QCryptographicHash::Sha256);
  hash.addData(&f);
  size = f.size();
  return hash.result().toHex().toStdString();
}

// One order as the JSON manifest tells it. ReadManifest fills the fields by position, so their
// order here must match the list it builds there.
struct ManifestRow {
  std::string key, number, file, sha256, outcome, reason, shared_with, supplier, supplier_name;
  int pages = 0;
  long long size = 0;
};

// manifest.json read with Qt's JSON parser, one row per order in order.
std::vector<ManifestRow> ReadManifest(const fs::path& dir) {
  QFile f(QString::fromStdString((dir / "manifest.json").string()));
  // EXPECT is used because an ASSERT cannot return from a function with a result. An unreadable
  // manifest therefore records a failure and yields no rows, and tests that index into the rows
  // assert the count first.
  EXPECT_TRUE(f.open(QIODevice::ReadOnly));
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
  std::vector<ManifestRow> rows;
  for (const auto& v : doc.object()["orders"].toArray()) {
    const QJsonObject o = v.toObject();
    // A field missing from the object reads as empty text, so a renamed field shows up as a
    // mismatch in the test that compares it.
    auto text = [&](const char* name) { return o[name].toString().toStdString(); };
    rows.push_back({text("key"), text("number"), text("file"), text("sha256"), text("outcome"),
                    text("reason"), text("shared_with"), text("supplier"), text("supplier_name"),
                    o["pages"].toInt(), static_cast<long long>(o["size"].toDouble())});
  }
  return rows;
}

// Counts physical lines, not records: a quoted cell holding a line feed would count twice. Tests
// that expect such cells use CsvRecords.
int CsvLines(const fs::path& dir) {
  std::ifstream in(dir / "manifest.csv");
  int n = 0;
  for (std::string line; std::getline(in, line);) ++n;
  return n;
}

// The cells of a CSV file (quoted cells may hold commas, quotes and line
// ends), one vector per record.
std::vector<std::vector<std::string>> CsvRecords(const std::string& text) {
  std::vector<std::vector<std::string>> records(1);
  std::string cell;
  // in_quotes tells whether the reader is inside quotes now; quoted tells that this cell has
  // already had its opening quote, so a later quote in it is taken as plain text. The record
  // a,"b,""c""" gives the cells a and b,"c".
  bool quoted = false, in_quotes = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_quotes) {
      if (c != '"') {
        cell += c;
      } else if (i + 1 < text.size() && text[i + 1] == '"') {
        cell += '"';
        ++i;
      } else {
        in_quotes = false;
      }
    } else if (c == '"' && cell.empty() && !quoted) {
      in_quotes = quoted = true;
    } else if (c == ',') {
      records.back().push_back(cell);
      cell.clear();
      // Storing a cell clears both its text and its quoted mark, so the next cell may open with a
      // quote of its own.
      quoted = false;
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      records.back().push_back(cell);
      cell.clear();
      quoted = false;
      records.emplace_back();
      ++i;
    } else {
      cell += c;
    }
  }
  // The CRLF after the last record has already opened an empty one, which is dropped here. The
  // text must end in CRLF, because a cell is stored when its separator or line end is met.
  if (records.back().empty()) records.pop_back();
  return records;
}

// Gives each test its own SQLite database of demonstration orders and a temporary folder. Tests
// change rows through db_, run the real program on the same file through url_, and then inspect
// what it wrote.
class PerOrderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    url_ = "sqlite:" + dir_.File("demo.sqlite");
    ASSERT_EQ(RunEoc({"init-db", "--db", url_}).exit_code, 0);
    // The fixed seed and count make the data repeatable, which lets the tests name single orders
    // such as OC-0000005 and know what they hold.
    const auto demo = RunEoc({"demo-db", "--db", url_, "--orders", "40", "--seed", "3"});
    ASSERT_EQ(demo.exit_code, 0) << demo.err;
    // Opened once both commands have ended, so the schema and the rows are there. A fatal failure
    // anywhere in SetUp keeps the test body from running.
    EOC_ASSERT_OK(platform::Connection::Open(url_, db_));
  }

  // The arguments shared by the print runs, without the program's name: company 01, warehouse 01
  // and the unattended interface, followed by what the test adds.
  std::vector<std::string> Print(const std::string& dest, std::vector<std::string> extra) const {
    std::vector<std::string> a = {"print", "--db",   url_, "--company", "01",        "--warehouse",
                                  "01",    "--dest", dest, "--ui",      "unattended"};
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
  }

  // Orders of company 01, warehouse 01, tramit state 1 that have lines.
  std::vector<std::string> OrdersWithLines() {
    std::vector<std::string> numbers;
    std::unique_ptr<platform::Statement> st;
    // A refused query is recorded as a failure and may leave no statement, which is why the loop
    // below tests st before it steps.
    EOC_EXPECT_OK(
        db_->Query("SELECT NRO_OC FROM OCP O WHERE COMPANIA = '01' AND BODEGA = '01' AND "
                   "TRAMITE = '1' AND EXISTS (SELECT 1 FROM OCPI L WHERE L.CNSOCP = O.CNSOCP) "
                   "ORDER BY NRO_OC",
                   st));
    while (st && st->Step()) numbers.emplace_back(st->ColumnText(0));
    return numbers;
  }

  // Every manifest row whose document was written names a file whose size,
  // hash and pages are those the manifest gives.
  void ExpectManifestMatchesFiles(const fs::path& dir, const std::vector<ManifestRow>& rows) {
    // Made for runs to Disco, where a row names one PDF. With MetaFile the name is a folder, which
    // neither Sha256 nor pdfinfo can read as a document. The line count also relies on no cell
    // holding a line feed.
    EXPECT_EQ(CsvLines(dir), static_cast<int>(rows.size()) + 1)
        << "manifest.csv: header and one line per order";
    for (const ManifestRow& r : rows) {
      SCOPED_TRACE(r.number);
      // An order without a document must claim no pages, and there is no file to compare.
      if (r.file.empty()) {
        EXPECT_EQ(r.pages, 0);
        continue;
      }
      // Starts at -1, which no manifest size can be, so an unreadable file fails the size check as
      // well as the hash check.
      long long size = -1;
      EXPECT_EQ(Sha256((dir / r.file).string(), size), r.sha256);
      EXPECT_EQ(size, r.size);
      EXPECT_EQ(PdfPages((dir / r.file).string()), r.pages);
    }
  }

  // Declared before db_ and so destroyed after it: the connection is closed before the folder with
  // its database goes.
  test::TempDir dir_;
  std::string url_;
  std::unique_ptr<platform::Connection> db_;
};

// Prints the same orders with one job and with eight, then once more order by order, and expects
// the same text from all three. This is what shows that neither the number of workers nor the
// neighbouring orders affect a document.
TEST_F(PerOrderTest, EveryOrderGetsTheDocumentOfARunOfThatOrderAloneWhateverTheJobs) {
  const fs::path one = dir_.path() / "one", eight = dir_.path() / "eight";
  const auto r1 = RunEoc(Print("Disco", {"--per-order", one.string(), "--jobs", "1"}));
  ASSERT_EQ(r1.exit_code, 0) << r1.err;
  const auto r8 = RunEoc(Print("Disco", {"--per-order", eight.string(), "--jobs", "8"}));
  ASSERT_EQ(r8.exit_code, 0) << r8.err;

  const std::vector<ManifestRow> rows = ReadManifest(one);
  const std::vector<std::string> with_lines = OrdersWithLines();
  // Guards the comparisons below from passing on a nearly empty selection.
  ASSERT_GT(with_lines.size(), 5u);
  int documents = 0;
  for (const auto& entry : fs::directory_iterator(one))
    documents += entry.path().extension() == ".pdf";
  EXPECT_EQ(documents, static_cast<int>(with_lines.size())) << "one PDF per order that prints";
  ExpectManifestMatchesFiles(one, rows);
  ExpectManifestMatchesFiles(eight, ReadManifest(eight));

  // Looking up a number the manifest lacks creates an empty outcome, so a missing order fails the
  // comparison instead of stopping the test.
  std::map<std::string, std::string> outcomes;
  for (const ManifestRow& r : rows) outcomes[r.number] = r.outcome;
  EXPECT_EQ(outcomes["OC-0000005"], "not_reported") << "no lines, no document";
  EXPECT_EQ(outcomes["OC-0000010"], "not_reported") << "status 2 prints but is not reported";
  EXPECT_EQ(outcomes["OC-0000001"], "printed");

  const std::vector<ManifestRow> rows8 = ReadManifest(eight);
  // Fatal on purpose, since the loop reads both manifests with the same index.
  ASSERT_EQ(rows8.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const ManifestRow& r = rows[i];
    SCOPED_TRACE(r.number);
    // --jobs 8 gives the same documents: names, pages, outcomes and text.
    EXPECT_EQ(rows8[i].key, r.key);
    EXPECT_EQ(rows8[i].file, r.file);
    EXPECT_EQ(rows8[i].pages, r.pages);
    EXPECT_EQ(rows8[i].outcome, r.outcome);
    if (r.file.empty()) continue;
    // The text is compared rather than the SHA-256, because every run stamps its own time of day
    // into the pages and PdfText masks it.
    const std::string text = PdfText((one / r.file).string());
    EXPECT_EQ(PdfText((eight / r.file).string()), text);
    // A run restricted to that order prints exactly those pages.
    const std::string alone = dir_.File("alone.pdf");
    // The range has the same number at both ends, so it selects that order alone. The file
    // alone.pdf is reused on each pass, which is why a failed run must end the test before an
    // older file is read.
    const auto single = RunEoc(Print("Disco", {"--file", alone, "--preview", "print", "--range",
                                               "OCP.NRO_OC:" + r.number + ":" + r.number}));
    ASSERT_EQ(single.exit_code, 0) << single.err;
    EXPECT_EQ(PdfText(alone), text);
    // Two unreadable files would give equal empty texts; finding the order number shows that there
    // was a page to compare.
    EXPECT_NE(text.find(r.number), std::string::npos);
  }
  // Nothing of the workers' scratch folders is left.
  for (const auto& entry : fs::directory_iterator(eight)) {
    // The folder is listed without descending, so this looks at names directly in DIR that begin
    // with a dot.
    EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
  }
}

// One bad order must cost only its own document: the others are still printed and the manifest
// still written, while the exit status is 1.
TEST_F(PerOrderTest, AnOrderWhoseStatementIsRefusedFailsAloneWithItsReason) {
  // One order's article codes hold a byte that no literal may hold: the
  // article lookup for its lines is refused.
  EOC_ASSERT_OK(db_->Execute(
      "UPDATE OCPI SET ARTICULO = 'X' || char(129) WHERE CNSOCP = 'OCP-01-01-0000003'"));
  // Three jobs, so the failing order is handled while other workers may be busy with theirs.
  const fs::path out = dir_.path() / "out";
  const auto r = RunEoc(Print("Disco", {"--per-order", out.string(), "--jobs", "3"}));
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_NE(r.err.find("OC-0000003"), std::string::npos) << r.err;
  const std::vector<ManifestRow> rows = ReadManifest(out);
  int failed = 0;
  for (const ManifestRow& row : rows) {
    SCOPED_TRACE(row.number);
    if (row.number == "OC-0000003") {
      EXPECT_EQ(row.outcome, "failed");
      // char(129) is 0x81 in hexadecimal, 8 times 16 plus 1, and the reason has to name that byte
      // so that a user can find it in the data.
      EXPECT_NE(row.reason.find("0x81"), std::string::npos) << row.reason;
      EXPECT_TRUE(row.file.empty());
      // The manifest leaving the name out is not enough; a partly written PDF under the order's
      // name must not stay on disk either.
      EXPECT_FALSE(fs::exists(out / "OC-0000003.pdf"));
      ++failed;
    } else {
      EXPECT_NE(row.outcome, "failed") << row.reason;
    }
  }
  // Counts the matches, because the checks inside the loop would also pass if the order were
  // missing from the manifest.
  EXPECT_EQ(failed, 1);
  ExpectManifestMatchesFiles(out, rows);
}

TEST_F(PerOrderTest, OrdersNoCriteriaTellApartShareOneDocumentAndTheManifestSaysSo) {
  // Two orders alike in every column but their keys, which are longer than
  // a range bound holds.
  EOC_ASSERT_OK(
      db_->Execute("CREATE TEMP TABLE T AS SELECT * FROM OCP WHERE CNSOCP = 'OCP-01-01-0000001';"
                   "UPDATE T SET CNSOCP = 'OCP-01-01-0000001-SEGUNDA-COPIA';"
                   "INSERT INTO OCP SELECT * FROM T;"
                   "UPDATE OCP SET CNSOCP = 'OCP-01-01-0000001-PRIMERA-COPIA' WHERE CNSOCP = "
                   "'OCP-01-01-0000001';"
                   "UPDATE OCPI SET CNSOCP = 'OCP-01-01-0000001-PRIMERA-COPIA' WHERE CNSOCP = "
                   "'OCP-01-01-0000001'"));
  // The header was copied before the original was renamed, and the lines followed the original, so
  // PRIMERA holds the lines and SEGUNDA has none. Both keys are 31 characters long and agree in
  // the first 18.
  const fs::path out = dir_.path() / "shared";
  const auto r = RunEoc(
      Print("Disco", {"--per-order", out.string(), "--range", "OCP.NRO_OC:OC-0000001:OC-0000002"}));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::vector<ManifestRow> rows = ReadManifest(out);
  // The range covers two numbers but three orders, since OC-0000001 now belongs to both copies.
  // The order by key puts PRIMERA before SEGUNDA.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].key, "OCP-01-01-0000001-PRIMERA-COPIA");
  EXPECT_EQ(rows[1].key, "OCP-01-01-0000001-SEGUNDA-COPIA");
  for (int i : {0, 1}) {
    EXPECT_EQ(rows[i].file, "OC-0000001.pdf");
    // Each copy names the other one by its number, which happens to be the same as its own.
    EXPECT_EQ(rows[i].shared_with, "OC-0000001");
  }
  EXPECT_EQ(rows[0].outcome, "printed");
  // Sharing a file does not share the outcome: the second copy is listed with the document, yet
  // none of its lines were printed.
  EXPECT_EQ(rows[1].outcome, "not_reported") << "no lines";
  EXPECT_EQ(rows[2].file, "OC-0000002.pdf");
  // The order the range can tell apart keeps a document to itself and names no other.
  EXPECT_EQ(rows[2].shared_with, "");
  ExpectManifestMatchesFiles(out, rows);
}

// With MetaFile a document is a folder of page images and the index OC.wsy. The manifest names the
// folder with a final slash, which tells it from a PDF.
TEST_F(PerOrderTest, PageImagesGoIntoOneFolderPerOrderWithItsIndex) {
  const fs::path out = dir_.path() / "wmf";
  const auto r = RunEoc(Print("MetaFile", {"--per-order", out.string(), "--jobs", "2", "--range",
                                           "OCP.NRO_OC:OC-0000001:OC-0000003"}));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // A second run replaces the folders the first one left.
  const auto again = RunEoc(Print(
      "MetaFile", {"--per-order", out.string(), "--range", "OCP.NRO_OC:OC-0000001:OC-0000003"}));
  // The checks below read what the second run left, so they also cover printing into a folder that
  // already holds documents.
  ASSERT_EQ(again.exit_code, 0) << again.err;
  const std::vector<ManifestRow> rows = ReadManifest(out);
  ASSERT_EQ(rows.size(), 3u);
  for (const ManifestRow& row : rows) {
    SCOPED_TRACE(row.number);
    EXPECT_EQ(row.file, row.number + "/");
    std::ifstream index(out / row.number / "OC.wsy");
    std::string line;
    // The first line describes the report and names no image; the loop after it counts the
    // remaining lines as pages.
    std::getline(index, line);
    EXPECT_TRUE(line.starts_with("#REPORT,AT("));
    // The index names the folder's own page images, relative to it.
    int pages = 0;
    while (std::getline(index, line)) {
      // getline stops at the line feed and leaves the CR of a CRLF, which would make the file name
      // one that does not exist.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      ++pages;
      EXPECT_TRUE(fs::exists(out / row.number / line)) << line;
    }
    // One index line per page image, so the count has to agree with the pages in the manifest.
    EXPECT_EQ(pages, row.pages);
    EXPECT_GT(row.size, 0);
    // A SHA-256 has 32 bytes, written as 64 hexadecimal digits. Its value is not compared here.
    EXPECT_EQ(row.sha256.size(), 64u);
  }
}

// Checks the archival form in both ways of printing: one document per order and one file for the
// whole run. A plain file of the same orders serves as the comparison at the end.
TEST_F(PerOrderTest, ArchivalPrintFilesCarryTheirMetadataAndEmbeddedFonts) {
  const fs::path out = dir_.path() / "pdfa";
  const auto r =
      RunEoc(Print("Disco", {"--per-order", out.string(), "--pdf-a", "--range",
                             "OCP.NRO_OC:OC-0000001:OC-0000002", "--empresa", "Compañía Ñandú"}));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string whole = dir_.File("whole.pdf"), plain = dir_.File("plain.pdf");
  ASSERT_EQ(
      RunEoc(Print("Disco", {"--file", whole, "--preview", "print", "--pdf-a", "--empresa",
                             "Compañía Ñandú", "--range", "OCP.NRO_OC:OC-0000001:OC-0000002"}))
          .exit_code,
      0);
  ASSERT_EQ(RunEoc(Print("Disco", {"--file", plain, "--preview", "print", "--range",
                                   "OCP.NRO_OC:OC-0000001:OC-0000002"}))
                .exit_code,
            0);
  // What each file must carry as its subject: the order's own number in its document, both numbers
  // joined by a comma and a blank in the file of the whole run.
  struct Case {
    std::string file, subject;
  } cases[] = {{(out / "OC-0000001.pdf").string(), "OC-0000001"},
               {(out / "OC-0000002.pdf").string(), "OC-0000002"},
               {whole, "OC-0000001, OC-0000002"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string meta = test::CommandOutput("pdfinfo -meta '" + c.file + "' 2>/dev/null");
    EXPECT_NE(meta.find("<pdfaid:part>1</pdfaid:part>"), std::string::npos) << meta;
    EXPECT_NE(meta.find("<pdfaid:conformance>B</pdfaid:conformance>"), std::string::npos);
    // The expected text includes the closing tags, so the title has to end there and sit inside
    // the dc:title element.
    EXPECT_NE(meta.find(">ORDEN DE COMPRA</rdf:li></rdf:Alt></dc:title>"), std::string::npos);
    EXPECT_NE(meta.find(">" + c.subject + "</rdf:li></rdf:Alt></dc:description>"),
              std::string::npos);
    EXPECT_NE(meta.find("<dc:creator><rdf:Seq><rdf:li>Compañía Ñandú</rdf:li>"), std::string::npos);
    const auto date = meta.find("<xmp:CreateDate>");
    ASSERT_NE(date, std::string::npos);
    // The tag is 16 characters long. In a date of the form YYYY-MM-DDThh:mm:ss, offset 4 is the
    // first hyphen and offset 10 the T, which tells this form from one written without separators.
    EXPECT_EQ(meta.substr(date + 16 + 4, 1) + meta.substr(date + 16 + 10, 1), "-T")
        << meta.substr(date, 40);
    // Every font is embedded (the "emb" column of pdffonts).
    std::istringstream fonts(test::CommandOutput("pdffonts '" + c.file + "' 2>/dev/null"));
    int listed = 0;
    std::string line;
    // Skips the two heading lines of pdffonts, the column names and the row of dashes.
    std::getline(fonts, line);
    std::getline(fonts, line);
    while (std::getline(fonts, line)) {
      ++listed;
      // name type encoding emb sub uni object-number generation
      const std::vector<std::string> w = Words(line);
      // Without five words the subtraction below would wrap round and read outside the vector.
      ASSERT_GE(w.size(), 5u) << line;
      // Counted from the end because a font type may hold blanks. In "ABCDEF+Name CID TrueType
      // Identity-H yes yes yes 12 0" there are 9 words, and index 9 - 5 = 4 is the first yes, the
      // emb column.
      EXPECT_EQ(w[w.size() - 5], "yes") << line;
    }
    // A file without fonts would otherwise pass the loop with nothing checked.
    EXPECT_GT(listed, 0);
    EXPECT_EQ(test::PdfaProblems(c.file), "") << "expected a PDF/A-1b file";
  }
  // Without --pdf-a the print file has no metadata stream.
  EXPECT_NE(test::CommandOutput("pdfinfo '" + plain + "'").find("Metadata Stream: no"),
            std::string::npos);
  // The archival form may change fonts and metadata but not what the pages say.
  EXPECT_EQ(PdfText(plain), PdfText(whole));
}

// Metadata made of order numbers from the database is well-formed XML
// whatever they hold (markup, a control byte, which XML cannot carry), and
// says what the document information says.
TEST_F(PerOrderTest, ArchivalMetadataOfHostileOrderNumbersIsWellFormedAndMatchesTheInfo) {
  EOC_ASSERT_OK(db_->Execute(
      "UPDATE OCP SET NRO_OC = '<a>&' || char(1) || 'b]]>' WHERE NRO_OC = 'OC-0000001'"));
  const fs::path out = dir_.path() / "hostile-pdfa";
  const auto r = RunEoc(Print("Disco", {"--per-order", out.string(), "--pdf-a"}));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // Each character of the number outside the plain ones becomes one underscore. <a> gives _a_, &
  // and the control byte give two more, b stays, and ]]> gives three: _a___b___.
  const std::string file = (out / "_a___b___.pdf").string();
  ASSERT_TRUE(fs::exists(file)) << "the document of the order";
  const std::string meta = test::CommandOutput("pdfinfo -meta '" + file + "' 2>/dev/null");
  // Cuts the XMP element out of what pdfinfo prints, from its opening tag through its closing tag,
  // whose 12 characters are added to the end position.
  const auto begin = meta.find("<x:xmpmeta"), end = meta.find("</x:xmpmeta>");
  ASSERT_NE(begin, std::string::npos) << meta;
  ASSERT_NE(end, std::string::npos) << meta;
  QXmlStreamReader xml(QByteArray::fromStdString(meta.substr(begin, end + 12 - begin)));
  std::string described;
  bool in_description = false;
  while (!xml.atEnd()) {
    xml.readNext();
    // name() leaves out the prefix and the comparison respects case, so dc:description matches
    // while the rdf:Description around it does not.
    if (xml.isStartElement() && xml.name() == QLatin1String("description")) in_description = true;
    // The reader has already resolved the entities, so the collected text is the number itself and
    // can be compared with what pdfinfo shows. Blanks between the inner elements would be
    // collected as well.
    if (in_description && xml.isCharacters()) described += xml.text().toString().toStdString();
    if (xml.isEndElement() && xml.name() == QLatin1String("description")) in_description = false;
  }
  // A syntax error also ends the loop, so the text gathered until then may be incomplete; this
  // tells the two cases apart.
  EXPECT_FALSE(xml.hasError()) << "the XMP packet is well-formed XML: "
                               << xml.errorString().toStdString();
  EXPECT_NE(described.find("<a>&"), std::string::npos) << described;
  const std::string info = test::CommandOutput("pdfinfo -enc UTF-8 '" + file + "' 2>/dev/null");
  std::string subject;
  if (const auto at = info.find("Subject:"); at != std::string::npos) {
    // Skips the 8 characters of "Subject:" and the padding after it, then takes the rest of the
    // line.
    const auto from = info.find_first_not_of(' ', at + 8);
    subject = info.substr(from, info.find('\n', from) - from);
  }
  EXPECT_EQ(subject, described) << "the document information's subject is the XMP's: " << info;
  EXPECT_EQ(test::PdfaProblems(file), "") << "expected a PDF/A-1b file";
}

// The subject names the orders the file holds: a selected order the run
// does not print (one without lines) is left out, in the whole run's file
// and in a document shared by orders no criteria tell apart.
TEST_F(PerOrderTest, ArchivalSubjectNamesOnlyTheOrdersInTheFile) {
  const std::vector<std::string> with_lines = OrdersWithLines();
  // One of these orders loses its lines below, and at least two others must remain for the joined
  // list to mean something.
  ASSERT_GT(with_lines.size(), 2u);
  ASSERT_LE(with_lines.size(), 50u) << "expected few enough orders to be named one by one";
  std::string listed;
  for (const std::string& n : with_lines) listed += (listed.empty() ? "" : ", ") + n;
  // Gives a word in parentheses when the file has no subject, which no expected list of order
  // numbers equals.
  auto subject = [](const std::string& file) {
    const std::string info = test::CommandOutput("pdfinfo -enc UTF-8 '" + file + "' 2>/dev/null");
    const auto at = info.find("Subject:");
    if (at == std::string::npos) return std::string("(none)");
    const auto from = info.find_first_not_of(' ', at + 8);
    return info.substr(from, info.find('\n', from) - from);
  };
  // A selected order without lines, which the run does not print.
  EOC_ASSERT_OK(
      db_->Execute("DELETE FROM OCPI WHERE CNSOCP = (SELECT CNSOCP FROM OCP WHERE NRO_OC = '" +
                   with_lines[1] + "')"));
  // The subject expected after the deletion: every order except the one at index 1. For A, B and C
  // it is "A, C".
  std::string printed;
  for (std::size_t i = 0; i < with_lines.size(); ++i)
    if (i != 1) printed += (printed.empty() ? "" : ", ") + with_lines[i];

  const std::string whole = dir_.File("whole.pdf");
  const auto w = RunEoc(Print("Disco", {"--file", whole, "--preview", "print", "--pdf-a"}));
  EXPECT_EQ(w.exit_code, 0) << w.err;
  EXPECT_EQ(subject(whole), printed) << "expected the orders printed, not all those selected";
  EXPECT_EQ(test::PdfaProblems(whole), "") << "expected a PDF/A-1b file";

  // Two orders of one number, one without lines, share a document.
  EOC_ASSERT_OK(db_->Execute("UPDATE OCP SET NRO_OC = '" + with_lines[0] + "' WHERE NRO_OC = '" +
                             with_lines[1] + "'"));
  // Both orders now answer to the same number, so a range on that number selects the two and they
  // fall into one document.
  const fs::path folder = dir_.path() / "each";
  const auto e = RunEoc(Print("Disco", {"--per-order", folder.string(), "--pdf-a", "--range",
                                        "OCP.NRO_OC:" + with_lines[0] + ":" + with_lines[0]}));
  EXPECT_EQ(e.exit_code, 0) << e.err;
  const std::string shared = (folder / (with_lines[0] + ".pdf")).string();
  // The number must appear once. Naming the order without lines too would repeat it, since both
  // carry the same number.
  EXPECT_EQ(subject(shared), with_lines[0]) << "expected the one order the document holds";
  EXPECT_EQ(test::PdfaProblems(shared), "") << "expected a PDF/A-1b file";
}

// The company's name (from the database) and the order number are the
// archival file's author and subject whatever they hold: the whole run's
// file and the order's own document keep every PDF/A rule, XMP and the
// document information saying the same, with what XML cannot hold
// replaced (U+FFFD) and the rest as it is.
TEST_F(PerOrderTest, ArchivalMetadataOfHostileTextsKeepsEveryRule) {
  // The UTF-8 bytes of U+FFFD. In the first case 0x01, 0x1F and 0x02 turn into it one for one,
  // while 0x7F stays, because XML 1.0 allows that character. The literals are split after \x7F so
  // that the letter a is not read as another hexadecimal digit.
  const std::string fffd = "\xEF\xBF\xBD";
  struct Case {
    const char* name;
    std::string company, number;  // as the database holds them (UTF-8)
    std::string author, subject;  // as pdfinfo shows them
  } cases[] = {
      {"controls",
       "Compa\x01\x1F\x7F"
       "a",
       "OC\x02-1",
       "Compa" + fffd + fffd +
           "\x7F"
           "a",
       "OC" + fffd + "-1"},
      {"markup", "A&B <S.A.> \"x\" 'y' ]]>", "<a>&'b\"", "A&B <S.A.> \"x\" 'y' ]]>", "<a>&'b\""},
      {"non-ASCII", "Compañía Ñandú € Ltda.", "OC-ñú-1", "Compañía Ñandú € Ltda.", "OC-ñú-1"},
      {"tab and line ends", "A\tB\r\nC\nD", "OC\t1", "A\tB\r\nC\nD", "OC\t1"},
      {"long", std::string(100, 'W'), std::string(16, '9'), std::string(100, 'W'),
       std::string(16, '9')},
  };
  // The order is found by its key throughout, because its number is what each case replaces.
  const std::string key = "OCP-01-01-0000001";
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ++n;  // names kept short: --file holds 60 characters
    // Makes an SQL literal by doubling single quotes, so a text like y' becomes 'y'''. Without it
    // the markup case would end its own literal early.
    auto quoted = [](const std::string& text) {
      std::string q = "'";
      for (const char ch : text) q += ch == '\'' ? std::string("''") : std::string(1, ch);
      return q + "'";
    };
    EOC_ASSERT_OK(
        db_->Execute("UPDATE EPR SET NOMBRE = " + quoted(c.company) + " WHERE COMPANIA = '01'"));
    // Each case overwrites the texts of the one before, in the same two rows, so nothing has to be
    // restored between them.
    EOC_ASSERT_OK(db_->Execute("UPDATE OCP SET NRO_OC = " + quoted(c.number) + " WHERE CNSOCP = '" +
                               key + "'"));
    // Selecting by key keeps the number, with its control bytes and markup, out of the command
    // line.
    const std::string range = "OCP.CNSOCP:" + key + ":" + key;
    const std::string whole = dir_.File("w" + std::to_string(n) + ".pdf");
    const fs::path folder = dir_.path() / ("e" + std::to_string(n));
    const auto w = RunEoc(
        Print("Disco", {"--file", whole, "--preview", "print", "--pdf-a", "--range", range}));
    ASSERT_EQ(w.exit_code, 0) << w.err;
    const auto e =
        RunEoc(Print("Disco", {"--per-order", folder.string(), "--pdf-a", "--range", range}));
    ASSERT_EQ(e.exit_code, 0) << e.err;
    std::vector<std::string> files = {whole};
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.path().extension() == ".pdf") files.push_back(entry.path().string());
    // One file from the whole run and one from the folder; fewer would mean that the loop below
    // tests less than it claims.
    ASSERT_EQ(files.size(), 2u) << "expected the order's own document";
    for (const std::string& file : files) {
      SCOPED_TRACE(file);
      EXPECT_EQ(test::PdfaProblems(file), "") << "expected a PDF/A-1b file";
      const std::string info = test::CommandOutput("pdfinfo -enc UTF-8 '" + file + "' 2>/dev/null");
      // pdfinfo starts its values at column 17, which is why the blanks differ after the two
      // labels. The line feed at the end makes the whole value count, so a text cut short or
      // followed by more does not match.
      EXPECT_NE(info.find("Author:          " + c.author + "\n"), std::string::npos)
          << "expected the company as author: " << info;
      EXPECT_NE(info.find("Subject:         " + c.subject + "\n"), std::string::npos)
          << "expected the order number as subject: " << info;
    }
  }
}

// A face the PDF writer cannot embed (here no face at all: fontconfig
// offers an empty folder, so not even the standard face can be read and the
// text is set in Helvetica) makes an archival run fail, naming the face, and
// leaves no file; a plain print file is made.
TEST_F(PerOrderTest, ArchivalRunWithAFontNotEmbeddedFailsAndLeavesNoFile) {
  const std::string config = dir_.File("fonts.conf");
  // The folder exists but holds nothing, and the configuration names no other, so fontconfig has
  // no face to offer.
  fs::create_directories(dir_.path() / "no-fonts");
  test::WriteFile(config, "<?xml version=\"1.0\"?>\n<fontconfig>\n<dir>" +
                              (dir_.path() / "no-fonts").string() + "</dir>\n<cachedir>" +
                              dir_.File("fc-cache") + "</cachedir>\n</fontconfig>\n");
  // Starts the program directly instead of through RunEoc, because the font configuration has to
  // be put into the child's environment and the display variables taken out of it.
  auto run = [&](std::vector<std::string> extra) {
    test::ChildOptions o;
    o.argv = {child::Eoc()};
    for (std::string& a : Print("Disco", std::move(extra))) o.argv.push_back(std::move(a));
    o.extra_env = {"FONTCONFIG_FILE=" + config};
    o.unset_env = {"DISPLAY", "WAYLAND_DISPLAY"};
    return test::RunChild(o);
  };
  const std::string range = "OCP.NRO_OC:OC-0000001:OC-0000001";
  const std::string plain = dir_.File("plain.pdf"), archival = dir_.File("archival.pdf");
  // The plain run comes first as the control: it succeeds with the same fonts and the same order,
  // so the failure after it can be laid to --pdf-a.
  const auto p = run({"--file", plain, "--preview", "print", "--range", range});
  EXPECT_EQ(p.exit_code, 0) << p.err;
  EXPECT_TRUE(fs::exists(plain)) << "expected the plain print file";

  const auto a = run({"--file", archival, "--preview", "print", "--pdf-a", "--range", range});
  EXPECT_EQ(a.exit_code, 1) << a.err;
  EXPECT_NE(a.err.find("PDF/A"), std::string::npos) << a.err;
  // The message has to give the cause, a face not embedded, and not just that the archival file
  // could not be made.
  EXPECT_NE(a.err.find("sin incrustar"), std::string::npos) << a.err;
  EXPECT_FALSE(fs::exists(archival)) << "expected no file claiming PDF/A";

  // The same refusal has to hold for documents made one per order, where the reason reaches
  // standard error through the failed order.
  const fs::path folder = dir_.path() / "each";
  const auto e = run({"--per-order", folder.string(), "--pdf-a", "--range", range});
  EXPECT_EQ(e.exit_code, 1) << e.err;
  EXPECT_NE(e.err.find("sin incrustar"), std::string::npos) << e.err;
  EXPECT_FALSE(fs::exists(folder / "OC-0000001.pdf")) << "expected no file claiming PDF/A";
}

// Under a locale whose decimal point is a comma (the program takes the
// user's locale), print files are written as under any other: every number
// of the PDF with a point.
TEST_F(PerOrderTest, PrintFilesAreTheSameUnderALocaleOfDecimalCommas) {
  const std::string locales = dir_.File("locales");
  fs::create_directories(locales);
  // Builds the locale inside the test's folder, so nothing has to be installed on the system. The
  // command's own result is not used; the check below looks for what it should have made.
  std::system(
      ("localedef -c -i es_CO -f UTF-8 '" + locales + "/es_CO.UTF-8' >/dev/null 2>&1").c_str());
  // Skipped rather than failed where the locale cannot be built, since that depends on the machine
  // and not on the program.
  if (!fs::exists(locales + "/es_CO.UTF-8")) GTEST_SKIP() << "no locale sources (package locales)";
  const std::string range = "OCP.NRO_OC:OC-0000001:OC-0000002";
  const std::string plain = dir_.File("c.pdf"), comma = dir_.File("es.pdf");
  // The reference file, printed without the locale settings, from the same orders as the file
  // compared with it.
  ASSERT_EQ(
      RunEoc(Print("Disco", {"--file", plain, "--preview", "print", "--range", range})).exit_code,
      0);
  test::ChildOptions o;
  o.argv = {child::Eoc()};
  for (std::string& a : Print("Disco", {"--file", comma, "--preview", "print", "--range", range}))
    o.argv.push_back(std::move(a));
  // LOCPATH makes the C library look in the folder built above, and LC_ALL selects the locale for
  // every category, numbers included.
  o.extra_env = {"LOCPATH=" + locales, "LC_ALL=es_CO.UTF-8"};
  o.unset_env = {"DISPLAY", "WAYLAND_DISPLAY"};
  const auto r = test::RunChild(o);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  bool ok = false;
  // Standard error is joined to the output, so complaints about the file's syntax end up in said,
  // where the next checks look for them.
  const std::string said = test::CommandOutput("pdffonts '" + comma + "' 2>&1", &ok);
  EXPECT_TRUE(ok) << said;
  EXPECT_EQ(said.find("Error"), std::string::npos) << said;
  EXPECT_NE(said.find("LiberationSans-BoldItalic"), std::string::npos) << said;
  // The order of the redirections matters: standard error goes to the pipe first and only then is
  // standard output discarded, which leaves just the complaints. An empty result means there were
  // none.
  EXPECT_EQ(test::CommandOutput("pdfinfo '" + comma + "' 2>&1 >/dev/null"), "");
  EXPECT_EQ(PdfText(comma), PdfText(plain));
}

// Supplier names and tax identifiers come from the database as they are:
// in manifest.csv a cell that a spreadsheet would take for a formula is
// text, and no control character but TAB and the line ends is written as
// it is; manifest.json stays valid JSON whatever the bytes.
TEST_F(PerOrderTest, ManifestCellsFromTheDatabaseAreNeverFormulasOrControlBytes) {
  // Each case gives a supplier's texts as SQL and the same texts as both manifests are expected to
  // hold them. The CSV cells expected with an apostrophe in front are those whose text begins with
  // =, +, @, -, a tab or a CR. The last case has control bytes in the name and the byte FF,
  // invalid in UTF-8, in the tax identifier.
  struct Case {
    const char* number;
    const char* name_sql;  // the supplier's name and NIT as SQL expressions
    const char* nit_sql;
    std::string name_cell, nit_cell;  // as manifest.csv holds them
    std::string name_json;            // as manifest.json holds it
  } cases[] = {
      {"OC-0000001", "'=cmd|'' /C calc''!A0'", "'+57 1'", "'=cmd|' /C calc'!A0", "'+57 1",
       "=cmd|' /C calc'!A0"},
      {"OC-0000002", "'@SUM(A1)'", "'-1'", "'@SUM(A1)", "'-1", "@SUM(A1)"},
      {"OC-0000003", "char(9) || 'Tab, S.A.'", "char(13) || '1'", "'\tTab, S.A.", "'\r1",
       "\tTab, S.A."},
      {"OC-0000004", "'A' || char(1) || char(27) || '[31mB\\'", "CAST(X'41FF42' AS TEXT)",
       "A\\u0001\\u001b[31mB\\\\",
       "A\xEF\xBF\xBD"
       "B",
       "A\x01\x1b[31mB\\"},
  };
  // OC-0000002's supplier has no row of its own: it takes OC-0000008's.
  ASSERT_TRUE(db_->Execute("UPDATE OCP SET IDTERCERO = (SELECT IDTERCERO FROM OCP WHERE NRO_OC = "
                           "'OC-0000008') WHERE NRO_OC = 'OC-0000002'")
                  .ok());
  // The supplier is reached through the order's IDTERCERO, so two orders of one supplier would
  // overwrite each other's texts.
  for (const Case& c : cases) {
    ASSERT_TRUE(db_->Execute(std::string("UPDATE PRO SET RAZONSOCIAL = ") + c.name_sql +
                             ", NIT = " + c.nit_sql +
                             " WHERE IDTERCERO = (SELECT IDTERCERO FROM OCP WHERE NRO_OC = '" +
                             c.number + "')")
                    .ok())
        << c.number;
  }
  const fs::path out = dir_.path() / "cells";
  const auto r = RunEoc(
      Print("Disco", {"--per-order", out.string(), "--range", "OCP.NRO_OC:OC-0000001:OC-0000004"}));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // Binary mode keeps the bytes as written, which both the byte check and the CRLF record ends
  // need.
  std::ifstream in(out / "manifest.csv", std::ios::binary);
  const std::string csv((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (char ch : csv) {
    // Where char is signed, the bytes of accented letters are negative and would pass for control
    // bytes below 0x20; the conversion to unsigned prevents that.
    const auto b = static_cast<unsigned char>(ch);
    EXPECT_FALSE((b < 0x20 && ch != '\t' && ch != '\r' && ch != '\n') || b == 0x7F)
        << "control byte " << int{b} << " written as it is in manifest.csv";
  }
  const std::vector<std::vector<std::string>> records = CsvRecords(csv);
  // Records are counted instead of lines because cells may hold line ends. The one extra record is
  // the heading.
  ASSERT_EQ(records.size(), std::size(cases) + 1) << csv;
  const std::vector<ManifestRow> rows = ReadManifest(out);
  ASSERT_EQ(rows.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.number);
    // Record 0 is the heading, so case i is found in record i + 1.
    const std::vector<std::string>& cells = records[i + 1];
    ASSERT_EQ(cells.size(), 12u) << "ten texts, pages and size";
    // Positions in the row: 1 is the number, 3 the supplier's name and 4 the tax identifier.
    EXPECT_EQ(cells[1], c.number);
    EXPECT_EQ(cells[3], c.name_cell) << "supplier_name";
    EXPECT_EQ(cells[4], c.nit_cell) << "supplier_nit";
    EXPECT_EQ(rows[i].supplier_name, c.name_json) << "the JSON manifest keeps the name";
  }
}

// A failed order is told on standard error with its number and reason as
// the database holds them, control characters shown, never sent to the
// terminal.
TEST_F(PerOrderTest, FailedOrdersAreToldWithoutSendingControlCharacters) {
  EOC_ASSERT_OK(
      db_->Execute("UPDATE OCPI SET ARTICULO = char(27) || ']0;x' || char(7) || char(129) WHERE "
                   "CNSOCP = 'OCP-01-01-0000003';"
                   "UPDATE OCP SET NRO_OC = 'OC-0000003' || char(27) || '[2J' WHERE CNSOCP = "
                   "'OCP-01-01-0000003'"));
  // The order's new number still lies between OC-0000001 and OC-0000004, since it only adds
  // characters after OC-0000003, so the range keeps it.
  const fs::path out = dir_.path() / "told";
  const auto r = RunEoc(
      Print("Disco", {"--per-order", out.string(), "--range", "OCP.NRO_OC:OC-0000001:OC-0000004"}));
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_NE(r.err.find("eoc: orden OC-0000003\\u001b[2J: "), std::string::npos) << r.err;
  // Looks at the whole of standard error, because the article code quoted in a reason carries an
  // escape and a bell of its own.
  for (char c : r.err) {
    EXPECT_NE(c, '\x1b') << "an escape sequence reached the terminal: " << r.err;
    EXPECT_NE(c, '\x07') << r.err;
  }
}

// Orders numbered like the manifests get documents of other names: the
// manifests are still written, whole; a number with folders in it names a
// folder of DIR.
TEST_F(PerOrderTest, OrdersNumberedLikeTheManifestsNeverTakeTheirNames) {
  ASSERT_TRUE(db_->Execute("UPDATE OCP SET NRO_OC = 'manifest.json' WHERE NRO_OC = 'OC-0000001';"
                           "UPDATE OCP SET NRO_OC = 'MANIFEST.CSV' WHERE NRO_OC = 'OC-0000002';"
                           "UPDATE OCP SET NRO_OC = 'OC/../../fuera' WHERE NRO_OC = 'OC-0000003'")
                  .ok());
  const fs::path out = dir_.path() / "named";
  // MetaFile is what makes the clash possible: its folders take the bare number, while Disco would
  // add .pdf. The bounds run from M to m in byte order, and the numbers that begin with OC fall
  // between them.
  const auto r = RunEoc(Print("MetaFile", {"--per-order", out.string(), "--range",
                                           "OCP.NRO_OC:MANIFEST.CSV:manifest.json"}));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // Asks for a regular file, because a document folder of that name would satisfy a plain test for
  // existence.
  EXPECT_TRUE(fs::is_regular_file(out / "manifest.json")) << "the manifest itself";
  EXPECT_TRUE(fs::is_regular_file(out / "manifest.csv"));
  const std::vector<ManifestRow> rows = ReadManifest(out);
  std::map<std::string, std::string> file_of;
  for (const ManifestRow& row : rows) file_of[row.number] = row.file;
  EXPECT_EQ(file_of["manifest.json"], "manifest.json-2/");
  // The upper-case name is moved aside too, since on a file system that ignores case it would be
  // the same file as manifest.csv.
  EXPECT_EQ(file_of["MANIFEST.CSV"], "MANIFEST.CSV-2/");
  EXPECT_TRUE(fs::exists(out / "manifest.json-2" / "OC.wsy"));
  // A number that names other folders names one folder inside DIR.
  EXPECT_EQ(file_of["OC/../../fuera"], "OC_.._.._fuera/");
  EXPECT_TRUE(fs::exists(out / "OC_.._.._fuera" / "OC.wsy"));
  // Taken as a path from DIR, the number would go into OC, back to DIR, up to the test's folder
  // and into fuera; this is that place.
  EXPECT_FALSE(fs::exists(dir_.path() / "fuera"));
  EXPECT_EQ(CsvLines(out), static_cast<int>(rows.size()) + 1);
}

// With --json the summary is one JSON object on standard output.
TEST_F(PerOrderTest, JsonSummaryIsOneObject) {
  const fs::path out = dir_.path() / "json";
  const auto r = RunEoc(Print("Disco", {"--per-order", out.string(), "--json", "--range",
                                        "OCP.NRO_OC:OC-0000001:OC-0000005"}));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // The whole of standard output is parsed, so any other line printed there would make it invalid
  // JSON.
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(r.out), &error);
  ASSERT_EQ(error.error, QJsonParseError::NoError)
      << "standard output is one JSON object: " << r.out;
  ASSERT_TRUE(doc.isObject()) << r.out;
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << "on one line: " << r.out;
  const QJsonObject o = doc.object();
  EXPECT_EQ(o["orders"].toInt(), 5);
  // The three outcomes add up to the orders: 4 printed, 1 not reported and 0 failed make 5.
  EXPECT_EQ(o["orders_printed"].toInt(), 4);
  EXPECT_EQ(o["orders_not_reported"].toInt(), 1) << "OC-0000005 has no lines";
  EXPECT_EQ(o["orders_failed"].toInt(), 0);
  // The order without lines is counted here as well, so this number may exceed the PDF files in
  // the folder.
  EXPECT_EQ(o["documents"].toInt(), 5);
  EXPECT_EQ(o["folder"].toString().toStdString(), out.string());
  // The run chooses the number of jobs when --jobs is absent, so only the lower bound can be
  // expected.
  EXPECT_GE(o["jobs"].toInt(), 1);
  EXPECT_EQ(o["manifest"].toString().toStdString(), (out / "manifest.json").string());
}

TEST_F(PerOrderTest, OptionsThatDoNotGoTogetherAreRefusedBeforeAnythingIsWritten) {
  // One folder name for all the cases: as each is refused, none should leave a manifest in it for
  // the next to find.
  const std::string out = dir_.File("refused");
  // Each case breaks one rule, and its name says which, for the messages of the checks below.
  struct Case {
    const char* name;
    std::vector<std::string> args;
  } cases[] = {
      {"printer destination", Print("printer", {"--per-order", out})},
      {"jobs without per-order", Print("Disco", {"--file", dir_.File("x.pdf"), "--jobs", "2"})},
      {"no jobs", Print("Disco", {"--per-order", out, "--jobs", "0"})},
      {"a file base", Print("Disco", {"--per-order", out, "--file", dir_.File("x")})},
      {"preview skip", Print("Disco", {"--per-order", out, "--preview", "skip"})},
      {"range on another table", Print("Disco", {"--per-order", out, "--range", "PRO.NIT:1:2"})},
      {"a generic printer but PDF",
       Print("Disco", {"--per-order", out, "--generic-printer", "XPS"})},
      {"a printer CUPS does not know",
       Print("MetaFile", {"--per-order", out, "--preview", "print", "--printer", "nadie"})},
  };
  for (const Case& c : cases) {
    const auto r = RunEoc(c.args);
    EXPECT_EQ(r.exit_code, 1) << c.name << ": " << r.err;
    // The prefix shows that the program itself refused the options with a message, and did not end
    // with status 1 for some silent reason.
    EXPECT_NE(r.err.find("eoc: "), std::string::npos) << c.name;
    EXPECT_FALSE(fs::exists(dir_.path() / "refused" / "manifest.json")) << c.name;
  }
}

}  // namespace
}  // namespace eoc::app
