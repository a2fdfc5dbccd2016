#include "platform/report/page_files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace eoc::platform {

PageFiles::~PageFiles() {
  if (dir_.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

Status PageFiles::Write(const PageDrawing& page, int page_number, std::string& path) {
  if (dir_.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/eoc-pages-XXXXXX";
    if (!::mkdtemp(pattern.data()))
      return Status::Error("cannot make a directory for the page images (" + pattern +
                           "): " + std::strerror(errno));
    dir_ = pattern;
  }
  char name[32];
  std::snprintf(name, sizeof name, "/page%04d.wmf", page_number);
  path = dir_ + name;
  Status s = WriteMetafile(page, path);
  if (s.ok()) files_.push_back(path);
  return s;
}

}  // namespace eoc::platform
