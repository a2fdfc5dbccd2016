// The life of a run: bound values in the layout's order, a cancelled device
// choice, a completed run, the thread's line file across runs, and runs on
// several threads at once.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "eoc/globals.h"
#include "eoc01/layout/report_layout.h"
#include "eoc01/output/output.h"
#include "eoc01/output/thread_line_file.h"
#include "eoc01/run/procedure.h"
#include "eoc01/testing/run_fixture.h"

// Declared at global scope with C linkage, so the tests below have to call it as ::EOC01() from
// inside the namespace.
extern "C" void EOC01();

namespace eoc01 {
namespace {

namespace host = eoc::host;

// Names are checked at every index, but address, type and size only at the sampled ones. Comparing
// addresses shows that a bound value points into this very run object, its globals or its record
// buffers, and not at a copy that would go stale while orders are read.
TEST(RunStorageTest, BoundValuesFollowTheLayoutsOrder) {
  eoc01::RunState run;
  const auto& bound = run.bound_values;
  for (int i = 0; i < kBoundValueCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_STREQ(bound[i].name, kBoundValueNames[i]);
  }
  struct Case {
    int index;
    const void* address;
    host::ValueKind type;
    int size;
  };
  const Case cases[] = {
      {2, &run.globals.FECHA, host::ValueKind::kDate, 4},
      {8, &run.globals.HORA, host::ValueKind::kTime, 4},
      {9, &run.OCP.CNSOCP, host::ValueKind::kText, 41},
      {14, &run.RQU.F_REQUERIDA, host::ValueKind::kDate, 4},
      {37, &run.IPF.TASA, host::ValueKind::kFloat, 8},
      {41, &run.LOC.TOTAL, host::ValueKind::kFloat, 8},
      {49, &run.LOC.DSCIPT, host::ValueKind::kFixed, 45},
      {51, &run.LOC.ANX2, host::ValueKind::kText, 256},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(bound[c.index].name);
    EXPECT_EQ(bound[c.index].address, c.address);
    EXPECT_EQ(bound[c.index].type, c.type);
    EXPECT_EQ(bound[c.index].size, c.size);
  }
  // Working values start empty, zero or blank.
  EXPECT_EQ(run.LOC.LOGO.view(), std::string(255, ' '));
  // A cleared Fixed value reads as blanks over its whole length, 45 here and 255 for LOGO, while a
  // cleared Text such as NRO_RQU reads as empty.
  EXPECT_EQ(run.LOC.DSCIPT.view(), std::string(45, ' '));
  EXPECT_EQ(run.LOC.NRO_RQU.view(), "");
  EXPECT_EQ(run.LOC.TOTAL, 0);
}

class RunLifeTest : public test::OrdersOnEachDatabase {};

// The five relation managers are closed again; the eleven file managers
// were prepared for use; FUN and BDG are not the run's to open.
void ExpectTablesLeftAsTheRunFoundThem() {
  // The tables belong to the calling thread, so this check has to be called on the thread that
  // made the run.
  host::Tables& t = host::ThreadTables();
  for (host::Table* r : {static_cast<host::Table*>(&t.RQU), static_cast<host::Table*>(&t.CTZ),
                         static_cast<host::Table*>(&t.OCP), static_cast<host::Table*>(&t.ART),
                         static_cast<host::Table*>(&t.IPF)}) {
    EXPECT_EQ(r->relate().open_count(), 0) << r->decl().label;
  }
  // EndRun closes the relation managers but undoes nothing for the file managers, so UseFile's
  // effect is expected to outlast the run.
  for (host::Table* f :
       std::initializer_list<host::Table*>{&t.OCPI, &t.OCPC, &t.CTZC, &t.CTZI, &t.RQUI, &t.EPR,
                                           &t.CIU, &t.UNC, &t.ANX, &t.PRO, &t.WDUM}) {
    EXPECT_TRUE(f->access().prepared()) << f->decl().label;
  }
  EXPECT_FALSE(t.FUN.access().prepared());
  EXPECT_FALSE(t.BDG.access().prepared());
}

TEST_P(RunLifeTest, CancelledDeviceChoiceEndsAtOnceWithResponseTwo) {
  eoc::platform::UnattendedAnswers answers = test::QuietAnswers();
  answers.device.cancel = true;
  const test::Outcome out = test::RunOnce(answers);
  // The cancel leaves ZAF.PROCESO empty, so Steps calls EndRun before it has set a response;
  // EndRun turns the 0 still there into 2.
  EXPECT_EQ(out.response, 2);
  {
    host::GlobalsLock lock;
    // The request keeps its value because ClearRequestAndResponse comes after the cancel's way
    // out; a completed run leaves 0 instead.
    EXPECT_EQ(host::GLOBALREQUEST, 7);
  }
  EXPECT_TRUE(out.statements.empty());
  EXPECT_TRUE(out.messages.empty()) << out.messages;
  {
    host::GlobalsLock lock;
    // StampRunStart runs before the device dialog, so date and time are set even for a cancelled
    // run.
    EXPECT_NE(host::GLO.FECHA.get(), 0);
    EXPECT_NE(host::GLO.HORA.get(), 0);
  }
  ExpectTablesLeftAsTheRunFoundThem();
}

// A back end that fails at the preview, after the orders were printed, and
// keeps the notices it is given.
class FailingPreviewUi final : public eoc::platform::ForwardingUi {
 public:
  // Keeps `told` by reference, so the string must outlive the installed back end. `fail` is a
  // plain function pointer, so the lambdas passed for it cannot capture anything.
  FailingPreviewUi(void (*fail)(), std::string& told)
      : ForwardingUi(eoc::platform::MakeUnattendedUi(test::QuietAnswers())),
        fail_(fail),
        told_(told) {}
  bool Preview(const eoc::platform::PageNames&) override {
    fail_();
    return false;
  }
  void Notice(std::string_view text) override { told_.append(text); }

