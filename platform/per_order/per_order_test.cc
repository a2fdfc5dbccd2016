// The per-order print and the PDF/A calls as an embedding program makes
// them: through eoc/embed.h and the shared library, on a real SQLite demo
// database, the module loaded from beside the library, the documents made
// by real worker processes and read back from disk.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "eoc/embed.h"
#include "eoc/host_api/print.h"
#include "platform/testing/status_testing.h"
#include "platform/testing/testing.h"
#include "tools/demo/generator.h"

namespace eoc {
namespace {

namespace fs = std::filesystem;

// Streams the file through the hash, so a large PDF is not held in memory, and gives lowercase
// hex. A file that cannot be opened gives an empty string: comparing it with a filled hash then
// fails as an ordinary mismatch.
std::string FileSha256(const fs::path& path) {
  QFile f(QString::fromStdString(path.string()));
  if (!f.open(QIODevice::ReadOnly)) return {};
  QCryptographicHash hash(QCryptographicHash::Sha256);
  hash.addData(&f);
  return hash.result().toHex().toStdString();
}

// Text that is not a JSON object gives an empty object, not an error. For a manifest that means no
// "orders" array, so the caller has to check the row count before it indexes the rows.
QJsonObject ReadJson(const fs::path& path) {
  return QJsonDocument::fromJson(QByteArray::fromStdString(test::ReadFile(path))).object();
}

// Gives each test a database and folder of its own. The fixed seed keeps the demo orders the same
// from run to run, and the tests compare against what ListSelectedOrders returns instead of order
// numbers written here.
class PerOrderLibraryTest : public ::testing::Test {
 protected:
  // An assertion that fails here keeps the test body from running, so the tests may rely on a
  // filled database and a loaded module.
  void SetUp() override {
    ASSERT_TRUE(db_.ok()) << db_.error();
    demo::DemoOptions demo;
    demo.orders = orders_;
    demo.seed = 5;
    EOC_ASSERT_OK(demo::FillDemoDatabase(db_.connection(), demo));
    EOC_ASSERT_OK(LoadModule());
  }

  PerOrderOptions Options(const std::string& folder) const {
    PerOrderOptions o;
    // Mode 0 makes ListOrders take the orders whose TRAMITE is '1'; with no ranges nothing narrows
    // them further.
    o.run.selection = {db_.url(), "01", "01", 0, {}};
    o.folder = folder;
    // A destination other than "MetaFile" plans print files, not folders of page images.
    o.answers.device.destination = "Disco";
    o.answers.device.copies = 1;
    // A fixed count keeps the tests from depending on the machine's cores; PrintPerOrder lowers it
    // when there are fewer documents than jobs.
    o.jobs = 2;
    o.run.empresa = "Compras";
    return o;
  }

  // Read in SetUp, which runs after construction, so a derived fixture can change it in its
  // constructor.
  long orders_ = 30;
  test::TestDatabase db_{"sqlite"};
  test::TempDir dir_;
};

TEST_F(PerOrderLibraryTest, PrintsPdfADocumentsAndGivesTheManifestRowsAsWritten) {
  PerOrderOptions o = Options(dir_.File("archivo"));
  o.pdf_a = true;
  std::vector<std::string> host_lines;
  o.tell = [&host_lines](std::string_view text, bool host) {
    if (host) host_lines.emplace_back(text);
  };
  std::vector<int> progress;
  // Starts at a value no run reports, so a progress callback that is never called shows up.
  int total = -1;
  o.progress = [&](int done, int of) {
    progress.push_back(done);
    total = of;
  };
  // The workers paint offscreen; the caller's own Qt platform is left alone.
  const char* const was = std::getenv("QT_QPA_PLATFORM");
  // Copied before the setenv below, which may invalidate the pointer getenv returned.
  const std::string before = was ? was : "";
  // Differs from the "offscreen" that CheckDevice sets in its child process, so a setting that
  // leaked into the caller would be noticed.
  setenv("QT_QPA_PLATFORM", "minimal", 1);
  const PerOrderResult r = PrintPerOrder(o);
  const char* const after = std::getenv("QT_QPA_PLATFORM");
  // Compared before the environment is restored, since `after` points into it.
  EXPECT_STREQ(after, "minimal") << "the caller's QT_QPA_PLATFORM is its own";
  if (was) {
    setenv("QT_QPA_PLATFORM", before.c_str(), 1);
  } else {
    // A variable that was not set is removed again: one set to an empty text would be a different
    // state.
    unsetenv("QT_QPA_PLATFORM");
  }
  EOC_ASSERT_OK(r.status);
  EOC_EXPECT_OK(r.manifest);
  EXPECT_FALSE(r.ended);
  // The message is evaluated when the expectation has failed, so host_lines[0] exists by then.
  EXPECT_TRUE(host_lines.empty()) << "no wait and no refused connection, yet: " << host_lines[0];

  // Every selected order has its row, in the order ListSelectedOrders gives.
  std::vector<SelectedOrder> selected;
  EOC_ASSERT_OK(ListSelectedOrders(o.run.selection, selected));
  ASSERT_FALSE(selected.empty()) << "the demo holds orders of company 01, warehouse 01";
  ASSERT_EQ(r.rows.size(), selected.size());
  // PrintPerOrder counts by walking the orders of the documents, so an order planned in two
  // documents, or in none, would shift this sum away from the number of rows.
  EXPECT_EQ(r.printed + r.not_reported + r.failed, static_cast<int>(r.rows.size()));
  EXPECT_EQ(r.failed, 0);
  EXPECT_GT(r.printed, 0);

  // The progress starts at 0 and counts every document up to the total.
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.front(), 0);
  EXPECT_EQ(progress.back(), static_cast<int>(r.documents.size()));
  EXPECT_EQ(total, static_cast<int>(r.documents.size()));

