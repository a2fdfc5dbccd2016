// A whole `eoc print --ui qt` in this process, on the test scripts' X server
// (Xvfb) with real windows: the device dialog, the progress window and the
// preview are driven from a timer on the program's own event loop, the way a
// person answers them, and the printed pages reach the CUPS test queue.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/commands.h"
#include "app/eoc_child.h"
#include "app/progress_line.h"
#include "eoc/host_api/end_request.h"
#include "eoc/host_api/host.h"
#include "platform/run_tally.h"
#include "platform/testing/testing.h"
#include "testing/child_process.h"

namespace eoc::app {

// The program's error line; its own sits in main.cc beside main(), which
// this test does not link.
int Fail(const std::string& text) {
  std::fprintf(stderr, "eoc: %s\n", text.c_str());
  return 1;
}
int UsageError(std::string_view, const std::string& text) { return Fail(text); }

namespace {

namespace fs = std::filesystem;

using child::BuildDir;
using child::RunEoc;

// How the person at the screen answers, and what they saw.
struct Person {
  bool cancel = false;  // in the device dialog
  QString printer;      // chosen there, for the destination "Impresora";
                        // empty: the dialog is accepted as it opens
  bool print = true;    // the preview's answer: Ctrl+P, or Esc
  // The master end of a pseudo-terminal on our standard error: the person
  // reads it, and answers the preview only once it shows the run's counters.
  int terminal = -1;
  std::string terminal_text;
  std::string counters_line;  // the line seen while the preview waited
  QElapsedTimer reading;

  bool saw_device_dialog = false;
  QStringList printers;             // offered by the dialog
  std::set<QString> window_titles;  // of the progress windows shown
  long pages_at_first_sight = -1;   // pages written by the process when one
  long pages_at_last_sight = -1;    // was first and last seen
  int preview_pages = -1;           // pages in the preview
  QWidget* activated = nullptr;     // the window asked to take the keyboard

  // The device dialog as it opened, and what is typed into it before OK
  // (when given).
  QString opened_destination, opened_printer, opened_file;
  int opened_copies = -1;
  QString destination, file;

  // The progress window: the most its bar showed, and its two lines when
  // the bar showed the most; the button is clicked once the window says
  // `cancel_at_orders` orders were read (-1: never).
  int bar_most = -1;
  QString orders_line, pages_line;
  long cancel_at_orders = -1;
  bool clicked_cancel = false;
  QString printing_line;  // the line of pages sent to the printer, last seen

