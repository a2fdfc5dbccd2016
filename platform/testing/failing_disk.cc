#include "platform/testing/failing_disk.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace eoc::test {
namespace {

// The file system's size: far more than the tmpfs holds, so ext4 always
// sees room.
constexpr long kImageMib = 64;

}  // namespace

FailingDisk::FailingDisk(long room_kib)
    : backing_path_(dir_.File("backing")), mounted_path_(dir_.File("disk")) {
  if (::geteuid() != 0) {
    error_ = "a loop device needs root";
    return;
  }
  std::filesystem::create_directory(backing_path_);
  std::filesystem::create_directory(mounted_path_);
  // Roomy while mkfs writes (little, with lazy initialisation and no
  // journal) and the file system is mounted; then shrunk to what that used
  // and `room_kib` more.
  if (::mount("tmpfs", backing_path_.c_str(), "tmpfs", 0, "size=8m,mode=0700") != 0) {
    error_ = std::string("mount -t tmpfs: ") + std::strerror(errno);
    return;
  }
  backing_ = true;
  const std::string image = backing_path_ + "/disk.img";
  if (!Run("truncate -s " + std::to_string(kImageMib) + "M " + image) ||
      !Run("mkfs.ext4 -q -F -O ^has_journal -N 64 -E lazy_itable_init=1,nodiscard " + image) ||
      !Run("mount -t ext4 -o loop,errors=continue " + image + " " + mounted_path_))
    return;
  mounted_ = true;
  // What mounting wrote reaches the backing file before it is measured.
  const int fs_fd = ::open(mounted_path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fs_fd >= 0) {
    ::syncfs(fs_fd);
    ::close(fs_fd);
  }
  struct statvfs st;
  if (::statvfs(backing_path_.c_str(), &st) != 0) {
    error_ = std::string("statvfs: ") + std::strerror(errno);
    return;
  }
  const long used_kib = static_cast<long>((st.f_blocks - st.f_bfree) * st.f_frsize / 1024);
  const std::string size = "size=" + std::to_string(used_kib + room_kib) + "k";
  if (::mount("tmpfs", backing_path_.c_str(), "tmpfs", MS_REMOUNT, size.c_str()) != 0)
    error_ = "mount -o remount," + size + ": " + std::strerror(errno);
}

FailingDisk::~FailingDisk() {
  // Unmounting the loop mount detaches its device (mount -o loop sets it to
  // clear itself).
  if (mounted_ && ::umount2(mounted_path_.c_str(), 0) != 0)
    ::umount2(mounted_path_.c_str(), MNT_DETACH);
  if (backing_ && ::umount2(backing_path_.c_str(), 0) != 0)
    ::umount2(backing_path_.c_str(), MNT_DETACH);
}

bool FailingDisk::Run(const std::string& command) {
  const int status = std::system((command + " >/dev/null 2>&1").c_str());
  if (status == 0) return true;
  error_ = command + ": exit status " + std::to_string(status);
  return false;
}

}  // namespace eoc::test
