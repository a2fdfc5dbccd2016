// The report object as the module uses it: pages written as metafiles into
// the page list, the logo read from a real picture file, printing of the
// listed pages on close, and the per-thread target of control operations.
#include "eoc/report.h"

#include <gtest/gtest.h>
#include <cstdlib>

#include <QColor>
#include <QFont>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "eoc/host_api/host.h"
#include "eoc/host_api/page_folders.h"
#include "eoc/host_api/print.h"
#include "eoc/types.h"
#include "eoc01/layout/report_layout.h"
#include "platform/fonts/font_metrics.h"
#include "platform/metafile/page.h"
#include "platform/printer/print_support.h"
#include "platform/run_tally.h"
#include "platform/testing/status_testing.h"
#include "platform/testing/testing.h"

namespace eoc::host {
namespace {

namespace fs = std::filesystem;

// The purchase order's bound values, every one held as text.
struct Order {
  // Zero-initialised here, then filled by the tests; the report sees each text through the address
  // kept in `bound`.
  std::array<Text<256>, eoc01::kBoundValueCount> values{};
  // Holds addresses of elements of `values`, so an Order must stay where it was built: a copy's
  // entries would still point at the original's texts.
  std::vector<BoundValue> bound;
  Order() {
    for (int i = 0; i < eoc01::kBoundValueCount; ++i)
      bound.push_back({eoc01::kBoundValueNames[i], ValueKind::kText,
                       &values[static_cast<std::size_t>(i)], 256});
  }
  // Writes in place, without touching `bound`. PrintOrders gives each order another key, which is
  // what sets one order apart from the next.
  void SetKey(const char* key) { values[9] = key; }  // OCP:CNSOCP
};

// Gives each test its own temporary directory as TMPDIR, so the folders and files a report makes
// can be looked for under `dir_` and go with it at the end.
class ReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, not a pointer to a literal, because mkdtemp replaces the X's in place.
    char pattern[] = "/tmp/eoc-report-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    setenv("TMPDIR", dir_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("TMPDIR");
    fs::remove_all(dir_);
  }
  // Prints `orders` orders of one line each and ends the report.
  void PrintOrders(Report& report, int orders) {
    // Three orders get the keys "0", "1" and "2". The key is set before the line band, so both
    // bands of an order print under the same key.
    for (int i = 0; i < orders; ++i) {
      order_.SetKey(std::to_string(i).c_str());
      report.PrintBand(eoc01::kLineBand);
      report.PrintBand(eoc01::kTotalsBand);
    }
    // Ends the last page too, so callers can read the page list before they close the report.
    report.EndReport();
  }
  // The listed names are trimmed of their padding and copied into strings of their own, which stay
  // valid after the snapshot is gone.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const PageEntry& e : pages_.Snapshot()) names.emplace_back(e.PRINTPREVIEWIMAGE.trimmed());
    return names;
  }

  std::string dir_;
  Order order_;
  // The order and the list belong to the fixture because a report refers to them: they outlive the
  // report that a test body holds as a local.
  PageList pages_;
};

// A failed command yields its output behind "FAILED: ", so a caller's search for the expected text
// misses and its failure message shows what went wrong.
std::string RunCommand(const std::string& command) {
  bool ok = false;
  const std::string out = test::CommandOutput(command, &ok);
  return ok ? out : "FAILED: " + out;
}

