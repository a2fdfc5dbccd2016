// Each run's result through eoc/embed.h: the numbers of that run alone, on
// the demo's orders, across runs one after the other in one process and on
// two threads at once, and the status of a run without a module.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "eoc/embed.h"
#include "eoc/host_api/device_answer.h"
#include "platform/testing/status_testing.h"
#include "platform/testing/testing.h"

namespace {

std::string BuildDir() {
  const char* b = std::getenv("EOC_BUILD_DIR");
  return b ? b : ".";
}

// The calling thread's page images go to this base, in this many copies;
// each run's thread sets its own.
thread_local std::string t_file_base;
thread_local int t_copies = 1;

// The unattended answers, with the page images of each thread's run in
// files of its own.
class FilesOfTheThread : public eoc::ForwardingUi {
 public:
  explicit FilesOfTheThread(const eoc::UnattendedAnswers& answers)
      : ForwardingUi(eoc::MakeUnattendedUi(answers)), device_(answers.device) {}
  bool ChooseDevice(eoc::host::ZafGlobals& zaf) override {
    eoc::DeviceAnswer device = device_;
    device.file_base = t_file_base;
    device.copies = t_copies;
    eoc::platform::FillZaf(device, zaf);
    return true;
  }

 private:
  const eoc::DeviceAnswer device_;
};

// The demo's orders, made by the host program as a user would make them,
// printed for company 01, warehouse 01 into page images.
class EmbeddedRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    bool made = false;
    const std::string out = eoc::test::CommandOutput(
        BuildDir() + "/bin/eoc demo-db --db sqlite:" + demo_ + " --orders 12 2>&1", &made);
    ASSERT_TRUE(made) << "expected eoc demo-db to make " << demo_ << ": " << out;
    EOC_ASSERT_OK(eoc::LoadModule());
    eoc::UnattendedAnswers answers;
    answers.device.destination = "MetaFile";
    answers.go_on_at_stop = true;  // a refused statement is counted, and the run goes on
    eoc::InstallUi(std::make_unique<FilesOfTheThread>(answers));
    eoc::host::GlobalsLock lock;
    eoc::host::GLO.CIAUSR = "01";
    eoc::host::GLO.BODEGA = "01";
    eoc::host::GLO.PRCIMP = 0;
    eoc::host::GLO.SALTORPMTO = 1;  // every order on a page of its own
    eoc::host::GLO.QCL.Free();
    eoc::host::GLO.QTX.Free();
  }
  void TearDown() override { eoc::InstallUi(nullptr); }

  // One run on the calling thread into page images `name`NNN.wmf.
  eoc::RunResult Run(const std::string& name, int copies = 1) {
    t_file_base = dir_.File(name);
    t_copies = copies;
    return eoc::Run();
  }

  static void SetCompany(const char* company) {
    eoc::host::GlobalsLock lock;
    eoc::host::GLO.CIAUSR = company;
  }

  eoc::test::TempDir dir_;
  const std::string demo_ = dir_.File("demo.sqlite");
};

TEST_F(EmbeddedRuns, EachRunReportsWhatItAloneDid) {
  // A copy of the demo without the orders' cost lines: their statements
  // are refused.
  const std::string broken = dir_.File("broken.sqlite");
  ASSERT_TRUE(std::filesystem::copy_file(demo_, broken));
  bool dropped = false;
  const std::string out =
      eoc::test::CommandOutput("sqlite3 " + broken + " 'DROP TABLE OCPC' 2>&1", &dropped);
  ASSERT_TRUE(dropped) << out;

  EOC_ASSERT_OK(eoc::UseDatabase("sqlite:" + broken));
  const eoc::RunResult failing = Run("roto");
  EOC_ASSERT_OK(failing.status);
  EXPECT_GT(failing.shortfall.statements_refused, 0) << "expected the cost lines refused";
  EXPECT_FALSE(failing.FellShort().ok()) << "expected the refusals to make the run fall short";

  EOC_ASSERT_OK(eoc::UseDatabase("sqlite:" + demo_));
  const eoc::RunResult first = Run("uno");
  const eoc::RunResult second = Run("dos");
  for (const eoc::RunResult* r : {&first, &second}) {
    SCOPED_TRACE(r == &first ? "the clean run after the failing one" : "the run after it");
    EOC_ASSERT_OK(r->status);
    EXPECT_EQ(r->response, 1);
    EXPECT_EQ(r->shortfall.statements_refused, 0) << "expected none of the earlier run's refusals";
    EXPECT_EQ(r->shortfall.reads_failed, 0);
    EXPECT_EQ(r->shortfall.rows_unusable, 0);
    EXPECT_EQ(r->shortfall.outputs_failed, 0);
    EOC_EXPECT_OK(r->FellShort());
    EXPECT_GT(r->pages, 0) << "expected page images";
    EXPECT_FALSE(r->orders_printed.empty());
    EXPECT_FALSE(r->orders_reported.empty()) << "expected the orders of state 1 reported";
    EXPECT_LE(r->orders_reported.size(), r->orders_printed.size());
    EXPECT_EQ(r->copies, 1);
    EXPECT_TRUE(r->files_replaced.empty());
  }
  EXPECT_EQ(second.pages, first.pages) << "expected the same pages for the same orders";
  EXPECT_EQ(second.orders_printed, first.orders_printed);
  EXPECT_EQ(second.orders_reported, first.orders_reported);
  // Each run lists its own files: its page images and their index.
  ASSERT_EQ(first.files_written.size(), static_cast<std::size_t>(first.pages) + 1);
  EXPECT_EQ(first.files_written.front(), dir_.File("uno001.wmf"));
  EXPECT_EQ(first.files_written.back(), dir_.File("uno.wsy"));
  EXPECT_EQ(second.files_written.back(), dir_.File("dos.wsy"));
}

