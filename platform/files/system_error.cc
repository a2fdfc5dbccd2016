#include "platform/files/system_error.h"

#include <cerrno>
#include <cstring>

namespace eoc::platform {
namespace {

struct Limit {
  int error_number;
  const char* text;
};

// clang-format off
constexpr Limit kLimits[] = {
    {EFBIG, "se alcanzó el límite de tamaño de archivo del proceso (ulimit -f)"},
    {EMFILE, "se alcanzó el límite de archivos abiertos del proceso (ulimit -n)"},
    {ENFILE, "se alcanzó el límite de archivos abiertos del sistema"},
    {ENOSPC, "no queda espacio en el disco"},
    {EDQUOT, "se alcanzó la cuota de disco"},
};
// clang-format on

}  // namespace

std::string SystemErrorText(int error_number) {
  for (const Limit& l : kLimits)
    if (l.error_number == error_number) return l.text;
  return std::strerror(error_number);
}

Status SystemError(const std::string& what, int error_number) {
  for (const Limit& l : kLimits) {
    if (l.error_number == error_number) return Status::LimitReached(what + ": " + l.text);
  }
  return Status::IoError(what + ": " + std::strerror(error_number));
}

}  // namespace eoc::platform