TEST_F(ReportTest, FinishedPagesAreMetafilesInThePageList) {
  // The tally belongs to the thread and may already count pages of earlier tests, so only the
  // difference is compared.
  const long written_before = platform::ThisThreadTally().Now().pages_written;
  auto report = PrepareReport(eoc01::kPurchaseOrderReport, order_.bound);
  report->Open();
  report->AttachPageList(pages_);
  // With a page break after the order's footer, three orders give three pages; the tests that
  // count pages rely on this.
  report->SetProperty(eoc01::kOrderFooterBand, kPropPageBreakAfter, "1");
  PrintOrders(*report, 3);
  const std::vector<std::string> files = Files();
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(platform::ThisThreadTally().Now().pages_written - written_before, 3);
  const fs::path run_dir = fs::path(files[0]).parent_path();
  EXPECT_EQ(run_dir.parent_path(), fs::path(dir_));
  for (int i = 0; i < 3; ++i) {
    const std::string& file = files[static_cast<std::size_t>(i)];
    EXPECT_EQ(fs::path(file).filename(), "page000" + std::to_string(i + 1) + ".wmf");
    EXPECT_EQ(fs::path(file).parent_path(), run_dir);
    platform::PageDrawing page;
    EOC_ASSERT_OK(platform::ReadMetafile(file, page)) << file;
    bool numbered = false;
    // Some text of the page has to match in full, blanks included: "Pagina", four blanks, then the
    // number, counted from 1 like the file name.
    for (const platform::DrawText& t : page.texts)
      numbered |= t.text == "Pagina    " + std::to_string(i + 1);
    EXPECT_TRUE(numbered) << file;
    // A third-party reader takes every page.
    const std::string svg = RunCommand("wmf2svg -o /dev/stdout '" + file + "' 2>/dev/null");
    EXPECT_NE(svg.find("ORDEN DE COMPRA"), std::string::npos) << svg.substr(0, 200);
  }
  report->Close();
  EXPECT_TRUE(fs::exists(files[0]));  // the run copies them after closing
  report.reset();
  // The folder goes when the report is destroyed, not when it is closed; the caller has the time
  // between the two to copy the pages.
  EXPECT_FALSE(fs::exists(run_dir));
}

// Pages whose image cannot be written (here TMPDIR is gone) are not listed:
// the report knows them by number, and says so once.
TEST_F(ReportTest, PagesWhoseImageCannotBeWrittenAreKnownByNumber) {
  // Replaces the directory from SetUp with one that is never created, and does so before the
  // report is opened.
  setenv("TMPDIR", (dir_ + "/missing").c_str(), 1);
  auto report = PrepareReport(eoc01::kPurchaseOrderReport, order_.bound);
  report->Open();
  report->AttachPageList(pages_);
  report->SetProperty(eoc01::kOrderFooterBand, kPropPageBreakAfter, "1");
  ::testing::internal::CaptureStderr();
  PrintOrders(*report, 3);
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(Files().empty());
  EXPECT_EQ(report->PagesLost(), (std::vector<int>{1, 2, 3}));
  // First and last occurrence coincide when the phrase appears at most once. They also coincide
  // when it is absent, so the next check requires that the missing folder was named.
  EXPECT_EQ(said.find("imagen de la pagina"), said.rfind("imagen de la pagina")) << said;
  EXPECT_NE(said.find(dir_ + "/missing"), std::string::npos) << said;
}

// While page folders are kept, the reports of a thread write their pages
// into one folder, emptied after each, which goes with the thread, or with
// the keeping for the thread that kept it.
TEST_F(ReportTest, KeptPageFoldersServeAThreadsReportsAndGoWithIt) {
  std::vector<fs::path> folders;
  // An ASSERT in here leaves only the lambda, not the test; the callers therefore check that two
  // folders were recorded before they index them.
  auto two_reports = [&] {
    for (int run = 0; run < 2; ++run) {
      // A fresh list for each run, so entry 0 is a page of this report and not of the one before.
      PageList pages;
      auto report = PrepareReport(eoc01::kPurchaseOrderReport, order_.bound);
      report->Open();
      report->AttachPageList(pages);
      PrintOrders(*report, 1);
      const auto listed = pages.Snapshot();
      ASSERT_FALSE(listed.empty());
      folders.push_back(fs::path(std::string(listed[0].PRINTPREVIEWIMAGE.trimmed())).parent_path());
      report->Close();
    }
  };
  {
    const platform::KeptPageFolders kept;
    // The lambda holds `folders` by reference, so the thread fills the vector of this test;
    // joining first means it is read only after the thread has ended.
    std::thread(two_reports).join();
    ASSERT_EQ(folders.size(), 2u);
    EXPECT_EQ(folders[0], folders[1]);
    EXPECT_EQ(folders[0].parent_path(), fs::path(dir_));
    EXPECT_FALSE(fs::exists(folders[0]));
    // Drops the ended thread's folders so that entries 0 and 1 are those of this thread.
    folders.clear();
    two_reports();
    ASSERT_EQ(folders.size(), 2u);
    EXPECT_EQ(folders[0], folders[1]);
    // The folder must still exist here, only emptied: is_empty throws for a path that does not
    // exist.
    EXPECT_TRUE(fs::is_empty(folders[0]));
  }
  EXPECT_FALSE(fs::exists(folders[0]));
}

