// The page-image writer and reader against each other, against the bytes of
// the format, and against libwmf's wmf2svg, which must read every page we
// write.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/metafile/page.h"
#include "platform/metafile/wmf_format.h"
#include "platform/testing/status_testing.h"
#include "platform/testing/test_pages.h"

namespace eoc::platform {
namespace {

using testing::SamplePage;
using testing::ScratchDir;
using testing::TestImage;
using Bytes = std::vector<std::uint8_t>;

Bytes Load(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), {});
}

void Store(const std::string& path, const Bytes& b) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Little-endian and without a bounds check: the offset must lie inside the bytes.
std::uint16_t U16(const Bytes& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}
std::uint32_t U32(const Bytes& b, std::size_t at) {
  return U16(b, at) | std::uint32_t{U16(b, at + 2)} << 16;
}
void Put16(Bytes& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
  Put16(b, at, static_cast<std::uint16_t>(v));
  Put16(b, at + 2, static_cast<std::uint16_t>(v >> 16));
}

// One record of the file: where it starts in bytes, its size in 16-bit words with the 3-word
// header counted, and its function number.
struct RecordInfo {
  std::size_t offset;
  std::uint32_t words;
  std::uint16_t function;
};

// Walks the records of a well-formed file.
std::vector<RecordInfo> Records(const Bytes& b) {
  std::vector<RecordInfo> out;
  std::size_t at = wmf::kPlaceableBytes + wmf::kHeaderBytes;
  while (at + 6 <= b.size()) {
    RecordInfo r{at, U32(b, at), U16(b, at + 4)};
    out.push_back(r);
    // No record is shorter than its 3-word header; a size of 0 would keep the walk in one place
    // for ever.
    if (r.function == wmf::kEof || r.words < 3) break;
    at += std::size_t{r.words} * 2;
  }
  return out;
}

std::size_t FirstRecord(const Bytes& b, std::uint16_t function) {
  for (const RecordInfo& r : Records(b)) {
    if (r.function == function) return r.offset;
  }
  // The test is marked failed but goes on, with offset 0 in place of a record.
  ADD_FAILURE() << "no record " << function;
  return 0;
}

void ExpectSamePage(const PageDrawing& got, const PageDrawing& want) {
  EXPECT_EQ(got.width, want.width);
  EXPECT_EQ(got.height, want.height);
  // The counts are asserted, since the loops index both pages. A failed ASSERT leaves only this
  // function, so a caller goes on to its next case.
  ASSERT_EQ(got.texts.size(), want.texts.size());
  for (std::size_t i = 0; i < want.texts.size(); ++i) {
    SCOPED_TRACE(want.texts[i].text);
    EXPECT_EQ(got.texts[i].x, want.texts[i].x);
    EXPECT_EQ(got.texts[i].y, want.texts[i].y);
    EXPECT_EQ(got.texts[i].font, want.texts[i].font);
    EXPECT_EQ(got.texts[i].text, want.texts[i].text);
  }
  ASSERT_EQ(got.lines.size(), want.lines.size());
  for (std::size_t i = 0; i < want.lines.size(); ++i) {
    EXPECT_EQ(got.lines[i].x1, want.lines[i].x1);
    EXPECT_EQ(got.lines[i].y1, want.lines[i].y1);
    EXPECT_EQ(got.lines[i].x2, want.lines[i].x2);
    EXPECT_EQ(got.lines[i].y2, want.lines[i].y2);
  }
  ASSERT_EQ(got.images.size(), want.images.size());
  for (std::size_t i = 0; i < want.images.size(); ++i) {
    const DrawImage& g = got.images[i];
    const DrawImage& w = want.images[i];
    EXPECT_EQ(std::vector<int>({g.x, g.y, g.w, g.h, g.pixel_w, g.pixel_h}),
              std::vector<int>({w.x, w.y, w.w, w.h, w.pixel_w, w.pixel_h}));
    EXPECT_EQ(g.bgr, w.bgr);
  }
}

PageDrawing ManyFontChanges() {
  PageDrawing page;
  // Three different fonts in turn, so each text needs another font than the one before it; the
  // second and third differ in size alone.
  const PageFont fonts[] = {{}, {"Arial", 9, 700, true, true}, {"Arial", 12, 700, true, true}};
  for (int i = 0; i < 60; ++i) {
    page.texts.push_back({100 + i, 100 * i + 50, fonts[i % 3], "linea " + std::to_string(i)});
  }
  return page;
}

