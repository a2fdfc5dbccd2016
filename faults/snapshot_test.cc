// A run reads the database as it was when the run began: another
// connection that changes and deletes the orders' lines while the run
// prints changes nothing the run prints. The run is held at its first use
// of the data by a notice it gives then (a text it must replace), during
// which the test writes on a connection of its own.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "eoc/host_api/backend.h"
#include "eoc/host_api/host.h"
#include "gtest/gtest.h"
#include "platform/testing/status_testing.h"
#include "platform/testing/testing.h"
#include "testing/module_run.h"
#include "tools/demo/generator.h"

namespace eoc::faults {
namespace {

// Unattended answers; the preview keeps the page texts, and the first
// notice of replaced characters calls `at_notice` on the run's thread.
class HoldingUi final : public platform::ForwardingUi {
 public:
  HoldingUi(const std::string& file_base, std::function<void()> at_notice)
      : ForwardingUi(platform::MakeUnattendedUi(Answers(file_base))),
        at_notice_(std::move(at_notice)) {}
  void Notice(std::string_view text) override {
    if (at_notice_ && text.find("reemplazaron") != std::string_view::npos) {
      at_notice_();
      at_notice_ = nullptr;
    }
    ForwardingUi::Notice(text);
  }
  bool Preview(const platform::PageNames& pages) override {
    for (const std::string& f : pages.All()) texts.push_back(test::PageText(f));
    return false;
  }
  std::vector<std::string> texts;

 private:
  static platform::UnattendedAnswers Answers(const std::string& file_base) {
    platform::UnattendedAnswers answers;
    answers.device.destination = "MetaFile";
    answers.device.file_base = file_base;
    return answers;
  }
  std::function<void()> at_notice_;
};

class SnapshotRun : public test::OnEachDatabase {
 protected:
  void SetUp() override {
    test::OnEachDatabase::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    demo::DemoOptions options;
    options.orders = 12;
    options.seed = 5;
    EOC_ASSERT_OK(demo::FillDemoDatabase(db().connection(), options));
    // A character the pages cannot show, in every order: the run tells it
    // when it first reads the orders.
    db().Exec("UPDATE OCP SET OBSERVACIONES = 'Nota \xE2\x84\xA6'");
  }

  // The page texts of one run; `at_notice` runs while it is held.
  std::vector<std::string> Run(const std::string& name, std::function<void()> at_notice) {
    test::RunSetup setup;
    setup.file_base = out_.File(name + "-OC");
    test::PrepareRuns(setup);
    auto owned = std::make_unique<HoldingUi>(setup.file_base, std::move(at_notice));
    HoldingUi& ui = *owned;
    platform::InstallUi(std::move(owned));
    const test::RunResult r = test::RunOnce();
    platform::CloseThreadDatabase();
    EXPECT_EQ(r.response, 1) << name;
    std::vector<std::string> texts = std::move(ui.texts);
    return texts;
  }

  test::TempDir out_;
};

TEST_P(SnapshotRun, LinesChangedAndDeletedWhileARunPrintsPrintAsTheyWereWhenItBegan) {
  const std::vector<std::string> before = Run("before", nullptr);
  ASSERT_GT(before.size(), 1u);
  bool changed = false;
  const std::vector<std::string> held = Run("held", [&] {
    db().Exec("UPDATE OCPI SET DESCRIPCION = 'CAMBIADA', Q_OC = Q_OC + 1000");
    db().Exec("DELETE FROM OCPI WHERE ITEM_OC <> '001'");
    changed = true;
  });
  ASSERT_TRUE(changed) << "the run gave no notice of replaced characters to hold it at";
  ASSERT_EQ(held.size(), before.size()) << "pages of the run held while the lines changed";
  for (std::size_t p = 0; p < before.size(); ++p) EXPECT_EQ(held[p], before[p]) << "page " << p + 1;
  // The change is there for the next run: the run above did not read it.
  const std::vector<std::string> after = Run("after", nullptr);
  EXPECT_NE(after, before) << "a run after the change prints the changed lines";
}

EOC_ON_EACH_DATABASE(SnapshotRun);

}  // namespace
}  // namespace eoc::faults
