// The page reader on arbitrary files: it answers with a page or an error,
// never a crash; a page it reads, written again and read back, is the same
// page.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/metafile/page.h"

namespace {

using eoc::platform::PageDrawing;

std::string g_in, g_out;

bool SamePage(const PageDrawing& a, const PageDrawing& b) {
  if (a.width != b.width || a.height != b.height) return false;
  if (a.texts.size() != b.texts.size() || a.lines.size() != b.lines.size() ||
      a.images.size() != b.images.size())
    return false;
  for (std::size_t i = 0; i < a.texts.size(); ++i) {
    const auto &x = a.texts[i], &y = b.texts[i];
    if (x.x != y.x || x.y != y.y || !(x.font == y.font) || x.text != y.text) return false;
  }
  for (std::size_t i = 0; i < a.lines.size(); ++i) {
    const auto &x = a.lines[i], &y = b.lines[i];
    if (x.x1 != y.x1 || x.y1 != y.y1 || x.x2 != y.x2 || x.y2 != y.y2) return false;
  }
  for (std::size_t i = 0; i < a.images.size(); ++i) {
    const auto &x = a.images[i], &y = b.images[i];
    if (x.x != y.x || x.y != y.y || x.w != y.w || x.h != y.h || x.pixel_w != y.pixel_w ||
        x.pixel_h != y.pixel_h || x.bgr != y.bgr)
      return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // In TMPDIR, which scripts/fuzz points into the build folder.
  const std::string base =
      (std::filesystem::temp_directory_path() / ("eoc-wmf-fuzz-" + std::to_string(getpid())))
          .string();
  g_in = base + "-in.wmf";
  g_out = base + "-out.wmf";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::FILE* f = std::fopen(g_in.c_str(), "wb");
  if (!f) std::abort();
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  PageDrawing page;
  if (!eoc::platform::ReadMetafile(g_in, page).ok()) return 0;
  if (!eoc::platform::WriteMetafile(page, g_out).ok()) return 0;
  PageDrawing again;
  if (!eoc::platform::ReadMetafile(g_out, again).ok() || !SamePage(page, again)) {
    std::fprintf(stderr, "a page read and written again does not read back the same\n");
    std::abort();
  }
  return 0;
}