TEST(Metafile, RoundTrip) {
  struct Case {
    const char* name;
    std::function<PageDrawing()> make;
  } const kCases[] = {
      {"report page", SamplePage},
      {"empty landscape page",
       [] {
         PageDrawing p;
         p.width = 11000;
         p.height = 8500;
         return p;
       }},
      {"odd and empty texts, every byte above 0x7F",
       [] {
         PageDrawing p;
         std::string high;
         // The counter is an int: an 8-bit one could never pass 0xFF and end the loop.
         for (int c = 0x80; c <= 0xFF; ++c) high.push_back(static_cast<char>(c));
         const PageFont regular;
         // Records are whole words, so the 3 bytes of "abc" need a padding byte that must not come
         // back as text.
         p.texts = {{0, 0, regular, ""}, {1, 2, regular, "abc"}, {8499, 10999, regular, high}};
         return p;
       }},
      {"font changes", ManyFontChanges},
      {"pictures with row padding",
       [] {
         PageDrawing p;
         // Rows of a 24-bit picture are padded to 4 bytes: 1 pixel is 3 bytes and 1 of padding, 7
         // are 21 and 3, 4 are 12 and none.
         p.images = {TestImage(0, 0, 100, 100, 1, 1), TestImage(10, 20, 300, 90, 7, 4),
                     TestImage(5000, 9000, 3000, 1500, 4, 2)};
         p.lines = {{0, 0, 8500, 11000}};
         return p;
       }},
  };
  ScratchDir dir;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const PageDrawing page = c.make();
    // One path for all cases, so later writes also replace an existing file.
    const std::string path = dir.File("page.wmf");
    EOC_ASSERT_OK(WriteMetafile(page, path));
    PageDrawing back;
    const Status s = ReadMetafile(path, back);
    EOC_ASSERT_OK(s);
    ExpectSamePage(back, page);
  }
}

// The headers describe the file that follows them: placeable key, paper
// box at 1000 units per inch, checksum, size in words, object count and the
// largest record; the records end with the end record.
TEST(Metafile, HeadersDescribeTheFile) {
  struct Case {
    const char* name;
    PageDrawing page;
    int first_font_height;  // -(size * 1000 / 72) logical units
  } const kCases[] = {
      {"report page, 12 pt first", SamplePage(), -167},
      {"font changes, 8 pt first", ManyFontChanges(), -111},
  };
  ScratchDir dir;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const PageDrawing& page = c.page;
    const std::string path = dir.File("page.wmf");
    EOC_ASSERT_OK(WriteMetafile(page, path));
    const Bytes b = Load(path);
    // The reads at fixed offsets below need the 22-byte placeable header and the 18-byte metafile
    // header, 40 bytes together.
    ASSERT_GT(b.size(), 40u);
    EXPECT_EQ(U32(b, 0), 0x9AC6CDD7u);
    EXPECT_EQ(U16(b, 6), 0);
    EXPECT_EQ(U16(b, 8), 0);
    EXPECT_EQ(U16(b, 10), page.width);
    EXPECT_EQ(U16(b, 12), page.height);
    EXPECT_EQ(U16(b, 14), 1000);
    std::uint16_t sum = 0;
    // The checksum is the exclusive or of the ten words before it, bytes 0 to 19.
    for (int i = 0; i < 10; ++i) sum ^= U16(b, 2 * i);
    EXPECT_EQ(U16(b, 20), sum);

    EXPECT_EQ(U16(b, 22), 1);       // memory metafile
    EXPECT_EQ(U16(b, 24), 9);       // header words
    EXPECT_EQ(U16(b, 26), 0x0300);  // version
    // Counted in words from the metafile header on, without the 22 placeable bytes.
    EXPECT_EQ(std::size_t{U32(b, 28)} * 2, b.size() - 22);
    EXPECT_LE(U16(b, 32), 3) << "a font is replaced, not accumulated";

    const std::vector<RecordInfo> records = Records(b);
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().function, wmf::kEof);
    // The end record is a bare 6-byte header, and nothing may follow it.
    EXPECT_EQ(records.back().offset + 6, b.size());
    std::uint32_t largest = 0;
    int fonts_created = 0;
    for (const RecordInfo& r : records) {
      largest = std::max(largest, r.words);
      if (r.function == wmf::kCreateFontIndirect) ++fonts_created;
    }
    EXPECT_EQ(U32(b, 34), largest);
    EXPECT_EQ(records[0].function, wmf::kSetMapMode);
    EXPECT_EQ(U16(b, records[0].offset + 6), 8);  // anisotropic
    // Parameters are stored last first, so the height comes before the width.
    EXPECT_EQ(U16(b, FirstRecord(b, wmf::kSetWindowExt) + 6), page.height);
    EXPECT_EQ(U16(b, FirstRecord(b, wmf::kSetWindowExt) + 8), page.width);
    // A negative height asks for the em size and not the cell's: 12 pt is 12 * 1000 / 72 = 166.7,
    // written as -167. The field is signed, hence the cast.
    EXPECT_EQ(static_cast<std::int16_t>(U16(b, FirstRecord(b, wmf::kCreateFontIndirect) + 6)),
              c.first_font_height);
    if (page.texts.size() == 60) {
      EXPECT_EQ(fonts_created, 60);  // every text changes font
    }
  }
}