// A run that prints nothing after one that printed, on the same thread:
// nothing of the earlier run shows in its result.
TEST_F(EmbeddedRuns, ARunThatPrintsNothingReportsNothingOfTheRunBefore) {
  EOC_ASSERT_OK(eoc::UseDatabase("sqlite:" + demo_));
  const eoc::RunResult printed = Run("tres", 3);
  EOC_ASSERT_OK(printed.status);
  ASSERT_GT(printed.pages, 0);
  EXPECT_EQ(printed.copies, 3);

  SetCompany("99");  // no orders: the run ends once they are counted
  const eoc::RunResult empty = Run("nada", 2);
  SetCompany("01");
  EOC_ASSERT_OK(empty.status);
  EXPECT_EQ(empty.orders_selected, 0);
  EXPECT_EQ(empty.pages, 0) << "expected none of the earlier run's pages";
  EXPECT_EQ(empty.copies, 2) << "expected the copies of its own device choice";
  EXPECT_TRUE(empty.orders_printed.empty());
  EXPECT_TRUE(empty.orders_reported.empty());
  EXPECT_TRUE(empty.files_written.empty())
      << "expected none of the earlier run's files, got " << empty.files_written.front();
}

TEST_F(EmbeddedRuns, TwoThreadsRunningAtOnceEachGetTheirOwn) {
  EOC_ASSERT_OK(eoc::UseDatabase("sqlite:" + demo_));
  const eoc::RunResult alone = Run("solo");
  EOC_ASSERT_OK(alone.status);
  ASSERT_GT(alone.pages, 0);

  eoc::RunResult a, b;
  std::thread ta([&] { a = Run("a"); });
  std::thread tb([&] { b = Run("b"); });
  ta.join();
  tb.join();
  const struct {
    const char* name;
    const eoc::RunResult& result;
  } kRuns[] = {{"a", a}, {"b", b}};
  for (const auto& run : kRuns) {
    SCOPED_TRACE(run.name);
    EOC_ASSERT_OK(run.result.status);
    EXPECT_EQ(run.result.response, 1);
    EXPECT_EQ(run.result.pages, alone.pages) << "expected the pages of one run, not of both";
    EXPECT_EQ(run.result.orders_printed, alone.orders_printed);
    EXPECT_EQ(run.result.files_written.size(), alone.files_written.size());
    for (std::string_view f : run.result.files_written) {
      EXPECT_EQ(f.rfind(dir_.File(run.name), 0), 0u) << "expected only its own files: " << f;
    }
  }
}

TEST(EmbedWithoutModule, RunningSaysThatNoModuleIsLoaded) {
  // A process that never loaded the module: a child of this test.
  bool ok = false;
  const std::string out = eoc::test::CommandOutput(
      "EOC_EMBED_NO_MODULE=1 " + std::filesystem::read_symlink("/proc/self/exe").string() +
          " --gtest_filter=EmbedWithoutModule.ChildRuns 2>&1",
      &ok);
  EXPECT_TRUE(ok) << out;
  EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
}

TEST(EmbedWithoutModule, ChildRuns) {
  if (!std::getenv("EOC_EMBED_NO_MODULE")) GTEST_SKIP() << "run by RunningSaysThatNoModuleIsLoaded";
  const eoc::RunResult r = eoc::Run();
  EXPECT_EQ(r.status.code(), eoc::StatusCode::kRefused);
  EXPECT_NE(r.status.message().find("no hay un módulo cargado"), std::string::npos)
      << "expected the missing module named: " << r.status.message();
  EXPECT_EQ(r.response, 0);
  EXPECT_EQ(r.pages, 0);
  // The form without a result runs nothing either: the globals stay as set.
  {
    eoc::host::GlobalsLock lock;
    eoc::host::GLOBALRESPONSE = 9;
  }
  eoc::RunEOC01();
  eoc::host::GlobalsLock lock;
  EXPECT_EQ(eoc::host::GLOBALRESPONSE, 9) << "expected no run without a module";
}

}  // namespace
