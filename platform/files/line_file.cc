// The line file: a text-line file that addresses, at each operation, the
// file whose name is in its name buffer at that moment.
//
// Sharing modes are kept with flock(2) locks, which every line file of every
// thread and process honours (programs that take no lock are not kept out):
//   deny all, or deny write while we write   -> LOCK_EX
//   deny write while we only read            -> LOCK_SH
//   deny none                                -> no lock
// A lock that another open holds fails the open at once (no waiting).
//
// Only regular files are opened (a FIFO or a device named here would hang a
// run or be written into), and every file is written through AtomicFile.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "eoc/host_api/atomic_file.h"
#include "eoc/host_api/host_path.h"
#include "eoc/host_api/windows1252.h"
#include "eoc/output.h"
#include "platform/files/durable.h"
#include "platform/files/regular_file.h"
#include "platform/files/system_error.h"
#include "platform/files/work_folders.h"
#include "platform/files/write_all.h"

namespace eoc::host {
namespace {

// Error codes of the line file besides the system's errno values.
constexpr int kInUse = EWOULDBLOCK;
using platform::kNotRegular;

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
  // The syncs its copies put off are done before it goes. No run is there
  // to record them or tell a failure: a run through eoc::Run flushed at its
  // end.
  ~PosixLineFile() override {
    CloseFd();
    platform::FlushDeferredSyncs(/*record=*/false).IgnoreFailure();
  }

  void Open(int mode) override {
    CloseFd();
    const std::string path = Path();
    const int access = mode & 0xF;
    const int fd =
        platform::OpenRegularFile(path, OpenFlags(access) | (access != 0 ? O_NOFOLLOW : 0));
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

  // Ends a file begun by Create(): it replaces the named file only when
  // every append reached it. A file made here may name the copies made
  // before it (the export's index does), so their put-off syncs are done
  // first, and a failure of theirs keeps the file from taking its name.
  void Close() override {
    CloseFd();
    if (!creating_) return Succeed();
    creating_ = false;
    if (!appends_failed_) {
      platform::Status s = platform::FlushDeferredSyncs();
      if (s.ok()) s = created_.Commit();
      if (!s.ok()) {
        created_.Discard();
        return Fail(s);
      }
      return Succeed();
    }
    created_.Discard();
    Fail(platform::Status::IoError(Path() + ": no se pudo escribir entero; queda como estaba"));
  }

  std::int64_t Bytes() override {
    struct stat st;
    if (fd_ < 0) return Fail(EBADF, Path()), 0;
    if (::fstat(fd_, &st) != 0) return Fail(errno, Path()), 0;
    Succeed();
    return static_cast<std::int64_t>(st.st_size);
  }

  // The copy replaces the target only when whole. A run's work file (a
  // page image) is never changed once written, so its copy is a second name
  // of it where the file system allows, and its bytes are not written again;
  // such a copy's syncs are put off to the next Close of a created file or
  // the run's end, not paid a copy at a time.
  void Copy(std::string_view new_name) override {
    const platform::DeferredLinkSyncs deferred;
    const std::string from = Path();
    const std::string to = platform::SystemPath(new_name);
    // A work file is in the run's own folder, which no one else can open,
    // and the run holds none of its files while it copies them: where the
    // name is free, it is the copy at once.
    if (platform::InWorkFolder(from)) {
      platform::AtomicFile placed;
      if (placed.LinkWhereFree(to, from)) {
        if (const platform::Status s = placed.Commit(); !s.ok()) return Fail(s);
        return Succeed();
      }
    }
    const int in = platform::OpenRegularFile(from, O_RDONLY);
    if (in < 0) return Fail(errno, from);
    if (::flock(in, LOCK_SH | LOCK_NB) != 0) {  // the source must not be held deny-all
      const int e = errno;
      ::close(in);
      return Fail(e, from);
    }
    platform::AtomicFile out;
    bool linked = false;
    platform::Status s = platform::InWorkFolder(from) ? out.BeginAsLink(to, from, in, linked)
                                                      : platform::Status::Ok();
    if (s.ok() && !linked) {
      s = out.Begin(to);
      if (s.ok()) s = CopyBytes(in, out, to);
    }
    if (s.ok()) s = out.Commit();
    ::close(in);
    if (!s.ok()) return Fail(s);
    Succeed();
  }

  void Remove() override {
    const std::string path = Path();
    if (::unlink(path.c_str()) != 0) return Fail(errno, path);
    Succeed();
  }

  // A new, empty file that takes the name at Close(); appends go to it.
  void Create() override {
    CloseFd();
    if (creating_) created_.Discard();
    creating_ = false;
    const platform::Status s = created_.Begin(Path());
    if (!s.ok()) return Fail(s);
    creating_ = true;
    appends_failed_ = false;
    Succeed();
  }

  void Append() override {
    std::string line(STRING.trimmed());
    line += "\r\n";
    if (creating_) {
      const platform::Status s = created_.Write(line);
      if (s.ok()) return Succeed();
      appends_failed_ = true;
      return Fail(s);
    }
    if (fd_ < 0) return Fail(EBADF, Path());
    if (::lseek(fd_, 0, SEEK_END) < 0) return Fail(errno, Path());
    if (const int error = platform::WriteAll(fd_, line); error != 0) return Fail(error, Path());
    Succeed();
  }

  int ErrorCode() const override { return error_; }
  // Host text, like every text the module holds.
  std::string ErrorMessage() const override {
    bool lossy = false;
    return platform::Utf8To1252(message_, lossy);
  }

 private:
  std::string Path() const { return platform::SystemPath(name_.view()); }

  // `to` names the copy in a failed read; the copy names itself in a failed
  // write.
  static platform::Status CopyBytes(int in, platform::AtomicFile& out, const std::string& to) {
    char buf[1 << 16];
    for (;;) {
      const ssize_t n = ::read(in, buf, sizeof buf);
      if (n == 0) return platform::Status::Ok();
      if (n < 0) {
        if (errno == EINTR) continue;
        return platform::SystemError(to, errno);
      }
      if (platform::Status s = out.Write(std::string_view(buf, static_cast<std::size_t>(n)));
          !s.ok())
        return s;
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
    message_ = path + ": " +
               (e == kInUse        ? "el archivo esta en uso"
                : e == kNotRegular ? "no es un archivo regular"
                                   : platform::SystemErrorText(error_));
  }
  // A failure whose message already names the file and the reason.
  void Fail(const platform::Status& s) {
    error_ = EIO;
    message_ = s.message();
  }

  const Text<255>& name_;
  int fd_ = -1;
  platform::AtomicFile created_;  // the file Create() began, while creating_
  bool creating_ = false;
  bool appends_failed_ = false;
  int error_ = 0;
  std::string message_;
};

}  // namespace

std::unique_ptr<LineFile> NewLineFile(const Text<255>& name) {
  return std::make_unique<PosixLineFile>(name);
}

bool FileExists(std::string_view path) {
  const std::string p = platform::SystemPath(path);
  struct stat st;
  return !p.empty() && ::stat(p.c_str(), &st) == 0;
}

}  // namespace eoc::host