TEST(Metafile, WriteIsCompleteOrAbsent) {
  ScratchDir dir;
  const std::string path = dir.File("p1.wmf");
  Store(path, Bytes(100, 0xAB));  // an old file is replaced
  EOC_ASSERT_OK(WriteMetafile(SamplePage(), path));
  PageDrawing back;
  EOC_EXPECT_OK(ReadMetafile(path, back));
  // A finished write leaves no temporary file beside the page.
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

  // The directory is not there, so the file cannot be made; the message must name the path.
  const std::string nowhere = dir.File("missing/p1.wmf");
  const Status s = WriteMetafile(SamplePage(), nowhere);
  EXPECT_FALSE(s.ok());
  EXPECT_NE(s.message().find(nowhere), std::string::npos) << s.message();
  EXPECT_FALSE(std::filesystem::exists(nowhere));
}

// Each case spoils one thing in a fresh page. Coordinates are signed 16-bit numbers, from -32768
// to 32767, so 40000 and -40000 do not fit. No earlier step makes bad.wmf, so its absence shows
// that a refused page left no file.
TEST(Metafile, WriterRefusesWhatTheFormatCannotHold) {
  struct Case {
    const char* name;
    std::function<void(PageDrawing&)> spoil;
  } const kCases[] = {
      {"text beyond 16-bit coordinates", [](PageDrawing& p) { p.texts[0].x = 40000; }},
      {"line beyond 16-bit coordinates", [](PageDrawing& p) { p.lines[0].y2 = -40000; }},
      {"font of no size", [](PageDrawing& p) { p.texts[0].font.size_pt = 0; }},
      {"pixels missing", [](PageDrawing& p) { p.images[0].bgr.pop_back(); }},
      {"picture of no pixels", [](PageDrawing& p) { p.images[0].pixel_w = 0; }},
      {"paper of no size", [](PageDrawing& p) { p.height = 0; }},
  };
  ScratchDir dir;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PageDrawing page = SamplePage();
    c.spoil(page);
    const std::string path = dir.File("bad.wmf");
    EXPECT_FALSE(WriteMetafile(page, path).ok());
    EXPECT_FALSE(std::filesystem::exists(path));
  }
}