// Without a page list not even an empty run folder may be left: the whole temporary directory is
// checked, while the report still exists.
TEST_F(ReportTest, NoPageListNoFiles) {
  auto report = PrepareReport(eoc01::kPurchaseOrderReport, order_.bound);
  report->Open();
  PrintOrders(*report, 1);
  report->Close();
  EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_F(ReportTest, LogoFromAPictureFile) {
  const std::string png = dir_ + "/logo.png";
  QImage logo(4, 3, QImage::Format_RGB32);
  logo.fill(QColor(255, 0, 0));
  logo.setPixel(0, 2, qRgb(0, 0, 255));  // bottom-left: the first pixel of the bitmap
  ASSERT_TRUE(logo.save(QString::fromStdString(png), "PNG"));

  auto report = PrepareReport(eoc01::kPurchaseOrderReport, order_.bound);
  report->Open();
  report->AttachPageList(pages_);
  // The blanks stand for the padding of a fixed-width field; the picture is found only if they are
  // dropped from the path.
  report->SetProperty(eoc01::kLogoControl, kPropText, png + "   ");
  PrintOrders(*report, 1);
  ASSERT_EQ(Files().size(), 1u);
  platform::PageDrawing page;
  EOC_ASSERT_OK(platform::ReadMetafile(Files()[0], page));
  ASSERT_EQ(page.images.size(), 1u);
  const platform::DrawImage& im = page.images[0];
  EXPECT_EQ(im.x, 281 + 104);
  EXPECT_EQ(im.y, 125 + 146);
  EXPECT_EQ(im.w, 865);
  EXPECT_EQ(im.h, 573);
  ASSERT_EQ(im.pixel_w, 4);
  ASSERT_EQ(im.pixel_h, 3);
  ASSERT_GE(im.bgr.size(), 6u);
  // Rows run bottom to top and each pixel is blue, green, red: the blue corner at (0, 2) comes
  // first as 255, 0, 0, then its red neighbour as 0, 0, 255.
  EXPECT_EQ(std::vector<int>(im.bgr.begin(), im.bgr.begin() + 6),
            (std::vector<int>{255, 0, 0, 0, 0, 255}));
}

TEST_F(ReportTest, UnreadablePictureLeavesABlankSaidOnce) {
  const std::string broken = dir_ + "/roto.png";
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // report looks at the file.
  std::ofstream(broken) << "no es una imagen";
  auto report = PrepareReport(eoc01::kPurchaseOrderReport, order_.bound);
  report->Open();
  report->AttachPageList(pages_);
  report->SetProperty(eoc01::kOrderFooterBand, kPropPageBreakAfter, "1");
  ::testing::internal::CaptureStderr();
  // Set after the capture starts, so the message is caught whether it comes when the picture is
  // named or when a page is drawn. Two pages then show that it is not repeated.
  report->SetProperty(eoc01::kLogoControl, kPropText, broken);
  PrintOrders(*report, 2);
  const std::string said = ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(Files().size(), 2u);
  for (const std::string& file : Files()) {
    platform::PageDrawing page;
    EOC_ASSERT_OK(platform::ReadMetafile(file, page));
    EXPECT_TRUE(page.images.empty());
  }
  std::size_t mentions = 0;
  for (std::size_t at = said.find("roto.png"); at != std::string::npos;
       at = said.find("roto.png", at + 1))
    ++mentions;
  EXPECT_EQ(mentions, 1u) << said;
}

TEST_F(ReportTest, ClosingPrintsThePagesOnlyWhenPreviewedToPrint) {
  struct Case {
    const char* name;
    bool previewed;
    bool expect_pdf;
  } const kCases[] = {{"print_after_preview", true, true}, {"preview_only", false, false}};
  for (const Case& c : kCases) {
    const std::string pdf = dir_ + "/" + c.name + ".pdf";
    platform::PrinterSettings& printer = platform::ThreadPrinter();
    // The settings belong to the thread and outlast the test, so they are put back after Close,
    // which is the step that prints with them.
    const platform::PrinterSettings saved = printer;
    printer.to_file = true;
    printer.file_name = pdf;
    printer.copies = 1;
    auto report = PrepareReport(eoc01::kPurchaseOrderReport, order_.bound);
    report->Open();
    report->AttachPageList(pages_);
    PrintOrders(*report, 1);
    // Number 0 addresses the report itself, as controls count from 1. Both cases name an output
    // file, so this property alone decides whether a PDF appears.
    if (c.previewed) report->SetProperty(0, kPropPrintPreviewed, "1");
    report->Close();
    printer = saved;
    EXPECT_EQ(fs::exists(pdf), c.expect_pdf) << c.name;
    if (c.expect_pdf) {
      const std::string text = RunCommand("pdftotext '" + pdf + "' -");
      EXPECT_NE(text.find("ORDEN DE COMPRA"), std::string::npos)
          << c.name << ": " << text.substr(0, 300);
    }
    // Both cases share the fixture's list, so the pages of one are released before the next report
    // is attached.
    pages_.Free();
  }
}

TEST_F(ReportTest, PrintFailureIsReported) {
  platform::PrinterSettings& printer = platform::ThreadPrinter();
  const platform::PrinterSettings saved = printer;
  printer.to_file = true;
  // The folders in this path do not exist, so the print file cannot be created; Close has to say
  // so and name the file.
  printer.file_name = dir_ + "/no/such/folder/out.pdf";
  auto report = PrepareReport(eoc01::kPurchaseOrderReport, order_.bound);
  report->Open();
  report->AttachPageList(pages_);
  PrintOrders(*report, 1);
  report->SetProperty(0, kPropPrintPreviewed, "1");
  ::testing::internal::CaptureStderr();
  report->Close();
  const std::string said = ::testing::internal::GetCapturedStderr();
  printer = saved;
  EXPECT_NE(said.find("out.pdf"), std::string::npos) << said;
}

TEST_F(ReportTest, ControlOperationsGoToTheThreadsTarget) {
  auto report = PrepareReport(eoc01::kPurchaseOrderReport, order_.bound);
  EXPECT_EQ(LastControl(), 0);  // no target yet
  SetTarget(report.get());
  EXPECT_EQ(CurrentTarget(), report.get());
  EXPECT_EQ(LastControl(), 135);
  // A new thread starts without a target even while this one has its own, so control numbers there
  // refer to nothing.
  std::thread([] {
    EXPECT_EQ(CurrentTarget(), nullptr);
    EXPECT_EQ(LastControl(), 0);
    SetFont(5, "Courier New", 20, 0, 700);  // no target here: no effect
  }).join();
  // Reaches all 135 controls through the thread's target, before Open, so that every text on the
  // page can be checked for the new font.
  for (int n = 1; n <= LastControl(); ++n) SetFont(n, "Times New Roman", 7, 0, 400);
  SetProperty(0, kPropLandscape, "1");
  report->Open();
  report->AttachPageList(pages_);
  PrintOrders(*report, 1);
  platform::PageDrawing page;
  EOC_ASSERT_OK(platform::ReadMetafile(Files().at(0), page));
  // Sizes are in thousandths of an inch: 11 by 8.5 inches, a Letter sheet on its side.
  EXPECT_EQ(page.width, 11000);
  EXPECT_EQ(page.height, 8500);
  // Without this, a page that has no texts would pass the loop below unchecked.
  ASSERT_FALSE(page.texts.empty());
  for (const platform::DrawText& t : page.texts) {
    EXPECT_EQ(t.font.typeface, "Times New Roman") << t.text;
    EXPECT_EQ(t.font.size_pt, 7) << t.text;
  }
  report.reset();
  EXPECT_EQ(CurrentTarget(), nullptr);  // a released report is no target
}

}  // namespace
}  // namespace eoc::host

