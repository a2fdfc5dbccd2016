/*
 * Finds the print module's file, loads it and hands its EOC01 address to the caller; failures come
 * back as a Status with the file's name.
 */
#include "app/module_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>

namespace eoc::app {

std::string ExecutableDir() {
  std::error_code ec;
  // Linux's link to the running program. If it cannot be read, the current folder stands in.
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(".") : exe.parent_path().string();
}

std::string ModuleFile(const std::string& path) {
  return path.empty() ? ExecutableDir() + "/../lib/libeoc01.so" : path;
}

platform::Status LoadModule(const std::string& path, ProcedureEntry& entry) {
  const std::string file = ModuleFile(path);
  // RTLD_NOW makes an unresolved symbol fail here and not in mid-print.
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    return platform::Status::IoError("no se pudo cargar el módulo " + file + ": " +
                                     (why ? why : "error desconocido"));
  }
  void* symbol = dlsym(handle, "EOC01");
  if (!symbol) {
    return platform::Status::IoError("el módulo " + file + " no exporta EOC01");
  }
  // The handle is not closed, so the address stays valid.
  entry = reinterpret_cast<ProcedureEntry>(symbol);
  return platform::Status::Ok();
}

}  // namespace eoc::app