TEST(Metafile, DamagedFilesGiveErrors) {
  ScratchDir dir;
  const std::string good = dir.File("good.wmf");
  EOC_ASSERT_OK(WriteMetafile(SamplePage(), good));
  const Bytes base = Load(good);

  // Offsets below 40 are header fields: 10 is the right edge, 20 the checksum, 22 the type, 28 the
  // size in words and 32 the object count; 40 is the first record's size. In a picture record the
  // bitmap header starts at 28, with its height at 36, its bits per pixel at 42 and its colour
  // count at 60. In the other records the first parameter is at 6. The box is changed without its
  // checksum, which then no longer matches.
  struct Case {
    const char* name;
    std::function<void(Bytes&)> damage;
  } const kCases[] = {
      {"empty file", [](Bytes& b) { b.clear(); }},
      {"placeable header cut", [](Bytes& b) { b.resize(15); }},
      {"wrong key", [](Bytes& b) { b[0] ^= 0x01; }},
      {"checksum off", [](Bytes& b) { b[20] ^= 0x40; }},
      {"bounding box changed", [](Bytes& b) { b[10] ^= 0x01; }},
      {"unknown header type", [](Bytes& b) { Put16(b, 22, 7); }},
      {"size beyond the file", [](Bytes& b) { Put32(b, 28, U32(b, 28) + 1); }},
      {"object table too small", [](Bytes& b) { Put16(b, 32, 0); }},
      {"record of size zero", [](Bytes& b) { Put32(b, 40, 0); }},
      {"record beyond the file", [](Bytes& b) { Put32(b, 40, 0x7FFFFFFF); }},
      {"text longer than its record",
       [](Bytes& b) { Put16(b, FirstRecord(b, wmf::kTextOut) + 6, 30000); }},
      {"text of negative length",
       [](Bytes& b) { Put16(b, FirstRecord(b, wmf::kTextOut) + 6, 0x8000); }},
      {"selects an object never made",
       [](Bytes& b) { Put16(b, FirstRecord(b, wmf::kSelectObject) + 6, 77); }},
      {"deletes an object never made",
       [](Bytes& b) {
         // The creation record turns into a deletion of the same length, whose object number is
         // read from the font height: -167 is 65369 as an unsigned word, far past any object made.
         Put16(b, FirstRecord(b, wmf::kCreateFontIndirect) + 4, wmf::kDeleteObject);
       }},
      {"picture of 8 bits", [](Bytes& b) { Put16(b, FirstRecord(b, wmf::kStretchDib) + 42, 8); }},
      {"picture taller than its pixels",
       [](Bytes& b) { Put32(b, FirstRecord(b, wmf::kStretchDib) + 36, 3000); }},
      {"picture header size huge",
       [](Bytes& b) { Put32(b, FirstRecord(b, wmf::kStretchDib) + 28, 0xFFFFFFF0u); }},
      {"picture colour table beyond its record",
       [](Bytes& b) { Put32(b, FirstRecord(b, wmf::kStretchDib) + 60, 200); }},
      {"no end record", [](Bytes& b) { Put16(b, b.size() - 2, 0x0201); }},
      {"window of no size", [](Bytes& b) { Put16(b, FirstRecord(b, wmf::kSetWindowExt) + 6, 0); }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Bytes b = base;
    c.damage(b);
    const std::string path = dir.File("bad.wmf");
    Store(path, b);
    // Starts full, so that finding it empty afterwards shows that a failed read clears the page
    // and leaves nothing of it.
    PageDrawing page = SamplePage();
    const Status s = ReadMetafile(path, page);
    EXPECT_FALSE(s.ok());
    EXPECT_NE(s.message().find("bad.wmf"), std::string::npos) << s.message();
    EXPECT_TRUE(page.texts.empty() && page.lines.empty() && page.images.empty());
  }
  // A name that is no page image file is refused at once: a FIFO is never
  // waited on, a device never read.
  const std::string fifo = dir.File("fifo.wmf");
  // Opening a FIFO for reading normally waits until somebody writes, and /dev/zero has no end, so
  // a reader that did not look at the file type first would hang here.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path :
       {dir.File("absent.wmf"), dir.path().string(), fifo, std::string("/dev/zero")}) {
    PageDrawing page;
    const Status read = ReadMetafile(path, page);
    EXPECT_FALSE(read.ok()) << "expected " << path << " refused";
    EXPECT_NE(read.message().find(path), std::string::npos) << read.message();
    // The reader of the bounds alone must refuse the same names.
    wmf::PlaceableBounds bounds;
    EXPECT_FALSE(wmf::ReadPlaceableBounds(path, bounds).ok()) << "expected " << path << " refused";
  }
}

