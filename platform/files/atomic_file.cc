#include "eoc/host_api/atomic_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

#include "eoc/host_api/host.h"
#include "platform/files/durable.h"
#include "platform/files/regular_file.h"
#include "platform/files/system_error.h"
#include "platform/files/write_all.h"
#include "platform/run_tally.h"
#include "platform/runtime/mutex.h"

namespace eoc::platform {
namespace {

struct Guarded {
  std::string path;
  dev_t dev;
  ino_t ino;
};

Mutex g_guard_mu;
std::vector<Guarded> g_guarded EOC_GUARDED_BY(g_guard_mu);

// Whether the file `st` describes is a guarded one. A guarded file counts
// only while its own name still holds it: a journal that SQLite removed
// frees its inode number, which a file made later (another run's page copy)
// may get.
bool IsGuarded(const struct stat& st) {
  MutexLock lock(&g_guard_mu);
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

// An output's data reaches the disk; a work file is scratch.
Status SyncOutput(AtomicFile::Kind kind, int fd, const std::string& final_path) {
  return kind == AtomicFile::kOutput ? SyncData(fd, final_path) : Status::Ok();
}

// The output `path` (the file `dev`, `ino`) is whole at its name; the name
// reaches the disk with its folder, now or with the thread's put-off syncs,
// and then the output counts as the run's.
Status Placed(bool deferred, const std::string& path, dev_t dev, ino_t ino) {
  if (deferred) return DeferSyncsOf(path, dev, ino);
  RecordWrittenFile(path, dev, ino);
  return SyncFolder(FolderOf(path));
}

// Syncs the data of the work file `source`, which `final_path` is to name.
bool SyncSource(const std::string& source, const std::string& final_path) {
  const int fd = ::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = SyncData(fd, final_path).ok();
  ::close(fd);
  return synced;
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
  MutexLock lock(&g_guard_mu);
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

struct AtomicFile::State {
  Kind kind_;
  std::string final_, temp_;
  int fd_ = -1;
  dev_t dev_ = 0;
  ino_t ino_ = 0;
  bool open_ = false;      // temp_ exists and is ours
  bool placed_ = false;    // final_ was free and is already our file's name
  bool deferred_ = false;  // a link whose syncs the thread does later (DeferredLinkSyncs)
};

AtomicFile::AtomicFile(Kind kind) : s_(std::make_unique<State>(State{.kind_ = kind})) {}

AtomicFile::~AtomicFile() { Discard(); }

int AtomicFile::fd() const { return s_->fd_; }

Status AtomicFile::Begin(const std::string& final_path) {
  Discard();
  if (s_->kind_ == kOutput) {
    if (Status s = CheckOutputName(final_path); !s.ok()) return s;
  }
  s_->final_ = final_path;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    NameTemp();
    // O_EXCL with O_CREAT never follows a link at the name; the umask
    // decides the permissions, as for any new file of the user. Open for
    // reading too, so that its writer may read back what it wrote.
    s_->fd_ = ::open(s_->temp_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (s_->fd_ >= 0) {
      s_->open_ = true;
      if (s_->kind_ == kWorkFile) return Status::Ok();
      struct stat ours;
      if (::fstat(s_->fd_, &ours) != 0) return FailBegin();
      s_->dev_ = ours.st_dev;
      s_->ino_ = ours.st_ino;
      return KeepWhoMayRead(s_->fd_);
    }
    if (errno != EEXIST) break;
  }
  const int e = errno;
  s_->temp_.clear();
  return SystemError(final_path, e);
}

Status AtomicFile::BeginAsLink(const std::string& final_path, const std::string& source,
                               int source_fd, bool& linked) {
  Discard();
  linked = false;
  if (s_->kind_ == kOutput) {
    if (Status s = CheckOutputName(final_path); !s.ok()) return s;
  }
  struct stat src;
  if (::fstat(source_fd, &src) != 0) return Status::Ok();
  s_->final_ = final_path;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    NameTemp();
    // Like O_EXCL, link(2) makes a new name or fails, and never follows a
    // link planted at the name.
    if (::link(source.c_str(), s_->temp_.c_str()) == 0) {
      s_->open_ = true;
      linked = true;
      s_->dev_ = src.st_dev;
      s_->ino_ = src.st_ino;
      s_->deferred_ = s_->kind_ == kOutput && LinkSyncsDeferred();
      // The work file was never synced; as an output's data it must be
      // before its name takes it (put off: before anything names the copy).
      if (Status s = s_->deferred_ ? Status::Ok() : SyncOutput(s_->kind_, source_fd, final_path);
          !s.ok()) {
        Discard();
        return s;
      }
      return KeepWhoMayRead(source_fd);
    }
    if (errno != EEXIST) break;
  }
  // Another file system, or one without such names: the bytes are written
  // after all, and that write tells any failure of the folder.
  s_->temp_.clear();
  return Status::Ok();
}

bool AtomicFile::LinkWhereFree(const std::string& final_path, const std::string& source) {
  Discard();
  // The work file was never synced: as an output its data must reach the
  // disk before the name appears. One that cannot is copied instead, and
  // that copy's commit tells why. A name already taken is left to the
  // caller's other way (BeginAsLink), which syncs: not twice.
  struct stat taken;
  if (::lstat(final_path.c_str(), &taken) == 0) return false;
  const bool deferred = s_->kind_ == kOutput && LinkSyncsDeferred();
  if (s_->kind_ == kOutput && !deferred && !SyncSource(source, final_path)) return false;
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
  s_->final_ = final_path;
  s_->placed_ = true;
  s_->deferred_ = deferred;
  s_->dev_ = src.st_dev;
  s_->ino_ = src.st_ino;
  return true;
}

void AtomicFile::NameTemp() {
  const std::size_t slash = s_->final_.rfind('/');
  s_->temp_ = FolderOf(s_->final_);
  s_->temp_ += "/.";
  s_->temp_.append(s_->final_, slash == std::string::npos ? 0 : slash + 1);
  s_->temp_ += '.';
  s_->temp_ += RandomSuffix();
  s_->temp_ += ".tmp";
}

int AtomicFile::ReleaseFd() {
  const int fd = s_->fd_;
  s_->fd_ = -1;
  return fd;
}

Status AtomicFile::Write(std::string_view bytes) {
  if (s_->fd_ < 0) return SystemError(s_->final_, EBADF);
  if (const int error = WriteAll(s_->fd_, bytes); error != 0) return SystemError(s_->final_, error);
  return Status::Ok();
}

// The user's choice of who may read the file outlives our replacing it.
Status AtomicFile::KeepWhoMayRead(int fd) {
  struct stat old;
  if (::lstat(s_->final_.c_str(), &old) != 0 || !S_ISREG(old.st_mode)) return Status::Ok();
  if (::geteuid() == 0 && ::fchown(fd, old.st_uid, old.st_gid) != 0) return FailBegin();
  if (::fchmod(fd, old.st_mode & 0777) != 0) return FailBegin();  // never set-id bits
  return Status::Ok();
}

Status AtomicFile::FailBegin() {
  Status s = SystemError(s_->final_, errno);
  Discard();
  return s;
}

Status AtomicFile::Commit() {
  if (s_->placed_) {
    s_->placed_ = false;
    if (s_->kind_ != kOutput) return Status::Ok();
    return Placed(s_->deferred_, s_->final_, s_->dev_, s_->ino_);
  }
  if (!s_->open_) return SystemError(s_->final_, EBADF);
  // The name may have changed meanwhile.
  Status s = s_->kind_ == kOutput ? CheckOutputName(s_->final_) : Status::Ok();
  // The data reaches the disk before the name takes it, so that a crash
  // leaves the old file or the whole new one (a descriptor given away is
  // its writer's to sync).
  if (s.ok() && s_->fd_ >= 0) s = SyncOutput(s_->kind_, s_->fd_, s_->final_);
  if (s_->fd_ >= 0 && ::close(s_->fd_) != 0 && s.ok()) s = SystemError(s_->final_, errno);
  s_->fd_ = -1;
  if (s.ok() && ::rename(s_->temp_.c_str(), s_->final_.c_str()) != 0)
    s = SystemError(s_->final_, errno);
  if (!s.ok()) {
    Discard();
    return s;
  }
  s_->open_ = false;
  s_->temp_.clear();
  if (s_->kind_ != kOutput) return Status::Ok();
  return Placed(s_->deferred_, s_->final_, s_->dev_, s_->ino_);
}

void AtomicFile::Discard() {
  if (s_->fd_ >= 0) ::close(s_->fd_);
  s_->fd_ = -1;
  if (s_->placed_) {
    // Only while the name still holds the file this made there.
    struct stat st;
    if (::lstat(s_->final_.c_str(), &st) == 0 && st.st_dev == s_->dev_ && st.st_ino == s_->ino_)
      ::unlink(s_->final_.c_str());
    s_->placed_ = false;
  }
  if (s_->open_) ::unlink(s_->temp_.c_str());
  s_->open_ = false;
  s_->deferred_ = false;
  s_->temp_.clear();
}

}  // namespace eoc::platform