 private:
  void (*fail_)();
  std::string& told_;
};

// An unexpected failure is told with its reason, and the run ends with its
// tables closed and the response of a run that printed nothing.
TEST_P(RunLifeTest, AnUnexpectedFailureIsToldWithItsReasonAndRespondsTwo) {
  struct Case {
    const char* name;
    void (*fail)();
    const char* reason;
  };
  // One case for each of the last two handlers in RunProcedure: the runtime_error reaches the one
  // that passes on what(), while the thrown int is no std::exception and gets the fixed reason.
  const Case cases[] = {
      {"a standard exception", [] { throw std::runtime_error("sin memoria para la vista"); },
       "sin memoria para la vista"},
      {"anything else", [] { throw 7; }, "unknown exception"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string told;
    eoc::platform::InstallUi(std::make_unique<FailingPreviewUi>(c.fail, told));
    ::EOC01();
    // Takes the back end out of use before the string it refers to ends with this pass of the
    // loop.
    eoc::platform::InstallUi(nullptr);
    // Must match TellUnexpectedFailure byte for byte. \xF3 takes in any hex digit that follows it,
    // so a reworded text with a letter from a to f right after it needs the literal split there.
    EXPECT_EQ(told, std::string("La impresi\xF3n de \xF3rdenes de compra termin\xF3 por un error "
                                "inesperado: ") +
                        c.reason);
    // Steps had already set the response to 1 before the output step, so the 2 shows that the
    // handler overrides it.
    EXPECT_EQ(host::ThisThreadResponse(), 2);
    {
      host::GlobalsLock lock;
      EXPECT_EQ(host::GLOBALRESPONSE, 2);
    }
    ExpectTablesLeftAsTheRunFoundThem();
  }
}

TEST_P(RunLifeTest, CompletedRunRespondsOneAndSetsTheRequestToZero) {
  const test::Outcome out = test::RunOnce(test::QuietAnswers());
  EXPECT_EQ(out.response, 1);
  {
    host::GlobalsLock lock;
    EXPECT_EQ(host::GLOBALREQUEST, 0);
  }
  EXPECT_EQ(out.printed, std::vector<std::string>{"O1"});
  ExpectTablesLeftAsTheRunFoundThem();
}

TEST_P(RunLifeTest, TheThreadsLineFileIsMadeOnceAndKeptAcrossRuns) {
  test::RunOnce(test::QuietAnswers());
  ThreadLineFile& thread = ThisThreadLineFile();
  // Only the address is kept, to show after the second run that the same object is still in place
  // and was not made anew.
  const host::LineFile* first = thread.ASC4.get();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(thread.setup_counter, 1);
  EXPECT_EQ(thread.instance_flag, 1);
  const test::Outcome second = test::RunOnce(test::QuietAnswers());
  EXPECT_EQ(thread.ASC4.get(), first);
  EXPECT_EQ(second.printed, std::vector<std::string>{"O1"});
  EXPECT_EQ(second.response, 1);
}

// A set-up found under way is runtime error 411; going on makes the file.
TEST_P(RunLifeTest, LineFileSetUpFoundUnderWayIsError411) {
  // A thread of its own starts with no line file made, whatever earlier tests did on the main
  // thread, and the forced counter ends with it.
  std::thread worker([] {
    // Has to come before this thread's first run, since a finished set-up is not repeated.
    ThisThreadLineFile().setup_counter = -1;
    test::Outcome out = test::RunOnce(test::QuietAnswers());
    EXPECT_NE(out.messages.find("411"), std::string::npos) << out.messages;
    EXPECT_EQ(ThisThreadLineFile().setup_counter, 1);
    EXPECT_NE(ThisThreadLineFile().ASC4, nullptr);
    EXPECT_EQ(out.response, 1);
    eoc::platform::CloseThreadDatabase();
  });
  worker.join();
}

TEST_P(RunLifeTest, RunsOnSeveralThreadsAtOnce) {
  constexpr int kThreads = 4;
  eoc::platform::InstallUi(eoc::platform::MakeUnattendedUi(test::QuietAnswers()));
  // Each thread writes only its own element, so the vector needs no lock; it is read after the
  // joins.
  std::vector<int> made(kThreads, 0);
  std::FILE* trace = std::tmpfile();
  eoc::platform::TraceStatementsTo(trace);
  ::testing::internal::CaptureStderr();
  {
    std::vector<std::thread> threads;
    threads.reserve(kThreads);
    for (int i = 0; i < kThreads; ++i) {
      threads.emplace_back([i, &made] {
        ::EOC01();
        // Read inside the worker, because the line file is per thread and the main thread would
        // see its own.
        made[i] = ThisThreadLineFile().setup_counter;
        eoc::platform::CloseThreadDatabase();
      });
    }
    // All runs must be over before the trace is switched off, read and closed.
    for (std::thread& t : threads) t.join();
  }
  ::testing::internal::GetCapturedStderr();
  eoc::platform::TraceStatementsTo(nullptr);
  const std::vector<std::string> sent = test::ReadTrace(trace);
  std::fclose(trace);
  int line_statements = 0;
  for (const std::string& s : sent)
    if (s == "SELECT * FROM OCPI  WHERE  OCPI.CNSOCP =  'O1' ORDER BY OCPI.CNSOCP")
      ++line_statements;
  EXPECT_EQ(line_statements, kThreads);
  // Threads may interleave their statements, so totals are compared and not their order: 12 for
  // each run of order O1, 48 for the four threads.
  EXPECT_EQ(sent.size(), 12u * kThreads);
  EXPECT_EQ(made, std::vector<int>(kThreads, 1));
  {
    host::GlobalsLock lock;
    // The global response is shared by all threads; whichever run ends last writes it, and each is
    // expected to write 1.
    EXPECT_EQ(host::GLOBALRESPONSE, 1);
  }
}

// The two settings are read with their keys, descriptions, type word and
// defaults; missing ones are made with them.
TEST_P(RunLifeTest, MissingSettingsAreMadeWithTheirDefaults) {
  db().Exec("DELETE FROM VSV");
  ASSERT_EQ(test::RunOnce(test::QuietAnswers()).response, 1);
  std::unique_ptr<eoc::platform::Statement> rows;
  ASSERT_TRUE(db().connection()
                  .Query("SELECT CLAVE, VALOR, DESCRIPCION, TIPO FROM VSV ORDER BY CLAVE", rows)
                  .ok());
  std::vector<std::string> got;
  while (rows->Step()) {
    std::string row;
    // Each column is followed by a bar, so the logo's empty value shows as two bars in a row. The
    // bar inside "(1|0)" belongs to the description and separates nothing.
    for (int i = 0; i < 4; ++i) row += std::string(rows->ColumnText(i)) + "|";
    got.push_back(row);
  }
  EXPECT_EQ(got, (std::vector<std::string>{
                     "RPT:Logo||Logo de la Empresa para Reportes|Alfanumerica|",
                     "ZORAT:REDONDEO|1|Redondear los valores de la Orden de Compra (1|0)|"
                     "Alfanumerica|",
                 }));
}

// The report is the target of control operations only while it is being
// changed; the progress window is the target from its opening on.
TEST_P(RunLifeTest, TheProgressWindowStaysTheTargetBetweenReportChanges) {
  // The steps are called by hand, not through ::EOC01(), so that the target can be looked at
  // between them. Font, landscape and page break are all switched on to make each of their report
  // changes happen.
  eoc::platform::InstallUi(eoc::platform::MakeUnattendedUi(test::QuietAnswers()));
  {
    host::GlobalsLock lock;
    host::ZAF.SLCFONT = 1;
    host::ZAF.TYPEFACE = "Courier New";
    host::ZAF.FONTSIZE = 9;
    host::ZAF.LANDSCAPE = 1;
    host::GLO.SALTORPMTO = 1;
  }
  // Made after the host globals are set, because the steps read them through run.globals and this
  // test calls no later copy step.
  eoc01::RunState run;
  eoc01::OpenTables(run);
  eoc01::OpenWindowAndReport(run);
  EXPECT_EQ(host::CurrentTarget(), run.window.get());
  eoc01::AttachPageList(run);
  ::testing::internal::CaptureStderr();
  eoc01::PrintOrders(run);
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(host::CurrentTarget(), run.window.get());
  // FinishOutput is not called here, so the report is ended and closed by hand before the run is
  // left.
  run.report->EndReport();
  run.report->Close();
  try {
    // EndRun leaves by throwing in every case, so the release in the handler is sure to be
    // reached.
    eoc01::EndRun(run);
  } catch (const ExitPoint&) {
    run.Release();
  }
  EXPECT_EQ(host::CurrentTarget(), nullptr);
  ExpectTablesLeftAsTheRunFoundThem();
}

EOC_ON_EACH_DATABASE(RunLifeTest);

}  // namespace
}  // namespace eoc01
