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
  path = NameOf(page_number);
  Status s = WriteMetafile(page, path);
  if (s.ok()) written_.push_back(page_number);
  return s;
}

std::string PageFiles::NameOf(int page_number) const {
  char name[32];
  std::snprintf(name, sizeof name, "/page%04d.wmf", page_number);
  return dir_ + name;
}

std::vector<std::string> PageFiles::files() const {
  std::vector<std::string> names;
  names.reserve(written_.size());
  for (int n : written_) names.push_back(NameOf(n));
  return names;
}

}  // namespace eoc::platform
