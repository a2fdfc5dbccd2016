// Pages and scratch directories shared by the metafile tests.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/metafile/page.h"

namespace eoc::platform::testing {

// A fresh directory, removed with everything in it at the end of its scope.
class ScratchDir {
 public:
  ScratchDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "eoc-metafile-XXXXXX").string();
    path_ = mkdtemp(tmpl.data());
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string File(const std::string& name) const { return (path_ / name).string(); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Makes the page image at `path` claim `units` units per inch in its
// placeable header (its checksum made again), its frame as it was: with a
// few units per inch, a page larger than any paper.
inline void ClaimUnitsPerInch(const std::string& path, std::uint16_t units) {
  std::ifstream in(path, std::ios::binary);
  std::string b{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (b.size() < 22) return;
  auto put16 = [&b](std::size_t at, std::uint16_t v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>(v >> 8);
  };
  put16(14, units);
  std::uint16_t sum = 0;
  for (std::size_t at = 0; at < 20; at += 2)
    sum ^= static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                      static_cast<unsigned char>(b[at + 1]) << 8);
  put16(20, sum);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << b;
}

// A small bitmap with a distinct colour per pixel, rows padded to 4 bytes.
inline DrawImage TestImage(int x, int y, int w, int h, int pixel_w, int pixel_h) {
  DrawImage im{x, y, w, h, pixel_w, pixel_h, {}};
  const int stride = (pixel_w * 3 + 3) / 4 * 4;
  im.bgr.assign(static_cast<std::size_t>(stride) * pixel_h, 0);
  for (int r = 0; r < pixel_h; ++r) {
    for (int c = 0; c < pixel_w; ++c) {
      std::uint8_t* p = &im.bgr[static_cast<std::size_t>(r) * stride + 3 * c];
      p[0] = static_cast<std::uint8_t>(10 * c + 1);
      p[1] = static_cast<std::uint8_t>(20 * r + 2);
      p[2] = static_cast<std::uint8_t>(200);
    }
  }
  return im;
}

// A page like the report's: a title, accented captions in several fonts,
// framing lines and a logo.
inline PageDrawing SamplePage() {
  PageDrawing page;
  const PageFont regular;
  const PageFont title{"Arial", 12, 700, true, true};
  const PageFont caption{"Arial", 8, 700, false, true};
  page.texts = {
      {5239, 208, title, "ORDEN DE COMPRA"},
      {2531, 396, regular, "Direcci\xF3n: "},
      {2760, 542, regular, "Tel\351fono: "},
      {520, 1300, caption, "Proveedor :"},
      {1100, 1300, regular, "Compa\361\355a Andina S.A."},
      {7104, 260, regular, "Pagina   12"},
      {300, 3000, PageFont{"Liberation Sans", 9, 400, false, false}, "Cotizaci\xF3n Nro.:"},
  };
  page.lines = {{260, 948, 8145, 948}, {250, 948, 250, 2448}, {8146, 948, 8146, 2448}};
  page.images = {TestImage(385, 271, 865, 573, 5, 3)};
  return page;
}

}  // namespace eoc::platform::testing
