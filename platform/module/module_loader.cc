// The module is opened once, as a regular file and without waiting (a FIFO
// named in its place would hang the open); its header, its segments and who
// may write it are checked through that descriptor, and dlopen loads the same
// file through /proc/self/fd, so nothing can be put in its place in between.
// The contract version is read from the file's note before dlopen: a module
// this host refuses runs none of its code, not even its constructors.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "eoc/host_api/library_version.h"
#include "eoc/host_api/module.h"
#include "eoc/host_api/windows1252.h"
#include "eoc/output.h"
#include "platform/files/durable.h"
#include "platform/files/regular_file.h"
#include "platform/files/system_error.h"
#include "platform/module/contract_note.h"
#include "platform/module/shared_object_check.h"
#include "platform/run_tally.h"
#include "platform/runtime/windows1252_into.h"

namespace eoc {
namespace {

using Procedure = void (*)();

// Set once by LoadModule before any run, read by every run's thread.
std::atomic<Procedure> loaded_procedure{nullptr};

// The folder of the library this function is in: libeochost's own.
std::string HostLibraryDir() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&HostLibraryDir), &info) == 0 || !info.dli_fname) return ".";
  std::error_code ec;
  // Symbolic links are followed first, so the folder is that of the real file; if that fails, the
  // path the loader reported is used.
  const std::filesystem::path file = std::filesystem::canonical(info.dli_fname, ec);
  return ec ? std::filesystem::path(info.dli_fname).parent_path().string()
            : file.parent_path().string();
}

std::string Shown(ContractVersion v) {
  return std::to_string(v.major) + "." + std::to_string(v.minor);
}

// Whether the contract version the module's note states is one this host
// loads.
Status CheckContract(const std::optional<ContractVersion>& built_for, const std::string& file) {
  const ContractVersion host = HostContractVersion();
  if (!built_for) {
    return Status::Refused("el módulo " + file +
                           " no dice para qué versión del contrato se hizo (no tiene la nota "
                           ".note.eoc.contract); este anfitrión es de la versión " +
                           Shown(host));
  }
  if (!platform::ContractAccepts(host, *built_for)) {
    return Status::Refused("el módulo " + file + " se hizo para la versión " + Shown(*built_for) +
                           " del contrato; este anfitrión es de la versión " + Shown(host));
  }
  return Status::Ok();
}

// Who else may write what is loaded: a module any other user can change, or
// put in its folder in its place, runs that user's code in this process.
// The folder is that of the file itself, wherever a link to it pointed.
Status CheckWriters(int fd, const struct stat& st, const std::string& file) {
  constexpr mode_t kOthersWrite = S_IWGRP | S_IWOTH;
  const char* rule =
      "; no se carga un módulo que otro usuario pudo cambiar (con --module y "
      "EOC_ALLOW_UNSAFE_MODULE=1 se carga igual)";
  if (st.st_mode & kOthersWrite) {
    return Status::Refused("el módulo " + file +
                           " lo pueden escribir otros usuarios además de su dueño" + rule);
  }
  std::error_code ec;
  const std::filesystem::path real =
      std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
  const std::string folder = (ec ? std::filesystem::path(file) : real).parent_path().string();
  struct stat dir;
  if (::stat(folder.empty() ? "." : folder.c_str(), &dir) != 0) {
    return platform::SystemError("no se pudo cargar el módulo " + file + ": la carpeta " + folder,
                                 errno);
  }
  if ((dir.st_mode & kOthersWrite) && !(dir.st_mode & S_ISVTX)) {
    return Status::Refused("el módulo " + file + " está en la carpeta " + folder +
                           ", que pueden escribir otros usuarios además de su dueño y no "
                           "tiene el bit sticky" +
                           rule);
  }
  return Status::Ok();
}

