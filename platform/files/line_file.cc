// The line file: a text-line file that addresses, at each operation, the
// file whose name is in its name buffer at that moment.
//
// Sharing modes are kept with flock(2) locks, which every line file of every
// thread and process honours (programs that take no lock are not kept out):
//   deny all, or deny write while we write   -> LOCK_EX
//   deny write while we only read            -> LOCK_SH
//   deny none                                -> no lock
// A lock that another open holds fails the open at once (no waiting).
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

#include "eoc01/host/output.h"
#include "platform/files/system_error.h"

namespace eoc::host {
namespace {

// Error codes of the line file besides the system's errno values.
constexpr int kInUse = EWOULDBLOCK;

int OpenFlags(int access) {
  switch (access) {
    case 1:
      return O_WRONLY;
    case 2:
      return O_RDWR;
    default:
      return O_RDONLY;
  }
}

int LockFor(int access, int sharing) {
  const bool writes = access != 0;
  switch (sharing) {
    case 1:  // deny all
    case 3:  // deny read
      return LOCK_EX;
    case 2:  // deny write
      return writes ? LOCK_EX : LOCK_SH;
    default:
      return 0;
  }
}

class PosixLineFile : public LineFile {
 public:
  explicit PosixLineFile(const Text<255>& name) : name_(name) { STRING.Clear(); }
  ~PosixLineFile() override { CloseFd(); }

  void Open(int mode) override {
    CloseFd();
    const std::string path = Path();
    const int fd = ::open(path.c_str(), OpenFlags(mode & 0xF) | O_CLOEXEC);
    if (fd < 0) return Fail(errno, path);
    const int lock = LockFor(mode & 0xF, (mode >> 4) & 0xF);
    if (lock != 0 && ::flock(fd, lock | LOCK_NB) != 0) {
      const int e = errno;
      ::close(fd);
      return Fail(e, path);
    }
    fd_ = fd;
    Succeed();
  }

  void Close() override {
    CloseFd();
    Succeed();
  }

  std::int64_t Bytes() override {
    struct stat st;
    if (fd_ < 0) return Fail(EBADF, Path()), 0;
    if (::fstat(fd_, &st) != 0) return Fail(errno, Path()), 0;
    Succeed();
    return static_cast<std::int64_t>(st.st_size);
  }

  // Written under a temporary name beside the target and renamed over it, so
  // the target is either the old file or the complete copy.
  void Copy(std::string_view new_name) override {
    const std::string from = Path();
    const std::string to(TrimRight(new_name));
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return Fail(errno, from);
    if (::flock(in, LOCK_SH | LOCK_NB) != 0) {  // the source must not be held deny-all
      const int e = errno;
      ::close(in);
      return Fail(e, from);
    }
    std::string temp;
    const int out = CreateTemp(to, temp);
    if (out < 0) {
      const int e = errno;
      ::close(in);
      return Fail(e, to);
    }
    int e = CopyBytes(in, out);
    if (::close(out) != 0 && e == 0) e = errno;
    ::close(in);
    if (e == 0 && ::rename(temp.c_str(), to.c_str()) != 0) e = errno;
    if (e != 0) {
      ::unlink(temp.c_str());
      return Fail(e, to);
    }
    Succeed();
  }

  void Remove() override {
    const std::string path = Path();
    if (::unlink(path.c_str()) != 0) return Fail(errno, path);
    Succeed();
  }

  // An empty file, replacing any file of that name; left closed.
  void Create() override {
    const std::string path = Path();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return Fail(errno, path);
    ::close(fd);
    Succeed();
  }

  void Append() override {
    if (fd_ < 0) return Fail(EBADF, Path());
    std::string line(STRING.trimmed());
    line += "\r\n";
    if (::lseek(fd_, 0, SEEK_END) < 0) return Fail(errno, Path());
    const char* p = line.data();
    std::size_t left = line.size();
    while (left > 0) {
      const ssize_t n = ::write(fd_, p, left);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return Fail(errno, Path());
      p += n;
      left -= static_cast<std::size_t>(n);
    }
    Succeed();
  }

  int ErrorCode() const override { return error_; }
  std::string ErrorMessage() const override { return message_; }

 private:
  std::string Path() const { return std::string(name_.trimmed()); }

  static int CopyBytes(int in, int out) {
    char buf[1 << 16];
    for (;;) {
      const ssize_t n = ::read(in, buf, sizeof buf);
      if (n == 0) return 0;
      if (n < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      for (ssize_t done = 0; done < n;) {
        const ssize_t w = ::write(out, buf + done, static_cast<std::size_t>(n - done));
        if (w < 0 && errno == EINTR) continue;
        if (w < 0) return errno;
        done += w;
      }
    }
  }

  // A new file beside `target` with a name no other copy uses; made with
  // the usual permissions (umask applies).
  static int CreateTemp(const std::string& target, std::string& temp) {
    static std::atomic<unsigned> counter{0};
    for (;;) {
      temp = target + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
      const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd >= 0 || errno != EEXIST) return fd;
    }
  }

  void CloseFd() {
    if (fd_ >= 0) ::close(fd_);  // releases the lock
    fd_ = -1;
  }
  void Succeed() {
    error_ = 0;
    message_.clear();
  }
  void Fail(int e, const std::string& path) {
    error_ = e != 0 ? e : EIO;
    message_ = path + ": " + (e == kInUse ? "el archivo esta en uso" : platform::SystemErrorText(error_));
  }

  const Text<255>& name_;
  int fd_ = -1;
  int error_ = 0;
  std::string message_;
};

}  // namespace

std::unique_ptr<LineFile> NewLineFile(const Text<255>& name) {
  return std::make_unique<PosixLineFile>(name);
}

bool FileExists(std::string_view path) {
  const std::string p(TrimRight(path));
  struct stat st;
  return !p.empty() && ::stat(p.c_str(), &st) == 0;
}

}  // namespace eoc::host
