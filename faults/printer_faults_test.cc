// The host program when the printer fails: a CUPS queue that refuses jobs.
// The run completes, but the refusal is told with the printer's name, the
// exit status is 1 (a print that did not go out is not a success), and the
// queue holds no job. Needs the private scheduler of the test scripts
// (EOC_TEST_CUPS_QUEUE, CUPS_SERVER).
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "faults/fault_support.h"
#include "gtest/gtest.h"

namespace eoc::faults {
namespace {

test::ChildResult RunShell(std::vector<std::string> argv) {
  test::ChildOptions o;
  o.argv = std::move(argv);
  return test::RunChild(o);
}

// Jobs the queue ever took, finished or not.
long JobsOf(const std::string& queue) {
  const test::ChildResult r = RunShell({"/bin/sh", "-c", "lpstat -W all -o " + queue});
  std::istringstream lines(r.out);
  long n = 0;
  for (std::string line; std::getline(lines, line);) n += line.rfind(queue + "-", 0) == 0;
  return n;
}

// A PDF queue of the test's own on the test scheduler, removed at the end.
class TestQueue {
 public:
  explicit TestQueue(const std::string& name) : name_(name) {
    const test::ChildResult r = RunShell(
        {"/bin/sh", "-c",
         "lpadmin -p " + name_ + " -E -v cups-pdf:/ -m lsb/usr/cups-pdf/CUPS-PDF_opt.ppd 2>&1"});
    if (!r.exited || r.exit_code != 0) error_ = "lpadmin: " + r.out;
  }
  ~TestQueue() { RunShell({"/bin/sh", "-c", "lpadmin -x " + name_}); }
  const std::string& name() const { return name_; }
  const std::string& error() const { return error_; }

 private:
  std::string name_, error_;
};

struct QueueCase {
  const char* name;
  const char* make_refuse;  // command run on the queue; nullptr: it takes jobs
  int exit_code;
  long jobs;
};

TEST(PrinterFaults, QueueThatRefusesJobs) {
  if (!std::getenv("EOC_TEST_CUPS_QUEUE")) GTEST_SKIP() << "no test CUPS scheduler";
  DemoDatabase demo("sqlite", 6);
  ASSERT_EQ(demo.error(), "");
  const QueueCase kCases[] = {
      {"a queue that takes jobs", nullptr, 0, 1},
      {"a queue that rejects jobs", "cupsreject", 1, 0},
  };
  int n = 0;
  for (const QueueCase& c : kCases) {
    SCOPED_TRACE(c.name);
    TestQueue queue("EOC_FAULT_" + std::to_string(getpid()) + "_" + std::to_string(++n));
    ASSERT_EQ(queue.error(), "");
    if (c.make_refuse) {
      const test::ChildResult r =
          RunShell({"/bin/sh", "-c", std::string(c.make_refuse) + " " + queue.name()});
      ASSERT_EQ(r.exit_code, 0) << r.err;
    }
    const test::ChildResult r =
        RunEoc({"print", "--db", demo.url(), "--company", "01", "--warehouse", "01", "--dest",
                "printer", "--printer", queue.name(), "--preview", "print", "--on-error", "end",
                "--ui", "unattended"});
    EXPECT_TRUE(r.exited) << r.Describe() << "\n" << r.err;
    EXPECT_FALSE(Contains(r.err, "Sanitizer")) << r.err;
    EXPECT_TRUE(Contains(r.out, "Respuesta: 1 ")) << r.out;
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    // A refusal names the printer; a print that went out tells nothing.
    EXPECT_EQ(Contains(r.err, "impresora " + queue.name()), c.exit_code != 0) << r.err;
    EXPECT_EQ(JobsOf(queue.name()), c.jobs);
  }
}

}  // namespace
}  // namespace eoc::faults
