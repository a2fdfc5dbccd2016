// The PDF/A checker against our own archival file and against that file
// with one rule broken at a time (changed with qpdf): each break is told,
// and only then does the program exit 1.
#include "testing/pdfa_check.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <QGuiApplication>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/printer/pdf_document.h"
#include "platform/testing/status_testing.h"
#include "platform/testing/test_pages.h"
#include "platform/testing/testing.h"

// fontconfig keeps its configuration caches for the life of the process.
// NOLINTNEXTLINE(bugprone-reserved-identifier): the name LeakSanitizer calls.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace eoc::test {
namespace {

using Change = std::function<void(QPDF&)>;

// The first indirect object that `match` takes.
QPDFObjectHandle Find(QPDF& pdf, const std::function<bool(QPDFObjectHandle)>& match) {
  for (QPDFObjectHandle& o : pdf.getAllObjects())
    if (match(o)) return o;
  ADD_FAILURE() << "expected the archival file to hold the object to change";
  return QPDFObjectHandle::newNull();
}

bool IsA(QPDFObjectHandle o, const char* key, const char* name) {
  QPDFObjectHandle d = o.isStream() ? o.getDict() : o;
  return d.isDictionary() && d.getKey(key).isName() && d.getKey(key).getName() == name;
}

QPDFObjectHandle Descriptor(QPDF& pdf) {
  return Find(pdf, [](QPDFObjectHandle o) { return IsA(o, "/Type", "/FontDescriptor"); });
}
QPDFObjectHandle FirstPage(QPDF& pdf) { return pdf.getAllPages().at(0); }

std::string ToolPath() {
  std::error_code ec;
  return (std::filesystem::read_symlink("/proc/self/exe", ec).parent_path() / "eoc-pdfa-check")
      .string();
}

class PdfaCheckTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "pdfa_check_test";
    static char* argv[] = {name, nullptr};
    if (!QGuiApplication::instance()) new QGuiApplication(argc, argv);
  }

  // An archival print file of our writer: a text, a line and a picture.
  std::string Archival() {
    const std::string path = dir_.File("a.pdf");
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    EXPECT_GE(fd, 0);
    platform::PageDrawing page;
    page.texts = {{1000, 1000, {"Arial", 10}, "Orden de compra"}};
    page.lines = {{400, 700, 8100, 700}};
    page.images.push_back(platform::testing::TestImage(6000, 150, 1500, 400, 6, 4));
    platform::PdfDocument pdf(fd,
                              {"ORDEN DE COMPRA", "eoc", {true, "OC-1", "Compañía"}, 1798000000},
                              "cannot write a.pdf");
    EOC_EXPECT_OK(pdf.AddPage(page));
    EOC_EXPECT_OK(pdf.End());
    ::close(fd);
    return path;
  }

  // The archival file changed by `change`, written by qpdf with its
  // streams as they are.
  std::string Changed(const Change& change, const std::string& name) {
    QPDF pdf;
    pdf.processFile(Archival().c_str());
    change(pdf);
    const std::string path = dir_.File(name + ".pdf");
    QPDFWriter w(pdf, path.c_str());
    w.setStreamDataMode(qpdf_s_preserve);
    w.write();
    return path;
  }

  TempDir dir_;
};

TEST_F(PdfaCheckTest, OurArchivalFileKeepsEveryRule) {
  const std::string path = Archival();
  EXPECT_EQ(PdfaRulesBroken(path), std::vector<std::string>{});
  EXPECT_EQ(test::PdfaProblems(path), "") << "expected eoc-pdfa-check to exit 0 without a word";
}

