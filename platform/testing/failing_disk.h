// A real disk that takes writes and then cannot keep them: an ext4 file
// system on a loop device whose backing file lies on a small tmpfs. write(2)
// succeeds (ext4 sees room), and the data's writeback fails when the tmpfs
// is full, so fdatasync(2) returns an error as on a failing disk. Needs root
// (mount, loop devices) and mkfs.ext4; error() says why it could not be made.
#pragma once

#include <string>

#include "platform/testing/testing.h"

namespace eoc::test {

class FailingDisk {
 public:
  // `room_kib`: how much more the backing tmpfs holds once the file system
  // is made; data beyond it never reaches the "disk".
  explicit FailingDisk(long room_kib);
  ~FailingDisk();
  FailingDisk(const FailingDisk&) = delete;
  FailingDisk& operator=(const FailingDisk&) = delete;

  // Empty when mounted; otherwise what failed.
  const std::string& error() const { return error_; }
  // The mounted file system's folder.
  const std::string& path() const { return mounted_path_; }

 private:
  bool Run(const std::string& command);

  TempDir dir_;
  std::string backing_path_, mounted_path_, error_;
  bool backing_ = false, mounted_ = false;
};

}  // namespace eoc::test
