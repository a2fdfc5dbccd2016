// Runs of EOC01 on several threads at once, each thread with its own tables
// and GLO/ZAF shared as the host has them: every run completes and prints
// exactly the pages of a run alone (page texts read back from the page
// images; the time of day masked). Run under ThreadSanitizer by
// scripts/tsan.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "eoc/globals.h"
#include "eoc/host_api/backend.h"
#include "eoc/host_api/host.h"
#include "eoc/host_api/print.h"
#include "gtest/gtest.h"
#include "platform/testing/status_testing.h"
#include "platform/testing/testing.h"
#include "testing/module_run.h"
#include "tools/demo/generator.h"

extern "C" void EOC01();

namespace eoc::faults {
namespace {

constexpr int kThreads = 4;

// Each case runs on the same 40 demo orders.
class ConcurrentRuns : public test::OnEachDatabase {
 protected:
  void SetUp() override {
    test::OnEachDatabase::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    demo::DemoOptions options;
    options.orders = 40;
    options.seed = 5;
    EOC_ASSERT_OK(demo::FillDemoDatabase(db().connection(), options));
  }
};

TEST_P(ConcurrentRuns, EveryRunPrintsThePagesOfARunAlone) {
  test::TempDir out;
  test::RunSetup setup;
  setup.destination = "Archivo";
  setup.file_base = out.File("OC");
  test::PrepareRuns(setup);

  const test::RunResult alone = test::RunOnce(/*keep_page_texts=*/true);
  platform::CloseThreadDatabase();
  ASSERT_EQ(alone.response, 1);
  ASSERT_GT(alone.pages, 1);

  std::vector<test::RunResult> results(kThreads);
  std::vector<std::thread> threads;
  threads.reserve(kThreads);
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&results, i] {
      results[static_cast<std::size_t>(i)] = test::RunOnce(/*keep_page_texts=*/true);
      platform::CloseThreadDatabase();
    });
  }
  for (std::thread& t : threads) t.join();
  for (int i = 0; i < kThreads; ++i) {
    SCOPED_TRACE("thread " + std::to_string(i));
    const test::RunResult& r = results[static_cast<std::size_t>(i)];
    EXPECT_EQ(r.pages, alone.pages);
    ASSERT_EQ(r.page_texts.size(), alone.page_texts.size());
    for (std::size_t p = 0; p < r.page_texts.size(); ++p) {
      EXPECT_EQ(r.page_texts[p], alone.page_texts[p]) << "page " << p + 1;
    }
  }
}

std::string PdfText(const std::string& pdf) {
  return test::CommandOutput("pdftotext -enc Latin1 '" + pdf + "' -");
}

// Unattended answers with destination "Disco" and print after the preview;
// the preview, while the page images still exist, prints them whole into a
// second file, as a run did before its print file was made alongside.
class WholeCopyUi final : public platform::ForwardingUi {
 public:
  WholeCopyUi(const std::string& file, const std::string& whole_copy)
      : ForwardingUi(platform::MakeUnattendedUi(Answers(file))), whole_copy_(whole_copy) {}
  bool Preview(const platform::PageNames& pages) override {
    platform::PrinterSettings whole = platform::ThreadPrinter();
    whole.file_name = whole_copy_;
    pages_ = pages.size();
    printed_ = platform::PrintPages(pages.All(), whole).ok();
    return true;
  }
  bool PrintsAfterPreview() override { return true; }
  int pages_ = 0;
  bool printed_ = false;

 private:
  static platform::UnattendedAnswers Answers(const std::string& file) {
    platform::UnattendedAnswers answers;
    answers.device.destination = "Disco";
    answers.device.file_base = file;
    answers.print_after_preview = true;
    return answers;
  }
  const std::string whole_copy_;
};

// A run whose pages go into a print file without asking makes the file on a
// thread of its own while the layout goes on: it has the text of the file
// made from the finished pages.
TEST_P(ConcurrentRuns, PrintFileMadeAlongsideTheLayoutIsTheWholeFile) {
  test::TempDir out;
  test::RunSetup setup;
  test::PrepareRuns(setup);
  auto owned = std::make_unique<WholeCopyUi>(out.File("OC.pdf"), out.File("whole.pdf"));
  const WholeCopyUi& ui = *owned;
  platform::InstallUi(std::move(owned));

  std::thread run([] {
    EOC01();
    platform::CloseThreadDatabase();
  });
  run.join();
  {
    host::GlobalsLock lock;
    EXPECT_EQ(host::GLOBALRESPONSE, 1);
  }
  ASSERT_TRUE(ui.printed_);
  ASSERT_GT(ui.pages_, 1);
  const std::string streamed = PdfText(out.File("OC.pdf"));
  EXPECT_EQ(static_cast<int>(std::count(streamed.begin(), streamed.end(), '\f')), ui.pages_);
  EXPECT_EQ(streamed, PdfText(out.File("whole.pdf")));
  platform::InstallUi(nullptr);
}

// Unattended answers into the page images under `file_base`; a thread that
// is told to cancels its device dialog instead.
class CancelOnAskingThreadUi final : public platform::ForwardingUi {
 public:
  explicit CancelOnAskingThreadUi(const std::string& file_base)
      : ForwardingUi(platform::MakeUnattendedUi(Answers(file_base))) {}
  bool ChooseDevice(host::ZafGlobals& zaf) override {
    if (t_cancels) return false;
    return ForwardingUi::ChooseDevice(zaf);
  }
  static thread_local bool t_cancels;

 private:
  static platform::UnattendedAnswers Answers(const std::string& file_base) {
    platform::UnattendedAnswers answers;
    answers.device.destination = "MetaFile";
    answers.device.file_base = file_base;
    return answers;
  }
};
thread_local bool CancelOnAskingThreadUi::t_cancels = false;

// Two threads at once, one printing and then cancelling at its device
// dialog, the other printing: each thread reads its own last run's
// response, reported orders and device answer, whichever run set the
// globals last.
TEST_P(ConcurrentRuns, EachThreadReadsItsOwnRunsResponseAndOrders) {
  test::TempDir out;
  test::RunSetup setup;
  test::PrepareRuns(setup);
  platform::InstallUi(std::make_unique<CancelOnAskingThreadUi>(out.File("OC")));

  struct Seen {
    int response = 0;
    eoc::TextList reported;
    std::string proceso;
  };
  Seen seen[2];
  std::vector<std::thread> threads;
  threads.reserve(2);
  for (int i = 0; i < 2; ++i) {
    threads.emplace_back([&seen, i] {
      EOC01();
      if (i == 0) {
        CancelOnAskingThreadUi::t_cancels = true;
        EOC01();
      }
      seen[i] = {host::ThisThreadResponse(), host::ThisThreadReportedOrders(),
                 std::string(host::ThisThreadDeviceAnswer().PROCESO.trimmed())};
      platform::CloseThreadDatabase();
    });
  }
  for (std::thread& t : threads) t.join();
  platform::InstallUi(nullptr);

  EXPECT_EQ(seen[0].response, 2);
  EXPECT_TRUE(seen[0].reported.empty());
  EXPECT_EQ(seen[0].proceso, "");
  EXPECT_EQ(seen[1].response, 1);
  EXPECT_FALSE(seen[1].reported.empty());
  EXPECT_EQ(seen[1].proceso, "EOC00");
  // The globals hold what the run that ended last left.
  host::GlobalsLock lock;
  EXPECT_TRUE(host::GLOBALRESPONSE == 1 || host::GLOBALRESPONSE == 2);
}

EOC_ON_EACH_DATABASE(ConcurrentRuns);

}  // namespace
}  // namespace eoc::faults
