// The host program when the printer fails: a CUPS queue that refuses jobs,
// one that is stopped, one whose filter fails, a job still queued when the
// wait ends. A print that did not go out is told with the printer's name and
// CUPS's reason and exits 1; a job still queued is told and exits 0; the
// summary's job id is the one CUPS gave. Needs the private scheduler of the
// test scripts (EOC_TEST_CUPS_QUEUE, CUPS_SERVER).
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "faults/fault_support.h"
#include "gtest/gtest.h"
#include "platform/testing/cups_queue.h"
#include "platform/testing/testing.h"

namespace eoc::faults {
namespace {

test::ChildResult RunShell(const std::string& command) {
  test::ChildOptions o;
  o.argv = {"/bin/sh", "-c", command};
  return test::RunChild(o);
}

struct QueueCase {
  const char* name;
  std::string lpadmin;             // the test's own queue
  const char* then;                // run on the queue before the run; nullptr: nothing
  std::vector<std::string> extra;  // further options of the run
  int exit_code;
  long jobs;                          // jobs the queue took
  std::vector<std::string> err_says;  // on standard error ("{}" stands for the queue)
  std::vector<std::string> out_says;  // in the summary ("{}" the job id)
};

std::string Filled(std::string text, const std::string& value) {
  if (const auto at = text.find("{}"); at != std::string::npos) text.replace(at, 2, value);
  return text;
}

TEST(PrinterFaults, JobsThatFailInCupsEndTheRunWithCupsReason) {
  const char* failing_ppd = std::getenv("EOC_TEST_CUPS_FAILING_PPD");
  if (!std::getenv("EOC_TEST_CUPS_QUEUE") || !failing_ppd) GTEST_SKIP() << "no test CUPS scheduler";
  DemoDatabase demo("sqlite", 6);
  ASSERT_EQ(demo.error(), "");
  const std::string pdf = test::kPdfQueue;
  const QueueCase kCases[] = {
      {"a queue that takes jobs",
       pdf,
       nullptr,
       {},
       0,
       1,
       {},
       {"Trabajo de CUPS: {}\n", "Estado del trabajo: terminado\n"}},
      {"a queue that rejects jobs",
       pdf,
       "cupsreject",
       {},
       1,
       0,
       {"No se pudo imprimir: impresora {}: no acepta trabajos"},
       {}},
      {"a stopped queue",
       pdf,
       "cupsdisable -r 'Atasco de papel'",
       {},
       1,
       1,
       {"No se pudo imprimir: impresora {}: la cola est\u00e1 detenida", "Atasco de papel"},
       {}},
      {"a filter that fails",
       "-v file:///dev/null -P " + std::string(failing_ppd),
       nullptr,
       {},
       1,
       1,
       {"No se pudo imprimir: impresora {}:", "Filter failed"},
       {}},
      {"a held job outlasts the wait",
       pdf + " -o job-hold-until-default=indefinite",
       nullptr,
       {"--job-wait", "1"},
       0,
       1,
       {"de la impresora {} sigue en la cola tras 1 segundos de espera"},
       {"Trabajo de CUPS: {}\n", "Estado del trabajo: sigue en la cola (pending-held"}},
      {"a job not followed",
       pdf + " -o job-hold-until-default=indefinite",
       nullptr,
       {"--job-wait", "0"},
       0,
       1,
       {"de la impresora {} qued\u00f3 en la cola"},
       {"Estado del trabajo: sigue en la cola (no se esper\u00f3 a que terminara)\n"}},
  };
  for (const QueueCase& c : kCases) {
    SCOPED_TRACE(c.name);
    test::CupsQueue queue("FAULT", c.lpadmin);
    ASSERT_EQ(queue.error(), "");
    if (c.then) {
      const test::ChildResult r = RunShell(std::string(c.then) + " " + queue.name());
      ASSERT_EQ(r.exit_code, 0) << r.err;
    }
    std::vector<std::string> args = {
        "print", "--db",       demo.url(), "--company", "01",         "--warehouse",
        "01",    "--dest",     "printer",  "--printer", queue.name(), "--preview",
        "print", "--on-error", "end",      "--ui",      "unattended"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const test::ChildResult r = RunEoc(args);
    EXPECT_TRUE(r.exited) << r.Describe() << "\n" << r.err;
    EXPECT_FALSE(Contains(r.err, "Sanitizer")) << r.err;
    EXPECT_TRUE(Contains(r.out, "Respuesta: 1 ")) << r.out;
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    const std::vector<int> jobs = test::CupsJobsOf(queue.name());
    EXPECT_EQ(static_cast<long>(jobs.size()), c.jobs);
    for (const std::string& says : c.err_says)
      EXPECT_TRUE(Contains(r.err, Filled(says, queue.name()))) << Filled(says, queue.name()) << "\n"
                                                               << r.err;
    const std::string id = jobs.empty() ? "?" : std::to_string(jobs[0]);
    for (const std::string& says : c.out_says)
      EXPECT_TRUE(Contains(r.out, Filled(says, id))) << Filled(says, id) << "\n" << r.out;
    if (Contains(r.out, "Estado del trabajo: terminado")) {
      // cups-pdf names its file after the job: all the run's pages are there.
      const char* out = std::getenv("EOC_TEST_CUPS_OUT");
      const std::string info = test::CommandOutput(
          "pdfinfo \"$(ls " + std::string(out ? out : ".") + "/*job_" + id + ".pdf)\" 2>&1");
      const std::string label = "\nP\u00e1ginas: ";
      const auto at = r.out.find(label);
      ASSERT_NE(at, std::string::npos) << r.out;
      const auto from = at + label.size();
      const std::string count = r.out.substr(from, r.out.find('\n', from) - from);
      EXPECT_TRUE(Contains(info, "Pages:           " + count + "\n"))
          << count << " pages: " << info;
    }
    // A failed print says nothing of a job in the summary.
    if (c.exit_code != 0) {
      EXPECT_FALSE(Contains(r.out, "Trabajo de CUPS")) << r.out;
    }
  }
}

// A run ended while it follows its job ends at once, by the signal: the
// job, whole in CUPS's hands, is left to print.
TEST(PrinterFaults, SignalWhileTheJobIsFollowedEndsTheWaitNotTheJob) {
  if (!std::getenv("EOC_TEST_CUPS_QUEUE")) GTEST_SKIP() << "no test CUPS scheduler";
  DemoDatabase demo("sqlite", 6);
  ASSERT_EQ(demo.error(), "");
  test::CupsQueue queue("FOLLOWED",
                        std::string(test::kPdfQueue) + " -o job-hold-until-default=indefinite");
  ASSERT_EQ(queue.error(), "");
  test::ChildOptions o;
  int pid = 0;
  o.started = [&](int p) { pid = p; };
  // Held for ever, the job would keep the run waiting its whole wait: the
  // test gives up on it after a minute.
  const auto began = std::chrono::steady_clock::now();
  o.while_running = [&] {
    if (std::chrono::steady_clock::now() - began > std::chrono::seconds(60)) {
      kill(pid, SIGKILL);
      return false;
    }
    if (test::CupsJobsOf(queue.name()).empty()) return true;
    // Sent whole: the job holds its document.
    if (test::CupsJobAttributes(test::CupsJobsOf(queue.name())[0])["number-of-documents"] != "1")
      return true;
    kill(pid, SIGTERM);
    return false;
  };
  const test::ChildResult r = RunEoc(
      {"print", "--db", demo.url(), "--company", "01", "--warehouse", "01", "--dest", "printer",
       "--printer", queue.name(), "--preview", "print", "--ui", "unattended", "--job-wait", "3600"},
      o);
  EXPECT_EQ(r.signal, SIGTERM) << r.Describe() << "\n" << r.err;
  EXPECT_FALSE(Contains(r.err, "Sanitizer")) << r.err;
  const std::vector<int> jobs = test::CupsJobsOf(queue.name());
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(test::CupsJobAttributes(jobs[0])["job-state"], "pending-held")
      << "the job stays queued, not cancelled";
}

}  // namespace
}  // namespace eoc::faults