  // Stop prompts: how many were shown, the first one's buttons, and the
  // object name of the button that answers them.
  int stop_prompts = 0;
  QStringList stop_buttons;
  QString stop_answer = "continuar";
};

Person* person = nullptr;

void ReadTerminal(Person& p) {
  char buf[1024];
  ssize_t n;
  while ((n = read(p.terminal, buf, sizeof buf)) > 0)
    p.terminal_text.append(buf, static_cast<std::size_t>(n));
}

// True once the terminal shows the progress line with the counters as they
// are now (the run waits in the preview, so they no longer change), or a
// generous minute has passed.
bool TerminalShowsTheCounters(Person& p) {
  if (!p.reading.isValid()) p.reading.start();
  const platform::LiveCounts c = platform::ThisThreadTally().Now();
  const std::string line = RunProgressText(
      {c.orders_read, c.orders_total, c.pages_written, c.pages_to_print, c.pages_printed}, 0);
  if (p.terminal_text.find("\r\033[K" + line) != std::string::npos) p.counters_line = line;
  return !p.counters_line.empty() || p.reading.elapsed() > 60000;
}

// One look at the screen: note the progress windows and answer the modal
// window on top, if any.
void Look(Person& p) {
  if (p.terminal >= 0) ReadTerminal(p);
  for (QWidget* w : QApplication::topLevelWidgets()) {
    QWidget* view = w->objectName() == "ventana" ? w : nullptr;
    if (!view || !view->isVisible()) continue;
    p.window_titles.insert(view->windowTitle());
    p.pages_at_last_sight = platform::ThisThreadTally().Now().pages_written;
    if (p.pages_at_first_sight < 0) p.pages_at_first_sight = p.pages_at_last_sight;
    if (auto* bar = view->findChild<QProgressBar*>("PROGRESS:THERMOMETER");
        bar && bar->value() > p.bar_most) {
      p.bar_most = bar->value();
      p.orders_line = view->findChild<QLabel*>("PROGRESS:USERSTRING")->text();
      p.pages_line = view->findChild<QLabel*>("PROGRESS:PCTTEXT")->text();
    }
    // Clicked once the window tells the orders read.
    const QString orders = view->findChild<QLabel*>("PROGRESS:USERSTRING")->text();
    if (orders.startsWith("imprimiendo: ")) p.printing_line = orders;
    if (p.cancel_at_orders >= 0 && !p.clicked_cancel && orders.startsWith("órdenes ") &&
        orders.mid(8).section(' ', 0, 0).toLong() >= p.cancel_at_orders) {
      p.clicked_cancel = true;
      view->findChild<QPushButton*>("PROGRESS:CANCEL")->click();
    }
  }
  QWidget* modal = QApplication::activeModalWidget();
  if (!modal || !modal->isVisible()) return;
  if (modal->objectName() == "dispositivo") {
    QWidget* dialog = modal;
    p.saw_device_dialog = true;
    auto* printer = dialog->findChild<QComboBox*>("impresora");
    for (int i = 0; i < printer->count(); ++i) p.printers << printer->itemText(i);
    p.opened_destination = dialog->findChild<QComboBox*>("destino")->currentText();
    p.opened_printer = printer->currentText();
    p.opened_file = dialog->findChild<QLineEdit*>("archivo")->text();
    p.opened_copies = dialog->findChild<QSpinBox*>("copias")->value();
    if (p.cancel) return QTest::keyClick(dialog, Qt::Key_Escape);
    if (!p.destination.isEmpty())
      dialog->findChild<QComboBox*>("destino")->setCurrentText(p.destination);
    if (!p.file.isEmpty()) dialog->findChild<QLineEdit*>("archivo")->setText(p.file);
    if (!p.printer.isEmpty()) {
      dialog->findChild<QComboBox*>("destino")->setCurrentText("Impresora");
      printer->setCurrentText(p.printer);
    }
    return QTest::keyClick(dialog, Qt::Key_Return);
  }
  if (modal->objectName() == "detencion") {
    if (p.stop_prompts++ == 0) {
      for (QAbstractButton* b : modal->findChildren<QAbstractButton*>())
        if (!b->objectName().isEmpty()) p.stop_buttons << b->text();
    }
    return modal->findChild<QPushButton*>(p.stop_answer)->click();
  }
  if (modal->objectName() == "vista_previa") {
    QWidget* preview = modal;
    // Its keys answer only in the window that has the keyboard.
    if (!preview->isActiveWindow()) {
      if (p.activated != preview) preview->activateWindow();
      p.activated = preview;
      return;
    }
    if (p.terminal >= 0 && !TerminalShowsTheCounters(p)) return;
    p.preview_pages = preview->property("paginas").toInt();
    if (p.print) return QTest::keyClick(preview, Qt::Key_P, Qt::ControlModifier);
    QTest::keyClick(preview, Qt::Key_Escape);
  }
}

// Runs when the program makes its QApplication.
void StartLooking();
void LookFromEveryApplication() {
  static const bool added = [] {
    qAddPreRoutine(StartLooking);
    return true;
  }();
  (void)added;
}

void StartLooking() {
  if (!person) return;
  auto* timer = new QTimer(QCoreApplication::instance());
  timer->setInterval(0);  // every pass of the event loop, so also every page's
  QObject::connect(timer, &QTimer::timeout, [] {
    if (person) Look(*person);
  });
  timer->start();
}

// `eoc print ARGS --ui qt` with the module of the build, answered by `p`;
// its exit status, `out` its standard output.
int PrintWithWindows(Person& p, std::vector<std::string> args, std::string& out) {
  args.insert(args.end(), {"--module", BuildDir() + "/lib/eoc/libeoc01.so", "--ui", "qt"});
  person = &p;
  ::testing::internal::CaptureStdout();
  const int status = PrintCommand(args);
  out = ::testing::internal::GetCapturedStdout();
  person = nullptr;
  return status;
}

// pdfinfo's words, the file checked by qpdf first when `check_pdf` (as
// CommandOutput does).
std::string PdfInfo(const fs::path& pdf, bool check_pdf) {
  return test::CommandOutput("pdfinfo '" + pdf.string() + "' 2>/dev/null", nullptr, check_pdf);
}

using Listing = std::map<fs::path, fs::file_time_type>;

Listing Pdfs(const fs::path& dir) {
  Listing files;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (e.path().extension() == ".pdf") files[e.path()] = e.last_write_time();
  return files;
}

// pdfinfo's words on the PDF the queue wrote after `before` was taken (a
// new file, or one rewritten: job numbers start again with every
// scheduler), waiting a generous minute for it.
// The file is taken once qpdf --check passes it: until then the queue may
// still be writing it.
std::string NewPdfInfo(const fs::path& dir, const Listing& before) {
  fs::path last;
  for (int i = 0; i < 600; ++i) {
    for (const auto& [path, time] : Pdfs(dir)) {
      auto old = before.find(path);
      if (old != before.end() && old->second == time) continue;
      last = path;
      std::string info = PdfInfo(path, false);
      if (info.find("Pages:") != std::string::npos && test::PdfPassesQpdf(path.string()))
        return info;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (!last.empty()) test::ExpectPdfPassesQpdf(last.string());
  return {};
}

class GuiRunTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { LookFromEveryApplication(); }

  void SetUp() override {
    const char* display = std::getenv("EOC_TEST_XVFB_DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no test X display (EOC_TEST_XVFB_DISPLAY)";
    setenv("DISPLAY", display, 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    url_ = "sqlite:" + dir_.File("demo.sqlite");
    ASSERT_EQ(RunEoc({"init-db", "--db", url_}).exit_code, 0);
    ASSERT_EQ(RunEoc({"demo-db", "--db", url_, "--orders", "8", "--seed", "3"}).exit_code, 0);
  }

  // `eoc print --ui qt`, answered by `p`; its exit status, `out` its
  // standard output.
  int Print(Person& p, std::string& out) {
    return PrintWithWindows(p,
                            {"--db", url_, "--company", "01", "--warehouse", "01", "--dest",
                             "MetaFile", "--file", dir_.File("OC")},
                            out);
  }

  test::TempDir dir_;
  std::string url_;
};

TEST_F(GuiRunTest, ChosenPrinterGetsThePreviewedPages) {
  const char* queue = std::getenv("EOC_TEST_CUPS_QUEUE");
  const char* cups_out = std::getenv("EOC_TEST_CUPS_OUT");
  if (!queue || !*queue || !cups_out) GTEST_SKIP() << "no CUPS test queue (EOC_TEST_CUPS_QUEUE)";
  const Listing before = Pdfs(cups_out);

  Person p;
  p.printer = queue;
  std::string out;
  EXPECT_EQ(Print(p, out), 0) << out;
  EXPECT_NE(out.find("Respuesta: 1 "), std::string::npos) << out;
  EXPECT_TRUE(p.saw_device_dialog);
  EXPECT_TRUE(p.printers.contains(queue)) << p.printers.join(", ").toStdString();
  EXPECT_TRUE(p.window_titles.contains("Generando Ordenes de Compra"))
      << "progress windows seen: " << p.window_titles.size();
  EXPECT_GT(p.pages_at_last_sight, p.pages_at_first_sight) << "shown while the pages are written";
  ASSERT_GT(p.preview_pages, 0) << "the preview showed the pages and was asked to print";
  // The progress window follows the pages sent to the printer.
  EXPECT_TRUE(p.printing_line.startsWith("imprimiendo: página "))
      << "last line seen while printing: " << p.printing_line.toStdString();
  // The printer was chosen instead of the page images the options named.
  EXPECT_FALSE(fs::exists(dir_.File("OC.wsy")));

  const std::string info = NewPdfInfo(cups_out, before);
  ASSERT_FALSE(info.empty()) << "no job reached " << cups_out;
  EXPECT_EQ(std::atoi(info.c_str() + info.find("Pages:") + 6), p.preview_pages) << info;
}

TEST_F(GuiRunTest, CancelInTheDeviceDialogEndsTheRunBeforeAnyProgress) {
  Person p;
  p.cancel = true;
  std::string out;
  EXPECT_EQ(Print(p, out), 2) << out;
  EXPECT_NE(out.find("Respuesta: 2 "), std::string::npos) << out;
  EXPECT_TRUE(p.saw_device_dialog);
  EXPECT_TRUE(p.window_titles.empty()) << "no progress window after a cancel";
  EXPECT_EQ(p.preview_pages, -1);
  EXPECT_FALSE(fs::exists(dir_.File("OC001.wmf")));
}

// A person at a terminal sees the live progress line on standard error
// with the run's counters while the preview waits; closing the preview
// without printing ends the run and clears the line.
TEST_F(GuiRunTest, TerminalShowsTheCountersWhileThePreviewWaits) {
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  fcntl(master, F_SETFL, O_NONBLOCK);
  std::fflush(stderr);
  const int saved_stderr = dup(STDERR_FILENO);
  dup2(slave, STDERR_FILENO);

  Person p;
  p.print = false;
  p.terminal = master;
  std::string out;
  const int status = Print(p, out);
  std::fflush(stderr);
  dup2(saved_stderr, STDERR_FILENO);
  close(saved_stderr);
  close(slave);
  ReadTerminal(p);
  close(master);

  EXPECT_EQ(status, 0) << out;
  EXPECT_GT(p.preview_pages, 0);
  EXPECT_FALSE(p.counters_line.empty()) << "terminal: " << p.terminal_text;
  // The orders counted are this run's: all of them, before the preview.
  const std::string orders = "órdenes ";
  const long shown = std::atol(p.counters_line.c_str() + orders.size());
  EXPECT_GT(shown, 0) << p.counters_line;
  EXPECT_NE(p.counters_line.find("de " + std::to_string(shown) + " (100 %)"), std::string::npos)
      << p.counters_line;
  EXPECT_TRUE(p.terminal_text.ends_with("\r\033[K")) << "the line is cleared at the end";
  // The page images the options asked for, and nothing printed.
  EXPECT_TRUE(fs::exists(dir_.File("OC.wsy")));
}

// Runs `body` in a child process of its own: the platform counts the runs
// of a process together (counters, the last print job), and each case must
// see its own run alone. The child's failures are printed as they happen.
void InOwnProcess(const std::function<void()>& body) {
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0) << "fork";
  if (pid == 0) {
    body();
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the case failed in its own process (see above); wait status " << status;
}

// `eoc print --ui qt` on each database, as an operator steers it: what the
// device dialog opens on, the progress window and its button, the stop
// prompt and the summary after a preview closed without printing.
class SteeredRunTest : public test::OnEachDatabase {
 protected:
  static void SetUpTestSuite() { LookFromEveryApplication(); }

  void SetUp() override {
    const char* display = std::getenv("EOC_TEST_XVFB_DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no test X display (EOC_TEST_XVFB_DISPLAY)";
    OnEachDatabase::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    setenv("DISPLAY", display, 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    const auto demo = RunEoc({"demo-db", "--db", db().url(), "--orders", "40", "--seed", "3"});
    ASSERT_EQ(demo.exit_code, 0) << demo.err;
  }

  // `eoc print --ui qt` of company and warehouse 01 with `extra`, answered
  // by `p`; its exit status, `out` its standard output.
  int Print(Person& p, std::vector<std::string> extra, std::string& out) {
    std::vector<std::string> args = {"--db", db().url(), "--company", "01", "--warehouse", "01"};
    args.insert(args.end(), extra.begin(), extra.end());
    return PrintWithWindows(p, std::move(args), out);
  }

  // The files in `folder`, by name (none when it is not there).
  static std::vector<std::string> FilesIn(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
      names.push_back(e.path().filename().string());
    return names;
  }

  test::TempDir dir_;
};

TEST_P(SteeredRunTest, DeviceDialogOpensOnWhatTheCommandLineSaid) {
  // A queue other than the system's default shows that the option, not the
  // default, chose it.
  const std::string by_default = test::CommandOutput("lpstat -d 2>/dev/null");
  std::string printer;
  for (const char* q :
       {std::getenv("EOC_TEST_CUPS_QUEUE"), std::getenv("EOC_TEST_CUPS_QUEUE_A4")}) {
    if (q && *q && (printer.empty() || by_default.find(": " + printer) != std::string::npos))
      printer = q;
  }
  struct Case {
    const char* name;
    std::vector<std::string> options;
    QString destination, file;
    int copies;
  };
  const std::string pdf = dir_.File("OC.pdf"), pages = dir_.File("OC");
  std::vector<Case> cases = {
      {"print file with copies",
       {"--dest", "Disco", "--file", pdf, "--copies", "3"},
       "Disco",
       QString::fromStdString(pdf),
       3},
      {"page images",
       {"--dest", "MetaFile", "--file", pages},
       "MetaFile",
       QString::fromStdString(pages),
       1},
  };
  if (!printer.empty()) {
    cases.push_back({"named printer",
                     {"--dest", "printer", "--printer", printer, "--copies", "2"},
                     "Impresora",
                     "",
                     2});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InOwnProcess([&] {
      Person p;
      p.cancel = true;
      std::string out;
      EXPECT_EQ(Print(p, c.options, out), 2) << out;
      ASSERT_TRUE(p.saw_device_dialog);
      EXPECT_EQ(p.opened_destination, c.destination);
      EXPECT_EQ(p.opened_file, c.file);
      EXPECT_EQ(p.opened_copies, c.copies);
      if (c.destination == "Impresora") {
        EXPECT_EQ(p.opened_printer.toStdString(), printer) << "the printer --printer named";
      }
    });
  }
}

// With windows the dialog asks for what the command line left out.
TEST_P(SteeredRunTest, DeviceDialogAsksForTheDestinationAndFileLeftOut) {
  InOwnProcess([&] {
    Person p;
    p.print = false;
    p.destination = "MetaFile";
    p.file = QString::fromStdString(dir_.File("OC"));
    std::string out;
    EXPECT_EQ(Print(p, {}, out), 0) << out;
    EXPECT_EQ(p.opened_destination, "Impresora") << "no destination preset";
    EXPECT_EQ(p.opened_file, "") << "no file preset";
    EXPECT_TRUE(fs::exists(dir_.File("OC.wsy"))) << out;
    EXPECT_NE(out.find("Destino: MetaFile"), std::string::npos) << out;
  });
}

// The bar and the two lines follow the run: orders done of the total,
// pages and time left, as the terminal line tells them.
TEST_P(SteeredRunTest, ProgressWindowShowsOrdersPagesAndTimeLeft) {
  InOwnProcess([&] {
    Person p;
    p.print = false;
    std::string out;
    EXPECT_EQ(Print(p, {"--dest", "MetaFile", "--file", dir_.File("OC")}, out), 0) << out;
    EXPECT_GT(p.bar_most, 0) << "the bar moved; lines seen: " << p.orders_line.toStdString();
    const std::string orders = p.orders_line.toStdString();
    long done = -1, total = -1, percent = -1;
    ASSERT_EQ(std::sscanf(orders.c_str(), "órdenes %ld de %ld (%ld %%)", &done, &total, &percent),
              3)
        << orders;
    EXPECT_GT(total, 0) << orders;
    EXPECT_EQ(percent, done * 100 / total) << orders;
    EXPECT_EQ(percent, p.bar_most) << "the line says what the bar shows: " << orders;
    EXPECT_TRUE(p.pages_line.startsWith("páginas ")) << p.pages_line.toStdString();
    if (p.bar_most < 100) {
      EXPECT_TRUE(p.pages_line.contains(", quedan ")) << p.pages_line.toStdString();
    }
  });
}

// The window's button ends the run as SIGINT does: the run leaves through
// its exit point, nothing is half-written, the summary says it was
// cancelled and the program exits with the status of a cancelled run.
TEST_P(SteeredRunTest, ProgressWindowCancelEndsTheRunCleanly) {
  struct Case {
    const char* name;
    bool json;
    const char* says;
  };
  const Case kCases[] = {
      {"words", false, "Cancelada: el usuario canceló en la ventana de progreso"},
      {"JSON", true, "\"cancelled\":true"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    InOwnProcess([&] {
      const fs::path folder = dir_.path() / (c.json ? "json" : "text");
      Person p;
      p.cancel_at_orders = 1;
      std::vector<std::string> options = {"--dest", "Disco", "--file",
                                          (folder / "OC.pdf").string()};
      if (c.json) options.emplace_back("--json");
      std::string out;
      EXPECT_EQ(Print(p, options, out), 2) << out;
      EXPECT_TRUE(p.clicked_cancel);
      EXPECT_EQ(p.preview_pages, -1) << "no preview after the cancel";
      EXPECT_NE(out.find(c.says), std::string::npos) << out;
      EXPECT_NE(out.find(c.json ? "\"printed\":false" : "Impresión: no se imprimió nada"),
                std::string::npos)
          << out;
      EXPECT_TRUE(FilesIn(folder).empty())
          << "left in the output folder: " << FilesIn(folder).size();
      EXPECT_FALSE(platform::EndRequested()) << "answered: the next command starts without it";
    });
  }
}

// A missing table refuses a statement per line. "Continuar" asks at every
// one; "Continuar con todas" asks once and the summary counts the rest;
// "Terminar" ends the run at the first.
TEST_P(SteeredRunTest, StopPromptCanGoOnWithAllAndTheSummaryCountsTheRest) {
  db().Exec("DROP TABLE UNC");
  struct Case {
    const char* answer;
    const char* name;
  };
  const Case kCases[] = {
      {"continuar", "asked at every one"},
      {"continuar-todas", "asked once"},
      {"terminar", "ended at the first"},
  };
  // The statements refused, as an unattended run that goes on at every one
  // tells them.
  const auto unattended = RunEoc({"print", "--db", db().url(), "--company", "01", "--warehouse",
                                  "01", "--dest", "MetaFile", "--file", dir_.File("OC"), "--ui",
                                  "unattended", "--on-error", "continue"});
  int refused = 0;
  for (std::size_t at = unattended.err.find("(instrucción rechazada)"); at != std::string::npos;
       at = unattended.err.find("(instrucción rechazada)", at + 1))
    ++refused;
  ASSERT_GT(refused, 3) << "one refused statement per line: " << unattended.err;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    InOwnProcess([&] {
      Person p;
      p.print = false;
      p.stop_answer = c.answer;
      std::string out;
      const std::string base = dir_.File(c.answer) + "/OC";
      const int status = Print(p, {"--dest", "MetaFile", "--file", base}, out);
      EXPECT_NE(status, 0) << "statements were refused: " << out;
      EXPECT_TRUE(p.stop_buttons.contains("Continuar con todas"))
          << p.stop_buttons.join(", ").toStdString();
      EXPECT_TRUE(p.stop_buttons.contains("Terminar")) << p.stop_buttons.join(", ").toStdString();
      const std::string unasked =
          "Instrucciones SQL rechazadas sin preguntar (Continuar con todas): ";
      if (std::string_view(c.answer) == "continuar") {
        EXPECT_EQ(p.stop_prompts, refused) << "asked at every one";
        EXPECT_EQ(out.find(unasked), std::string::npos) << out;
      } else if (std::string_view(c.answer) == "continuar-todas") {
        EXPECT_EQ(p.stop_prompts, 1);
        EXPECT_NE(out.find(unasked + std::to_string(refused - 1) + " (las 3 primeras: "),
                  std::string::npos)
            << out;
        EXPECT_NE(out.find("FROM UNC"), std::string::npos) << "the texts are named: " << out;
        EXPECT_NE(out.find("Respuesta: 1 "), std::string::npos) << out;
        EXPECT_TRUE(fs::exists(base + ".wsy")) << "the run went on to its end";
      } else {
        EXPECT_EQ(p.stop_prompts, 1);
        EXPECT_EQ(status, 1);
        EXPECT_FALSE(fs::exists(base + ".wsy"));
      }
    });
  }
}

// A preview closed without printing leaves the orders reported to the host
// (GLO.QTX) but not printed, and the summary says so.
TEST_P(SteeredRunTest, ClosedPreviewReportsTheOrdersAsNotPrinted) {
  struct Case {
    const char* name;
    bool json;
    std::vector<std::string> says;
  };
  const Case kCases[] = {
      {"words",
       false,
       {"Órdenes impresas: 0\n",
        "Reportadas sin imprimir: sí: se reportaron al anfitrión (GLO.QTX) como impresas, pero no "
        "se imprimió ninguna\n",
        "Impresión: no se imprimió nada: en la vista previa no se pidió imprimir\n"}},
      {"JSON",
       true,
       {"\"orders_printed\":0,", "\"reported_not_printed\":true", "\"printed\":false"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    InOwnProcess([&] {
      Person p;
      p.print = false;
      std::vector<std::string> options = {"--dest", "Disco", "--file", dir_.File("OC.pdf")};
      if (c.json) options.emplace_back("--json");
      std::string out;
      EXPECT_EQ(Print(p, options, out), 0) << out;
      EXPECT_GT(p.preview_pages, 0);
      for (const std::string& part : c.says)
        EXPECT_NE(out.find(part), std::string::npos) << part << "\n" << out;
      EXPECT_FALSE(fs::exists(dir_.File("OC.pdf")));
    });
  }
}

EOC_ON_EACH_DATABASE(SteeredRunTest);

}  // namespace
}  // namespace eoc::app
