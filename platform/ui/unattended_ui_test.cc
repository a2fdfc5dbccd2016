// The unattended back end and the host calls that go through it.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "eoc/globals.h"
#include "eoc/host_api/backend.h"
#include "eoc/host_api/end_request.h"
#include "eoc/output.h"
#include "eoc/services.h"

namespace eoc::platform {
namespace {

// ZAF as a run leaves it for the dialog; ZAF as the dialog published it.
void ClearZafForDialog() {
  // One lock covers both steps, so emptying ZAF and setting PROCESO appear as a single change to
  // other holders of the lock.
  host::GlobalsLock lock;
  host::ZAF = {};
  host::ZAF.PROCESO = "EOC00";
}
host::ZafGlobals Zaf() {
  host::GlobalsLock lock;
  return host::ZAF;
}

class UnattendedTest : public ::testing::Test {
 protected:
  // The answers are fixed when the back end is made, so a test that needs others installs a new
  // one, as the loops below do for each case.
  void Install(UnattendedAnswers answers) { InstallUi(MakeUnattendedUi(std::move(answers))); }
  void TearDown() override { InstallUi(nullptr); }
};

TEST_F(UnattendedTest, MessagesAndNoticesAreOneLineOnStandardError) {
  Install({});
  testing::internal::CaptureStderr();
  host::Message("No hay Registros disponibles para Imprimir", "Revise", host::kIconAsterisk);
  host::Notice("no se pudo copiar la pagina 2");
  // Message() puts the caption and a colon before the text and drops the icon; Notice() has no
  // caption and writes the text alone.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Revise: No hay Registros disponibles para Imprimir\n"
            "no se pudo copiar la pagina 2\n");
}

TEST_F(UnattendedTest, StopPromptGoesOnWhenTheAnswerSaysSo) {
  UnattendedAnswers answers;
  answers.go_on_at_stop = true;
  Install(answers);
  testing::internal::CaptureStderr();
  host::StopPrompt("no such table: OCP SELECT * FROM OCP x");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "no such table: OCP SELECT * FROM OCP x\n");
}

// Ending at the prompt ends no process from inside the run: every run is
// asked to end, and the host program learns which prompt ended it.
TEST_F(UnattendedTest, StopPromptAsksEveryRunToEndWhenTheUserEndsTheApplication) {
  UnattendedAnswers answers;
  answers.go_on_at_stop = false;
  Install(answers);
  // The request is shared by the runs, so it is cleared here lest an earlier one pass for this
  // one, and again at the end so that later tests do not start with it set.
  ClearEndRequest();
  testing::internal::CaptureStderr();
  host::StopPrompt("statement refused");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "statement refused\n");
  EXPECT_TRUE(host::EndRequested());
  EXPECT_TRUE(EndedAtStopPrompt());
  // Zero tells the host program that no signal caused the end; the prompt did.
  EXPECT_EQ(EndSignal(), 0);
  EXPECT_EQ(StopPromptEnding(), "statement refused");
  ClearEndRequest();
  EXPECT_FALSE(host::EndRequested());
}

// Each way of asking the run to end is told apart afterwards, and
// forgotten with the request.
TEST_F(UnattendedTest, EndRequestsSayWhoAsked) {
  struct Case {
    const char* name;
    void (*ask)();
    bool by_user, at_prompt;
    int signal_number;
  };
  const Case kCases[] = {
      {"the progress window's cancel", [] { RequestEndByUser(); }, true, false, 0},
      {"a stop prompt", [] { RequestEndAtStopPrompt("refused"); }, false, true, 0},
      {"a signal", [] { RequestEndBySignal(15); }, false, false, 15},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ClearEndRequest();
    c.ask();
    EXPECT_TRUE(host::EndRequested());
    EXPECT_EQ(EndedByUser(), c.by_user);
    EXPECT_EQ(EndedAtStopPrompt(), c.at_prompt);
    EXPECT_EQ(EndSignal(), c.signal_number);
    ClearEndRequest();
    EXPECT_FALSE(host::EndRequested());
    EXPECT_FALSE(EndedByUser()) << "forgotten with the request";
  }
}

TEST_F(UnattendedTest, ClipboardIsSharedByAllThreads) {
  Install({});
  // The join makes sure the text is stored before this thread reads it. The clipboard belongs to
  // the back end and not to a thread, so the text outlives its writer.
  std::thread([] { host::SetClipboard("SELECT 'A\361adir'"); }).join();
  EXPECT_EQ(Ui().Clipboard(), "SELECT 'A\361adir'");
  host::SetClipboard("");
  EXPECT_EQ(Ui().Clipboard(), "");
}