namespace eoc::platform {
namespace {

// The face the engine measures is the face the renderer draws, whatever the
// device choice names: the same family, and widths within one percent, so
// text measured to fit its box fits it when drawn.
TEST(FaceMeasuredAsDrawn, SameFamilyAndWidthsAsQt) {
  // Qt's font classes need a running QGuiApplication, so this comes before the first QFont.
  EnsureGuiApplication();
  // The last name matches no installed face: there both sides must settle on the same substitute.
  const char* kFaces[] = {
      "Arial",       "DejaVu Sans", "Liberation Serif",  "DejaVu Sans Mono", "Cantarell",
      "Nimbus Sans", "C059",        "Tipo Que No Existe"};
  // Latin-1 bytes, one per character. A hex escape runs on over any hex digits after it, so the
  // letter that follows must not be one of a to f.
  const char* kText = "ORDEN DE COMPRA P\xE1gina 12 Se\xF1or";
  QImage device(10, 10, QImage::Format_RGB32);
  // Qt takes dots per metre: 1000 / 0.0254 is 39370 once truncated, which is 1000 dots per inch to
  // within rounding.
  device.setDotsPerMeterX(static_cast<int>(1000 / 0.0254));
  device.setDotsPerMeterY(static_cast<int>(1000 / 0.0254));
  for (const char* name : kFaces) {
    for (const bool bold : {false, true}) {
      SCOPED_TRACE(std::string(name) + (bold ? " bold" : ""));
      const FontFace& face = FindFace(name, bold, false);
      QFont font(QString::fromLatin1(name));
      font.setWeight(bold ? QFont::Bold : QFont::Normal);
      font.setPointSizeF(10);
      // WrapText adds up the widths of separate pieces, which holds only if a character's advance
      // does not depend on its neighbour; kerning would make it do so.
      font.setKerning(false);
      font.setHintingPreference(QFont::PreferNoHinting);
      // Qt adds " [foundry]" to a family that several foundries make.
      EXPECT_EQ(QFontInfo(font).family().section(" [", 0, 0).toStdString(), face.family);
      // At 1000 dots per inch a pixel is one thousandth of an inch.
      const double drawn =
          QFontMetricsF(font, &device).horizontalAdvance(QString::fromLatin1(kText));
      const int measured = FontMeasure{&face, 10}.TextWidth(kText);
      // One percent of the drawn width: a text drawn 3000 wide may be measured from 2970 to 3030.
      EXPECT_NEAR(measured, drawn, drawn / 100) << face.family;
      // The print file puts the baseline where the renderer does.
      const double ascent = 10 * 1000.0 / 72 * face.drawn_ascent / face.units_per_em;
      // At 10 points the em is 10 * 1000 / 72, about 138.9 thousandths of an inch, so an ascent of
      // 0.9 em gives 125. The tolerance is absolute, 1.5 thousandths.
      EXPECT_NEAR(ascent, QFontMetricsF(font, &device).ascent(), 1.5) << face.family;
    }
  }
}

}  // namespace
}  // namespace eoc::platform