TEST_F(PdfaCheckTest, EachBrokenRuleIsTold) {
  struct Case {
    const char* name;
    Change change;
    const char* told;  // a part of the line that tells it
  } cases[] = {
      {"font file removed", [](QPDF& p) { Descriptor(p).removeKey("/FontFile2"); },
       "no está incrustada"},
      {"standard font beside",
       [](QPDF& p) {
         QPDFObjectHandle fonts = FirstPage(p).getKey("/Resources").getKey("/Font");
         fonts.replaceKey("/F9", QPDFObjectHandle::parse(
                                     "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"));
       },
       "Helvetica"},
      {"CIDSet removed", [](QPDF& p) { Descriptor(p).removeKey("/CIDSet"); }, "sin CIDSet"},
      {"metadata removed", [](QPDF& p) { p.getRoot().removeKey("/Metadata"); },
       "no hay metadatos XMP"},
      {"metadata not well-formed",
       [](QPDF& p) {
         p.getRoot()
             .getKey("/Metadata")
             .replaceStreamData("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">a\x01</x:xmpmeta>",
                                QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
       },
       "no son XML bien formado"},
      {"subject differs",
       [](QPDF& p) {
         p.getTrailer().getKey("/Info").replaceKey("/Subject",
                                                   QPDFObjectHandle::newUnicodeString("OC-2"));
       },
       "Subject \"OC-2\", dc:description \"OC-1\""},
      {"author differs in one character",
       [](QPDF& p) {
         p.getTrailer().getKey("/Info").replaceKey("/Author",
                                                   QPDFObjectHandle::newUnicodeString("Compania"));
       },
       "Author"},
      {"creation date differs",
       [](QPDF& p) {
         p.getTrailer().getKey("/Info").replaceKey(
             "/CreationDate", QPDFObjectHandle::newString("D:20200101000000Z"));
       },
       "CreationDate"},
      {"part 2",
       [](QPDF& p) {
         QPDFObjectHandle m = p.getRoot().getKey("/Metadata");
         const auto data = m.getStreamData();
         std::string xmp(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
         xmp.replace(xmp.find("<pdfaid:part>1"), 14, "<pdfaid:part>2");
         m.replaceStreamData(xmp, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
       },
       "pdfaid:part es 2"},
      {"output intent removed", [](QPDF& p) { p.getRoot().removeKey("/OutputIntents"); },
       "OutputIntent"},
      {"image with a soft mask",
       [](QPDF& p) {
         Find(p, [](QPDFObjectHandle o) { return IsA(o, "/Subtype", "/Image"); })
             .getDict()
             .replaceKey("/SMask", QPDFObjectHandle::newName("/None"));
       },
       "SMask"},
      {"half-transparent fill",
       [](QPDF& p) {
         FirstPage(p)
             .getKey("/Resources")
             .replaceKey("/ExtGState",
                         QPDFObjectHandle::parse("<< /G0 << /Type /ExtGState /ca 0.5 >> >>"));
       },
       "ca 0.5"},
      {"transparency group",
       [](QPDF& p) {
         FirstPage(p).replaceKey("/Group",
                                 QPDFObjectHandle::parse("<< /S /Transparency /CS /DeviceRGB >>"));
       },
       "grupo de transparencia"},
  };
  for (const Case& c : cases) {
    const std::string path = Changed(c.change, c.name);
    const std::string said = test::PdfaProblems(path);
    EXPECT_NE(said.find(c.told), std::string::npos)
        << "expected eoc-pdfa-check to tell \"" << c.told << "\" for " << c.name << ": " << said;
    bool ok = true;
    test::CommandOutput("'" + ToolPath() + "' '" + path + "' >/dev/null", &ok);
    EXPECT_FALSE(ok) << "expected exit 1 for " << c.name;
  }
}

TEST_F(PdfaCheckTest, AnEncryptedOrUnreadableFileIsTold) {
  QPDF pdf;
  pdf.processFile(Archival().c_str());
  const std::string locked = dir_.File("locked.pdf");
  QPDFWriter w(pdf, locked.c_str());
  w.setR6EncryptionParameters("", "owner", true, true, true, true, true, true, qpdf_r3p_full, true);
  w.write();
  EXPECT_NE(test::PdfaProblems(locked).find("cifrado"), std::string::npos);
  WriteFile(dir_.File("cut.pdf"), ReadFile(dir_.File("a.pdf")).substr(0, 40));
  EXPECT_NE(test::PdfaProblems(dir_.File("cut.pdf")).find("qpdf no puede leer"), std::string::npos);
}

}  // namespace
}  // namespace eoc::test
