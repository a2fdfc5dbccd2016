// eoc-fuzz-seeds DIR: writes page images of the kinds the report engine
// writes (texts in several fonts with accents, lines, a picture) as the
// starting corpus of the page-reader fuzzer.
#include <cstdio>
#include <string>

#include "platform/metafile/page.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: eoc-fuzz-seeds DIR\n");
    return 1;
  }
  using namespace eoc::platform;
  const std::string dir = argv[1];
  PageDrawing empty;
  PageDrawing texts;
  texts.texts.push_back({281, 125, {}, "ORDEN DE COMPRA"});
  texts.texts.push_back({2250, 271, {"Arial", 12, 700, true, true}, "Direcci\xF3n: Calle 5"});
  texts.texts.push_back({500, 900, {"Arial", 9, 400, false, false}, "A\361adir 1,234.50"});
  PageDrawing lines = texts;
  lines.lines.push_back({10, 21, 7895, 21});
  lines.lines.push_back({10, 21, 10, 511});
  PageDrawing picture = lines;
  DrawImage img;
  img.x = 104;
  img.y = 146;
  img.w = 865;
  img.h = 573;
  img.pixel_w = 3;
  img.pixel_h = 2;
  img.bgr.assign(2 * 12, 0x80);  // rows of 9 bytes padded to 12
  picture.images.push_back(img);
  PageDrawing landscape = lines;
  landscape.width = 11000;
  landscape.height = 8500;
  const PageDrawing* pages[] = {&empty, &texts, &lines, &picture, &landscape};
  int n = 0;
  for (const PageDrawing* p : pages) {
    const std::string path = dir + "/page" + std::to_string(++n) + ".wmf";
    const Status s = WriteMetafile(*p, path);
    if (!s.ok()) {
      std::fprintf(stderr, "%s: %s\n", path.c_str(), s.message().c_str());
      return 1;
    }
  }
  return 0;
}
