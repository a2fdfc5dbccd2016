// The page images of one report: a private temporary directory (under
// TMPDIR, else /tmp, named eoc-pages-PID-XXXXXX) made on the first page,
// files page0001.wmf, ... in it, and the pages removed when the object goes
// away. While a KeptPageFolders lives, the emptied directory stays for the
// next report made on the same thread (the thread that makes and destroys
// the object; pages may be written from another).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "eoc/host_api/page_folders.h"
#include "eoc/status.h"
#include "platform/metafile/page.h"

namespace eoc::platform {

class PageFiles {
 public:
  // Takes the thread's emptied folder, when it has one.
  PageFiles();
  PageFiles(const PageFiles&) = delete;
  PageFiles& operator=(const PageFiles&) = delete;
  ~PageFiles();

  // Writes the page EncodeMetafile made (`encoded` its outcome); `path` is
  // the page's file name, also on failure.
  Status WriteEncoded(const Status& encoded, const std::vector<std::uint8_t>& bytes,
                      int page_number, std::string& path);
  // The names of the pages written, in order (made when asked: a report
  // keeps only the numbers of its pages).
  std::vector<std::string> files() const;
  bool empty() const { return written_.empty(); }
  const std::string& directory() const { return dir_; }

 private:
  std::string NameOf(int page_number) const;
  static Status WriteNew(const Status& encoded, const std::vector<std::uint8_t>& bytes,
                         const std::string& path);

  std::string dir_;
  std::vector<int> written_;  // page numbers whose file was written
};

}  // namespace eoc::platform
