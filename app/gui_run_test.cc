// A whole `eoc print --ui qt` in this process, on the test scripts' X server
// (Xvfb) with real windows: the device dialog, the progress window and the
// preview are driven from a timer on the program's own event loop, the way a
// person answers them, and the printed pages reach the CUPS test queue.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>
#include <cstdlib>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/commands.h"
#include "app/eoc_child.h"
#include "app/progress_line.h"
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
  }
  QWidget* modal = QApplication::activeModalWidget();
  if (!modal || !modal->isVisible()) return;
  if (modal->objectName() == "dispositivo") {
    QWidget* dialog = modal;
    p.saw_device_dialog = true;
    auto* printer = dialog->findChild<QComboBox*>("impresora");
    for (int i = 0; i < printer->count(); ++i) p.printers << printer->itemText(i);
    if (p.cancel) return QTest::keyClick(dialog, Qt::Key_Escape);
    if (!p.printer.isEmpty()) {
      dialog->findChild<QComboBox*>("destino")->setCurrentText("Impresora");
      printer->setCurrentText(p.printer);
    }
    return QTest::keyClick(dialog, Qt::Key_Return);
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
void StartLooking() {
  if (!person) return;
  auto* timer = new QTimer(QCoreApplication::instance());
  timer->setInterval(0);  // every pass of the event loop, so also every page's
  QObject::connect(timer, &QTimer::timeout, [] {
    if (person) Look(*person);
  });
  timer->start();
}

std::string PdfInfo(const fs::path& pdf) {
  return test::CommandOutput("pdfinfo '" + pdf.string() + "' 2>/dev/null");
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
std::string NewPdfInfo(const fs::path& dir, const Listing& before) {
  for (int i = 0; i < 600; ++i) {
    for (const auto& [path, time] : Pdfs(dir)) {
      auto old = before.find(path);
      if (old != before.end() && old->second == time) continue;
      std::string info = PdfInfo(path);
      if (info.find("Pages:") != std::string::npos) return info;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return {};
}

class GuiRunTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { qAddPreRoutine(StartLooking); }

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
    const std::vector<std::string> args = {"--db",        url_,
                                           "--company",   "01",
                                           "--warehouse", "01",
                                           "--dest",      "MetaFile",
                                           "--file",      dir_.File("OC"),
                                           "--module",    BuildDir() + "/lib/eoc/libeoc01.so",
                                           "--ui",        "qt"};
    person = &p;
    ::testing::internal::CaptureStdout();
    const int status = PrintCommand(args);
    out = ::testing::internal::GetCapturedStdout();
    person = nullptr;
    return status;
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

}  // namespace
}  // namespace eoc::app
