#include "eoc/host_api/atomic_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#include "eoc/host_api/host.h"
#include "platform/files/regular_file.h"
#include "platform/files/system_error.h"
#include "platform/files/write_all.h"
#include "platform/run_tally.h"

namespace eoc::platform {
namespace {

struct Guarded {
  std::string path;
  dev_t dev;
  ino_t ino;
};

std::mutex g_guard_mu;
std::vector<Guarded> g_guarded;

// Whether the file `st` describes is a guarded one. A guarded file counts
// only while its own name still holds it: a journal that SQLite removed
// frees its inode number, which a file made later (another run's page copy)
// may get.
bool IsGuarded(const struct stat& st) {
  std::lock_guard<std::mutex> lock(g_guard_mu);
  for (const Guarded& g : g_guarded) {
    if (st.st_dev != g.dev || st.st_ino != g.ino) continue;
    struct stat now;
    if (::stat(g.path.c_str(), &now) == 0 && now.st_dev == g.dev && now.st_ino == g.ino)
      return true;
  }
  return false;
}

Status Refused(const std::string& path, const std::string& why) {
  return Status::IoError("no se escribe " + path + ": " + why);
}

// Tries at fresh names before giving up (each try is a new random name).
constexpr int kAttempts = 100;

std::string RandomSuffix() {
  static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char bytes[12];
  if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    // Only uniqueness matters here; O_EXCL keeps the name ours either way.
    static std::atomic<unsigned long> counter{0};
    const unsigned long n = counter++ ^ (static_cast<unsigned long>(::getpid()) << 20);
    std::memcpy(bytes, &n, sizeof n < sizeof bytes ? sizeof n : sizeof bytes);
  }
  std::string s;
  for (unsigned char b : bytes) s += kChars[b % (sizeof kChars - 1)];
  return s;
}

}  // namespace

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

void GuardFromOutput(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return;
  std::lock_guard<std::mutex> lock(g_guard_mu);
  g_guarded.push_back({path, st.st_dev, st.st_ino});
}

Status CheckOutputName(const std::string& path) {
  if (path.empty() || path.back() == '/') return Refused(path, "falta el nombre del archivo");
  // A name that cannot be looked up is no guarded file; it fails when the
  // file is made, saying why.
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return Status::Ok();
  if (S_ISLNK(st.st_mode)) {
    // The link is replaced, not followed; still, a link to a folder or a
    // device says the name was not meant for our file.
    if (::stat(path.c_str(), &st) != 0) return Status::Ok();  // a dangling link
    if (!S_ISREG(st.st_mode))
      return Refused(path, std::string("es un enlace a algo que ") + FileKind(st.st_mode));
  } else if (!S_ISREG(st.st_mode)) {
    return Refused(path, FileKind(st.st_mode));
  }
  if (IsGuarded(st))
    return Refused(path, "es un archivo que la ejecución lee (la base de datos o el módulo)");
  return Status::Ok();
}

AtomicFile::~AtomicFile() { Discard(); }

Status AtomicFile::Begin(const std::string& final_path) {
  Discard();
  if (kind_ == kOutput) {
    if (Status s = CheckOutputName(final_path); !s.ok()) return s;
  }
  final_ = final_path;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    NameTemp();
    // O_EXCL with O_CREAT never follows a link at the name; the umask
    // decides the permissions, as for any new file of the user. Open for
    // reading too, so that its writer may read back what it wrote.
    fd_ = ::open(temp_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd_ >= 0) {
      open_ = true;
      if (kind_ == kWorkFile) return Status::Ok();
      struct stat ours;
      if (::fstat(fd_, &ours) != 0) return FailBegin();
      dev_ = ours.st_dev;
      ino_ = ours.st_ino;
      return KeepWhoMayRead(fd_);
    }
    if (errno != EEXIST) break;
  }
  const int e = errno;
  temp_.clear();
  return SystemError(final_path, e);
}