  // The rows are the manifest's, and each names the file on disk.
  EXPECT_EQ(r.manifest_file, r.folder + "/manifest.json");
  const QJsonArray rows = ReadJson(r.manifest_file)["orders"].toArray();
  // Fatal, because the loop below indexes both lists with the same i.
  ASSERT_EQ(rows.size(), static_cast<qsizetype>(r.rows.size()));
  for (std::size_t i = 0; i < r.rows.size(); ++i) {
    const PerOrderRow& row = r.rows[i];
    const QJsonObject json = rows[static_cast<qsizetype>(i)].toObject();
    SCOPED_TRACE(row.order.number);
    EXPECT_EQ(row.order.number, selected[i].number);
    EXPECT_EQ(json["number"].toString().toStdString(), row.order.number);
    EXPECT_EQ(json["outcome"].toString().toStdString(), row.outcome);
    EXPECT_EQ(json["file"].toString().toStdString(), row.file);
    EXPECT_EQ(json["sha256"].toString().toStdString(), row.sha256);
    EXPECT_EQ(json["pages"].toInteger(), row.pages);
    // A row without a file has had its manifest fields compared above; there is nothing on disk to
    // open.
    if (row.file.empty()) continue;
    const fs::path file = fs::path(r.folder) / row.file;
    EXPECT_EQ(static_cast<long long>(fs::file_size(file)), row.size);
    EXPECT_EQ(FileSha256(file), row.sha256);
    // The error output is folded in so that a failure of pdfinfo itself appears in the message
    // below.
    const std::string meta = test::CommandOutput("pdfinfo -meta '" + file.string() + "' 2>&1");
    // This tag is just the file's own claim to be PDF/A-1; the next expectation looks at the file
    // for problems.
    EXPECT_NE(meta.find("<pdfaid:part>1</pdfaid:part>"), std::string::npos)
        << "a PDF/A-1 print file, not: " << meta;
    EXPECT_EQ(test::PdfaProblems(file.string()), "") << "expected a PDF/A-1b file";
  }
}

// Runs into one folder take turns: the second says so once, as the host's
// own line, and goes on when the first is done.
TEST_F(PerOrderLibraryTest, SaysOnceThatItWaitsForAnotherRunOnTheFolder) {
  const std::string folder = dir_.File("turnos");
  ASSERT_TRUE(fs::create_directory(folder));
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // Locked before the fork, so the child inherits a lock already held. PrintPerOrder opens the
  // folder anew, and flock sets separate opens against each other even within one process: a copy
  // left open here would make the run wait without end.
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  // Another process holds the folder for a while: the lock goes with the
  // open file, which the child keeps after the parent closes its copy.
  const pid_t holder = ::fork();
  // HoldFolder tries again every 100 ms, so a hold of 400 ms can span several failed tries, which
  // is what tests that the line is said once. The sleep has to outlast the checks made before the
  // run asks for the lock. _exit keeps the child from running the fixture's cleanup on the
  // parent's files.
  if (holder == 0) {
    ::usleep(400 * 1000);
    ::_exit(0);
  }
  ::close(fd);
  ASSERT_GT(holder, 0);
  PerOrderOptions o = Options(folder);
  std::vector<std::pair<std::string, bool>> lines;
  o.tell = [&lines](std::string_view text, bool host) { lines.emplace_back(text, host); };
  const PerOrderResult r = PrintPerOrder(o);
  int status = 0;
  // Also shows that the run did not reap a child that is not its own; the wait would then fail
  // with ECHILD.
  ASSERT_EQ(::waitpid(holder, &status, 0), holder);
  EOC_ASSERT_OK(r.status);
  EOC_EXPECT_OK(r.manifest);
  // Built from r.folder, not `folder`: the run names the path with its links resolved, which may
  // differ from the one given.
  const std::string waits = "otra ejecución escribe en " + r.folder + "; se espera a que termine";
  int said = 0;
  for (const auto& [text, host] : lines) {
    if (text != waits) continue;
    ++said;
    EXPECT_TRUE(host) << "the wait is the host's own line, not the module's";
  }
  EXPECT_EQ(said, 1) << "\"" << waits << "\" once";
}

// A run that cannot be done writes nothing: no folder, no document, no
// manifest; its status names the input and what is wrong.
TEST_F(PerOrderLibraryTest, RefusesWhatItCannotDoBeforeWritingAnything) {
  const std::string db_file = db_.url().substr(std::string("sqlite:").size());
  struct Case {
    const char* name;
    std::function<void(PerOrderOptions&)> change;
    std::string folder;  // looked at afterwards: must not hold a manifest
    std::string says;
  } cases[] = {
      {"a range column that is not one of the orders'",
       [](PerOrderOptions& o) {
         // ListOrders refuses this name while it builds the WHERE clause, before it opens a
         // connection for the query.
         o.run.selection.ranges = {{"NADA", "1", "2"}};
       },
       dir_.File("rango"), "\"NADA\" no es una columna de OCP"},
      {"the folder is the database", [&](PerOrderOptions& o) { o.folder = db_file; }, db_file,
       "no es una carpeta"},
      {"a missing parent folder", [](PerOrderOptions&) {}, dir_.File("falta/documentos"), "falta"},
      {"a database of no known kind",
       [](PerOrderOptions& o) { o.run.selection.db_url = "mysql://127.0.0.1:1/oc"; },
       dir_.File("sin-base"), "base de datos no reconocida: mysql://127.0.0.1:1/oc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PerOrderOptions o = Options(c.folder);
    // Applied after Options, so a case can replace the folder as well as the selection.
    c.change(o);
    const PerOrderResult r = PrintPerOrder(o);
    EXPECT_FALSE(r.status.ok()) << "refused, yet it printed " << r.rows.size() << " rows";
    EXPECT_NE(r.status.message().find(c.says), std::string::npos) << r.status.message();
    EXPECT_TRUE(r.rows.empty());
    EXPECT_TRUE(r.manifest_file.empty());
    // Where the folder is the database file this path runs through a regular file; exists answers
    // false for that and does not throw.
    EXPECT_FALSE(fs::exists(fs::path(o.folder) / "manifest.json"));
  }
  EXPECT_FALSE(fs::exists(dir_.File("falta"))) << "a missing parent is not made";
}

// Each refusal names the option and the file; the database and the module
// are refused whether told by name or by the guard an earlier check set.
TEST_F(PerOrderLibraryTest, ChecksASingleRunsOutputsAgainstItsInputsAndEachOther) {
  const std::string db_file = db_.url().substr(std::string("sqlite:").size());
  const std::string module = ModuleFile("");
  const std::string pdf = dir_.File("ordenes.pdf");
  const std::string folder = dir_.path().string();
  struct Case {
    const char* name;
    // Filled by position in the cases: database, module, destination, print file, SQL trace, read
    // trace.
    RunOutputs outputs;
    std::string what, path;  // empty: accepted
  } cases[] = {
      {"a print file of its own", {db_.url(), module, "Disco", pdf, "", ""}, "", ""},
      {"the print file is the database",
       {db_.url(), module, "Disco", db_file, "", ""},
       "--file",
       db_file},
      {"the print file is a folder",
       {db_.url(), module, "Disco", folder, "", ""},
       "--file",
       folder},
      {"the trace is the print file",
       {db_.url(), module, "Disco", pdf, pdf, ""},
       "--trace-sql",
       pdf + " es también la salida de --file"},
      {"the read trace is the module",
       {db_.url(), module, "Disco", pdf, "", module},
       "--trace-reads",
       module},
      {"page images beside a folder of their name",
       {db_.url(), module, "MetaFile", folder, "", ""},
       "",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Status s = CheckRunOutputs(c.outputs);
    // `what` alone decides whether a case is accepted; `path` is then unused.
    if (c.what.empty()) {
      EOC_EXPECT_OK(s);
      continue;
    }
    EXPECT_FALSE(s.ok()) << "refused, naming " << c.path;
    // The option blamed has to open the message. When two outputs collide, as the trace and the
    // print file do, that is the trace's option, and --file is named after it.
    EXPECT_TRUE(s.message().starts_with(c.what + ": ")) << s.message();
    EXPECT_NE(s.message().find(c.path), std::string::npos) << s.message();
  }
}

TEST_F(PerOrderLibraryTest, TheSubjectNamesTheSelectedOrders) {
  std::vector<SelectedOrder> selected;
  const OrderSelection all = {db_.url(), "01", "01", 0, {}};
  EOC_ASSERT_OK(ListSelectedOrders(all, selected));
  ASSERT_GE(selected.size(), 2u);
  // Neighbours in the sorted list, so the inclusive range from `first` to `second` in the first
  // case holds these two and no order between them. That case writes the column as "OCP.NRO_OC"
  // and the next as "NRO_OC": OcpColumn takes both.
  const std::string first = selected[0].number, second = selected[1].number;
  struct Case {
    const char* name;
    OrderSelection selection;
    std::string subject;
  } cases[] = {
      {"two orders",
       {db_.url(), "01", "01", 0, {{"OCP.NRO_OC", first, second}}},
       first + ", " + second},
      {"one order", {db_.url(), "01", "01", 0, {{"NRO_OC", first, first}}}, first},
      {"none", {db_.url(), "99", "01", 0, {}}, ""},
      {"a column of no table", {db_.url(), "01", "01", 0, {{"NADA", "1", "2"}}}, ""},
  };
  // An empty subject stands both for a selection without orders and for a listing that failed, as
  // with "NADA"; SelectionSubject does not tell them apart.
  for (const Case& c : cases) EXPECT_EQ(SelectionSubject(c.selection), c.subject) << c.name;
}

class ManyOrdersTest : public PerOrderLibraryTest {
 protected:
  // Set here because SetUp of the base class fills the database from it afterwards.
  ManyOrdersTest() { orders_ = 300; }
};

TEST_F(ManyOrdersTest, PastFiftyOrdersTheSubjectNamesTheFirstTheLastAndTheCount) {
  std::vector<SelectedOrder> selected;
  const OrderSelection all = {db_.url(), "01", "01", 0, {}};
  EOC_ASSERT_OK(ListSelectedOrders(all, selected));
  ASSERT_GT(selected.size(), 50u) << "the demo of 300 orders selects more than 50";
  // With 120 orders selected the text would be the first number, " ... ", the last number and "
  // (120 órdenes)". The count is that of the selected orders, not the 300 generated.
  EXPECT_EQ(SelectionSubject(all), selected.front().number + " ... " + selected.back().number +
                                       " (" + std::to_string(selected.size()) + " órdenes)");
}

// The archival form is the calling thread's alone.
TEST(ArchivalPdfTest, IsSetForTheCallingThreadOnly) {
  UseArchivalPdf(true, "OC-1, OC-2", "Compañía");
  platform::ArchivalPdf other;
  // Joined at once, so `other` is written before it is read and the reference to it stays valid.
  std::thread([&other] { other = platform::ThreadPrinter().archival; }).join();
  // A copy, so it keeps what was set when the setting is switched off below.
  const platform::ArchivalPdf mine = platform::ThreadPrinter().archival;
  EXPECT_TRUE(mine.enabled);
  EXPECT_EQ(mine.subject, "OC-1, OC-2");
  EXPECT_EQ(mine.author, "Compañía");
  EXPECT_FALSE(other.enabled) << "another thread's print files stay plain PDF";
  // The setting belongs to the thread and would outlast this test, reaching later ones run on the
  // same thread.
  UseArchivalPdf(false);
  EXPECT_FALSE(platform::ThreadPrinter().archival.enabled);
}

}  // namespace
}  // namespace eoc
