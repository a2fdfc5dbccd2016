// The page images of one report: a private temporary directory (under
// TMPDIR, else /tmp) made on the first page, files page0001.wmf, ... in it,
// and the whole directory removed when the object goes away.
#pragma once

#include <string>
#include <vector>

#include "platform/metafile/page.h"
#include "platform/status.h"

namespace eoc::platform {

class PageFiles {
 public:
  PageFiles() = default;
  PageFiles(const PageFiles&) = delete;
  PageFiles& operator=(const PageFiles&) = delete;
  ~PageFiles();

  // Writes the page; on success `path` is its file name.
  Status Write(const PageDrawing& page, int page_number, std::string& path);
  const std::vector<std::string>& files() const { return files_; }
  const std::string& directory() const { return dir_; }

 private:
  std::string dir_;
  std::vector<std::string> files_;
};

}  // namespace eoc::platform