Status AtomicFile::BeginAsLink(const std::string& final_path, const std::string& source,
                               int source_fd, bool& linked) {
  Discard();
  linked = false;
  if (kind_ == kOutput) {
    if (Status s = CheckOutputName(final_path); !s.ok()) return s;
  }
  struct stat src;
  if (::fstat(source_fd, &src) != 0) return Status::Ok();
  final_ = final_path;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    NameTemp();
    // Like O_EXCL, link(2) makes a new name or fails, and never follows a
    // link planted at the name.
    if (::link(source.c_str(), temp_.c_str()) == 0) {
      open_ = true;
      linked = true;
      dev_ = src.st_dev;
      ino_ = src.st_ino;
      return KeepWhoMayRead(source_fd);
    }
    if (errno != EEXIST) break;
  }
  // Another file system, or one without such names: the bytes are written
  // after all, and that write tells any failure of the folder.
  temp_.clear();
  return Status::Ok();
}

bool AtomicFile::LinkWhereFree(const std::string& final_path, const std::string& source) {
  Discard();
  // link(2) fails rather than replace or follow anything at the name, and
  // the name appears with the whole file: nothing is there to check or to
  // carry permissions over from, and no rename is needed.
  if (::link(source.c_str(), final_path.c_str()) != 0) return false;
  // The file's identity from the source's name, which no one else can
  // change (the final name's folder may be shared).
  struct stat src;
  if (::lstat(source.c_str(), &src) != 0) {
    ::unlink(final_path.c_str());
    return false;
  }
  final_ = final_path;
  placed_ = true;
  dev_ = src.st_dev;
  ino_ = src.st_ino;
  return true;
}

void AtomicFile::NameTemp() {
  const std::size_t slash = final_.rfind('/');
  temp_ = FolderOf(final_);
  temp_ += "/.";
  temp_.append(final_, slash == std::string::npos ? 0 : slash + 1);
  temp_ += '.';
  temp_ += RandomSuffix();
  temp_ += ".tmp";
}

int AtomicFile::ReleaseFd() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

Status AtomicFile::Write(std::string_view bytes) {
  if (fd_ < 0) return SystemError(final_, EBADF);
  if (const int error = WriteAll(fd_, bytes); error != 0) return SystemError(final_, error);
  return Status::Ok();
}

// The user's choice of who may read the file outlives our replacing it.
Status AtomicFile::KeepWhoMayRead(int fd) {
  struct stat old;
  if (::lstat(final_.c_str(), &old) != 0 || !S_ISREG(old.st_mode)) return Status::Ok();
  if (::geteuid() == 0 && ::fchown(fd, old.st_uid, old.st_gid) != 0) return FailBegin();
  if (::fchmod(fd, old.st_mode & 0777) != 0) return FailBegin();  // never set-id bits
  return Status::Ok();
}

Status AtomicFile::FailBegin() {
  Status s = SystemError(final_, errno);
  Discard();
  return s;
}

Status AtomicFile::Commit() {
  if (placed_) {
    placed_ = false;
    if (kind_ == kOutput) RecordWrittenFile(final_, dev_, ino_);
    return Status::Ok();
  }
  if (!open_) return SystemError(final_, EBADF);
  // The name may have changed meanwhile.
  Status s = kind_ == kOutput ? CheckOutputName(final_) : Status::Ok();
  if (fd_ >= 0 && ::close(fd_) != 0 && s.ok()) s = SystemError(final_, errno);
  fd_ = -1;
  if (s.ok() && ::rename(temp_.c_str(), final_.c_str()) != 0) s = SystemError(final_, errno);
  if (!s.ok()) {
    Discard();
    return s;
  }
  open_ = false;
  temp_.clear();
  if (kind_ == kOutput) RecordWrittenFile(final_, dev_, ino_);
  return Status::Ok();
}

void AtomicFile::Discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (placed_) {
    // Only while the name still holds the file this made there.
    struct stat st;
    if (::lstat(final_.c_str(), &st) == 0 && st.st_dev == dev_ && st.st_ino == ino_)
      ::unlink(final_.c_str());
    placed_ = false;
  }
  if (open_) ::unlink(temp_.c_str());
  open_ = false;
  temp_.clear();
}

}  // namespace eoc::platform