TEST_F(UnattendedTest, DeviceChoiceFillsThePrintSetupGlobals) {
  struct Case {
    const char* name;
    DeviceAnswer device;
    const char* proceso;  // after O_GETDEV
    const char* told;     // the end of what it says on standard error
  };
  DeviceAnswer disco;
  disco.destination = "Disco";
  disco.generic_printer = "PDF";
  disco.file_base = "/tmp/OC1";
  disco.copies = 3;
  disco.font = true;
  disco.typeface = "Courier New";
  disco.font_size = 10;
  disco.font_style = 700 + 4096;
  disco.landscape = true;
  DeviceAnswer cancel;
  cancel.cancel = true;
  // One character more than ZAF.TMPFILE holds: cut, the outputs would be
  // written under another name.
  DeviceAnswer too_long = disco;
  too_long.file_base = "/tmp/" + std::string(56, 'x');
  const Case cases[] = {
      {"chosen", disco, "EOC00                    ", ""},
      {"cancelled", cancel, "                         ", ""},
      {"file_base_too_long", too_long, "                         ",
       "tiene 61 caracteres; caben 60 (ZAF.TMPFILE)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UnattendedAnswers answers;
    answers.device = c.device;
    Install(answers);
    ClearZafForDialog();
    testing::internal::CaptureStderr();
    host::O_GETDEV();
    EXPECT_TRUE(testing::internal::GetCapturedStderr().ends_with(c.told))
        << "expected the refusal told as ..." << c.told;
    EXPECT_EQ(Zaf().PROCESO.view(), c.proceso);
    // The calling thread keeps the answer its own dialog gave.
    EXPECT_EQ(host::ThisThreadDeviceAnswer().PROCESO.view(), c.proceso);
    EXPECT_EQ(host::ThisThreadDeviceAnswer().DESTINO.view(), Zaf().DESTINO.view());
    if (c.device.cancel || *c.told) continue;
    EXPECT_EQ(Zaf().DESTINO.view(), "Disco    ");
    EXPECT_EQ(Zaf().GENPRINT.view(), "PDF");
    EXPECT_EQ(Zaf().TMPFILE.view(), std::string("/tmp/OC1") + std::string(52, ' '));
    EXPECT_EQ(Zaf().NCOPIAS.get(), 3);
    EXPECT_EQ(Zaf().SLCFONT, 1);
    EXPECT_EQ(Zaf().TYPEFACE.view(), "Courier New         ");
    EXPECT_EQ(Zaf().FONTSIZE.get(), 10);
    EXPECT_EQ(Zaf().FONTSTYLE.get(), 4796);
    EXPECT_EQ(Zaf().LANDSCAPE, 1);
  }
}

// The device in use before the dialog is kept for the end of the run; a
// printer chosen in the dialog becomes the thread's device.
TEST_F(UnattendedTest, DeviceChoiceKeepsThePreviousDeviceAndSetsTheChosenOne) {
  UnattendedAnswers answers;
  answers.device.destination = "Impresora";
  answers.device.printer = "Oficina";
  Install(answers);
  // Set before the dialog so that there is a previous device to keep: "Bodega" must end up in
  // SAVPRINTER, while "Oficina" takes its place as the device.
  host::SetPrinterProperty(host::kPrinterDevice, "Bodega");
  host::O_GETDEV();
  EXPECT_EQ(Zaf().SAVPRINTER.trimmed(), "Bodega");
  EXPECT_EQ(host::PrinterProperty(host::kPrinterDevice), "Oficina");
  host::SetPrinterProperty(host::kPrinterDevice, "");
}

TEST_F(UnattendedTest, PreviewAnswersFromTheOptions) {
  host::PageList pages;
  host::PageEntry e;
  e.PRINTPREVIEWIMAGE = "/tmp/page0001.wmf";
  pages.Add(e);
  for (bool print : {true, false}) {
    SCOPED_TRACE(print ? "print" : "do not print");
    UnattendedAnswers answers;
    answers.print_after_preview = print;
    Install(answers);
    auto preview = host::NewPrintPreview();
    // Init() stores a pointer to the list and does not copy it, so the list is declared outside
    // the loop and outlives each preview.
    preview->Init(pages);
    preview->AllowUserZoom = 1;
    preview->Maximize = 1;
    // The four layout arguments have no effect on the result; it comes from print_after_preview by
    // way of the back end's Preview().
    EXPECT_EQ(preview->Display(0, 1, 1, 1), print ? 1 : 0);
    preview->Kill();
  }
}

}  // namespace
}  // namespace eoc::platform
