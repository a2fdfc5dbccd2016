// Runs of EOC01 on several threads at once, each thread with its own tables
// and GLO/ZAF shared as the host has them: every run completes and prints
// exactly the pages of a run alone (page texts read back from the page
// images; the time of day masked). Run under ThreadSanitizer by
// scripts/tsan.
#include <thread>
#include <vector>

#include "bench/harness.h"
#include "gtest/gtest.h"
#include "platform/host.h"
#include "platform/testing/testing.h"
#include "tools/demo/generator.h"

namespace eoc::faults {
namespace {

constexpr int kThreads = 4;

class ConcurrentRuns : public test::OnEachDatabase {};

TEST_P(ConcurrentRuns, EveryRunPrintsThePagesOfARunAlone) {
  demo::DemoOptions options;
  options.orders = 40;
  options.seed = 5;
  ASSERT_TRUE(demo::FillDemoDatabase(db().connection(), options).ok());
  test::TempDir out;
  bench::RunSetup setup;
  setup.destination = "Archivo";
  setup.file_base = out.File("OC");
  bench::PrepareRuns(setup);

  const bench::RunResult alone = bench::RunOnce(/*keep_page_texts=*/true);
  platform::CloseThreadDatabase();
  ASSERT_EQ(alone.response, 1);
  ASSERT_GT(alone.pages, 1);

  std::vector<bench::RunResult> results(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&results, i] {
      results[static_cast<std::size_t>(i)] = bench::RunOnce(/*keep_page_texts=*/true);
      platform::CloseThreadDatabase();
    });
  }
  for (std::thread& t : threads) t.join();
  for (int i = 0; i < kThreads; ++i) {
    SCOPED_TRACE("thread " + std::to_string(i));
    const bench::RunResult& r = results[static_cast<std::size_t>(i)];
    EXPECT_EQ(r.pages, alone.pages);
    ASSERT_EQ(r.page_texts.size(), alone.page_texts.size());
    for (std::size_t p = 0; p < r.page_texts.size(); ++p) {
      EXPECT_EQ(r.page_texts[p], alone.page_texts[p]) << "page " << p + 1;
    }
  }
}

EOC_ON_EACH_DATABASE(ConcurrentRuns);

}  // namespace
}  // namespace eoc::faults
