/*
 * Opens a shared library at run time and keeps the address of its EOC01 function for later calls.
 * LoadModule stores that address only after CheckModule accepts the library, and RunEOC01 calls
 * whatever is stored. The atomic pointer is the only state they share.
 */
#include <dlfcn.h>

#include <atomic>
#include <filesystem>
#include <string>

#include "eoc/host_api/module.h"
#include "eoc/version.h"

namespace eoc {
namespace {

using Procedure = void (*)();
using VersionQuery = unsigned (*)();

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

// The module's procedure, once it says it was built for this contract.
Status CheckModule(void* handle, const std::string& file, Procedure& procedure) {
  void* entry = dlsym(handle, "EOC01");
  if (!entry) return Status::IoError("el módulo " + file + " no exporta EOC01");
  void* version = dlsym(handle, "EOC01ContractVersion");
  if (!version) {
    return Status::Refused("el módulo " + file +
                           " no exporta EOC01ContractVersion: no dice para qué versión del "
                           "contrato se hizo (este anfitrión es de la versión " +
                           std::to_string(EOC_CONTRACT_VERSION) + ")");
  }
  const unsigned built_for = reinterpret_cast<VersionQuery>(version)();
  if (built_for != EOC_CONTRACT_VERSION) {
    return Status::Refused(
        "el módulo " + file + " se hizo para la versión " + std::to_string(built_for) +
        " del contrato; este anfitrión es de la versión " + std::to_string(EOC_CONTRACT_VERSION));
  }
  procedure = reinterpret_cast<Procedure>(entry);
  return Status::Ok();
}

}  // namespace

std::string ModuleFile(std::string_view path) {
  return path.empty() ? HostLibraryDir() + "/eoc/libeoc01.so" : std::string(path);
}

Status LoadModule(std::string_view path) {
  const std::string file = ModuleFile(path);
  // RTLD_NOW makes an unresolved function fail here, with a message, and not in the middle of a
  // run.
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    return Status::IoError("no se pudo cargar el módulo " + file + ": " +
                           (why ? why : "error desconocido"));
  }
  Procedure procedure = nullptr;
  if (Status s = CheckModule(handle, file, procedure); !s.ok()) {
    dlclose(handle);  // a refused module does not stay loaded
    return s;
  }
  // The handle stays open, since the stored address points into the library. A refused file never
  // gets here, so a procedure loaded earlier stays in use.
  loaded_procedure.store(procedure);
  return Status::Ok();
}

void RunEOC01() {
  // Does nothing until a load has succeeded.
  if (Procedure procedure = loaded_procedure.load()) procedure();
}

}  // namespace eoc
