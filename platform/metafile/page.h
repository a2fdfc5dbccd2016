// One laid-out page as drawing operations, in thousandths of an inch from
// the top-left corner of the paper. The report engine produces it; the
// metafile writer turns it into a page image; the reader gives it back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "eoc/status.h"

namespace eoc::platform {

struct PageFont {
  std::string typeface = "Arial";
  int size_pt = 8;   // points
  int weight = 400;  // 400 regular, 700 bold
  bool italic = false;
  bool underline = false;
  bool operator==(const PageFont&) const = default;
};

struct DrawText {
  int x = 0, y = 0;  // top-left of the text cell
  PageFont font;
  std::string text;  // Windows-1252
};

struct DrawLine {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// A picture as a 24-bit bottom-up device-independent bitmap, stretched into
// the rectangle.
struct DrawImage {
  int x = 0, y = 0, w = 0, h = 0;
  int pixel_w = 0, pixel_h = 0;
  std::vector<std::uint8_t> bgr;  // rows bottom-up, each padded to 4 bytes
};

struct PageDrawing {
  int width = 8500, height = 11000;  // paper, thousandths of an inch
  std::vector<DrawText> texts;
  std::vector<DrawLine> lines;
  std::vector<DrawImage> images;
};

// Writes `page` as a placeable Windows metafile (one logical unit per
// thousandth of an inch). Writes to a temporary name first and renames, so a
// page file is either complete or absent.
Status WriteMetafile(const PageDrawing& page, const std::string& path);
// Its first step alone, so that a report's page is encoded where it is laid
// out and written by the page writer (platform/report/page_files): fails,
// leaving `bytes` empty, for a page no metafile can hold.
Status EncodeMetafile(const PageDrawing& page, std::vector<std::uint8_t>& bytes);

// Reads a metafile written by WriteMetafile back into drawing operations.
Status ReadMetafile(const std::string& path, PageDrawing& page);

}  // namespace eoc::platform