// `file` opened for loading: a regular file, checked as a shared object
// built for a contract version this host loads and, unless `trust_writers`,
// for who may write it. -1 with `error` set otherwise.
int OpenModuleFile(const std::string& file, bool trust_writers, Status& error) {
  const int fd = platform::OpenRegularFile(file, O_RDONLY);
  if (fd < 0) {
    const int e = errno;
    struct stat st;
    if ((e == EISDIR || e == platform::kNotRegular) && ::stat(file.c_str(), &st) == 0) {
      error = Status::Refused("el módulo " + file + " " + platform::FileKind(st.st_mode) +
                              ", no una biblioteca");
    } else {
      error = platform::SystemError("no se pudo cargar el módulo " + file, e);
    }
    return -1;
  }
  struct stat st;
  std::optional<ContractVersion> built_for;
  if (::fstat(fd, &st) != 0) {
    error = platform::SystemError("no se pudo cargar el módulo " + file, errno);
  } else if (Status s = trust_writers ? Status::Ok() : CheckWriters(fd, st, file); !s.ok()) {
    error = s;
  } else if (s = platform::CheckSharedObject(fd, static_cast<std::uint64_t>(st.st_size), file,
                                             built_for);
             !s.ok()) {
    error = s;
  } else {
    error = CheckContract(built_for, file);
  }
  if (error.ok()) return fd;
  ::close(fd);
  return -1;
}

// dlerror's text, which names the descriptor's path, with the file's name.
std::string LoadError(const std::string& fd_path, const std::string& file) {
  const char* why = dlerror();
  std::string text = why ? why : "error desconocido";
  for (auto at = text.find(fd_path); at != std::string::npos;
       at = text.find(fd_path, at + file.size()))
    text.replace(at, fd_path.size(), file);
  return text;
}

}  // namespace

std::string ModuleFile(std::string_view path) {
  return path.empty() ? HostLibraryDir() + "/eoc/libeoc01.so" : std::string(path);
}

Status LoadModule(std::string_view path) {
  const std::string file = ModuleFile(path);
  // Only a module named on purpose may be one that others can write.
  const char* allow = std::getenv("EOC_ALLOW_UNSAFE_MODULE");
  const bool trust_writers = !path.empty() && allow && std::string_view(allow) == "1";
  Status opened;
  const int fd = OpenModuleFile(file, trust_writers, opened);
  if (fd < 0) return opened;
  // The loaded library keeps this name: glibc takes a later dlopen of the
  // same name for it, so the descriptor stays open while the library is
  // loaded and its number is not given to another module.
  const std::string fd_path = "/proc/self/fd/" + std::to_string(fd);
  void* handle = dlopen(fd_path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    ::close(fd);
    return Status::IoError("no se pudo cargar el módulo " + file + ": " + LoadError(fd_path, file));
  }
  auto procedure = reinterpret_cast<Procedure>(dlsym(handle, "EOC01"));
  if (!procedure) {
    dlclose(handle);  // a refused module does not stay loaded
    if (void* still = dlopen(fd_path.c_str(), RTLD_NOW | RTLD_NOLOAD)) {
      dlclose(still);  // it stays all the same (a unique symbol keeps it): so does its name
    } else {
      ::close(fd);
    }
    return Status::IoError("el módulo " + file + " no exporta EOC01");
  }
  loaded_procedure.store(procedure);
  return Status::Ok();
}

RunWatch::RunWatch() : tally_(std::make_unique<platform::RunTally>()) {}
RunWatch::~RunWatch() = default;

RunProgress RunWatch::Now() const { return tally_->Now(); }

RunResult Run(RunWatch& watch) {
  const Procedure procedure = loaded_procedure.load();
  if (!procedure) {
    RunResult r;
    r.status = Status::Refused(
        "no hay un módulo cargado: eoc::LoadModule debe cargarlo antes de eoc::Run");
    return r;
  }
  platform::TallyScope scope(watch.tally_.get());
  watch.tally_->SetOrderNumbers(platform::ThreadOrderNumbers());
  procedure();
  // Page copies whose syncs the run put off, and that no index named (one
  // that failed, or a run that ended early), reach the disk before its result
  // lists them as written; or the result says they did not.
  if (const Status s = platform::FlushDeferredSyncs(); !s.ok()) {
    host::OutputLost("No se pudieron guardar las copias de p\xE1gina: " +
                     platform::HostText(s.message()));
  }
  return watch.tally_->Result();
}

RunResult Run() {
  RunWatch watch;
  return Run(watch);
}

void RunEOC01() {
  // What the run did, its callers read from the globals; no module, no run.
  Run().status.IgnoreFailure();
}

}  // namespace eoc