// A header whose resolution makes the page larger than any paper (a letter
// page at a few units per inch is hundreds of feet) is refused, saying so;
// up to 200 inches a side is read.
TEST(Metafile, PageLargerThanAnyPaperIsRefused) {
  // A letter page at 42 units per inch is 8500 / 42 = 202.4 inches wide; at 100 units, 20000 is
  // exactly 200 inches and 20001 is 200.01.
  struct Case {
    const char* name;
    int width, height;  // thousandths of an inch as written
    std::uint16_t units_per_inch;
    bool read;
  } const kCases[] = {
      {"letter at 1 unit per inch", 8500, 11000, 1, false},
      {"letter at 42 units per inch", 8500, 11000, 42, false},
      {"200 inches wide", 20000, 11000, 100, true},
      {"just over 200 inches wide", 20001, 11000, 100, false},
      {"just over 200 inches tall", 8500, 20001, 100, false},
  };
  ScratchDir dir;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PageDrawing page = SamplePage();
    page.width = c.width;
    page.height = c.height;
    const std::string path = dir.File("page.wmf");
    EOC_ASSERT_OK(WriteMetafile(page, path));
    // Patched in after writing, since the writer puts 1000 units per inch. The 200-inch case must
    // still read, so the checksum has to fit the patched header.
    testing::ClaimUnitsPerInch(path, c.units_per_inch);
    PageDrawing back;
    const Status s = ReadMetafile(path, back);
    EXPECT_EQ(s.ok(), c.read) << s.message();
    if (!c.read) {
      EXPECT_NE(s.message().find("page.wmf"), std::string::npos) << s.message();
      // Messages are in a one-byte encoding, where E1 is an a with an acute accent. The escape
      // ends before the s, which is no hexadecimal digit.
      EXPECT_NE(s.message().find("m\xE1s que cualquier papel"), std::string::npos) << s.message();
    }
  }
}

// Every cut of a page and every single damaged byte is read without a fault
// (the sanitizer build watches every read); a cut page is always an error,
// and whatever a damaged page reads as is written and read back the same.
TEST(Metafile, EveryCutAndEveryDamagedByteIsSafe) {
  ScratchDir dir;
  const std::string good = dir.File("good.wmf");
  EOC_ASSERT_OK(WriteMetafile(SamplePage(), good));
  const Bytes base = Load(good);
  const std::string path = dir.File("try.wmf");
  // From the empty file to the page short of its last byte; the whole page is not a cut.
  for (std::size_t n = 0; n < base.size(); ++n) {
    Store(path, Bytes(base.begin(), base.begin() + static_cast<std::ptrdiff_t>(n)));
    PageDrawing page;
    EXPECT_FALSE(ReadMetafile(path, page).ok()) << "cut at " << n;
  }
  for (std::size_t i = 0; i < base.size(); ++i) {
    // The lowest bit, the highest bit and all eight: small steps, sign changes and large jumps in
    // whatever field the byte belongs to.
    for (std::uint8_t flip : {std::uint8_t{0x01}, std::uint8_t{0x80}, std::uint8_t{0xFF}}) {
      Bytes b = base;
      b[i] ^= flip;
      Store(path, b);
      PageDrawing page;
      // A refusal is as good as a page here; what counts is that what is accepted survives another
      // round.
      if (!ReadMetafile(path, page).ok()) continue;
      const std::string again = dir.File("again.wmf");
      if (!WriteMetafile(page, again).ok()) continue;
      PageDrawing back;
      EOC_ASSERT_OK(ReadMetafile(again, back)) << "byte " << i;
      SCOPED_TRACE("byte " + std::to_string(i));
      ExpectSamePage(back, page);
    }
  }
}

// libwmf reads our pages: wmf2svg converts them and the drawing holds the
// page's texts.
TEST(Metafile, Wmf2svgReadsOurPages) {
  ScratchDir dir;
  const std::string wmf = dir.File("page.wmf");
  const std::string svg = dir.File("page.svg");
  EOC_ASSERT_OK(WriteMetafile(SamplePage(), wmf));
  // The quotes keep blanks in the paths from splitting the command; the tool's messages go to a
  // file in the scratch directory.
  const std::string command =
      "wmf2svg -o '" + svg + "' '" + wmf + "' 2>'" + dir.File("err.txt") + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::stringstream content;
  content << std::ifstream(svg).rdbuf();
  const std::string text = content.str();
  ASSERT_FALSE(text.empty());
  // The blanks inside must come through as written, three of them before 12.
  for (const char* want : {"ORDEN DE COMPRA", "Proveedor :", "Pagina   12"}) {
    EXPECT_NE(text.find(want), std::string::npos) << want;
  }
  EXPECT_NE(text.find("<line"), std::string::npos) << "the frame lines";
}

}  // namespace
}  // namespace eoc::platform
