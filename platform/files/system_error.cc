/*
 * Turns an errno value into text for the user, either bare or wrapped in a Status. Both public
 * functions look the number up in one small table of limits first, so a full disk reads the same
 * in either form; a number missing from the table falls through to strerror.
 */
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

// The limit an error number reports; nullptr when it reports none.
const char* LimitText(int error_number) {
  for (const Limit& l : kLimits)
    if (l.error_number == error_number) return l.text;
  return nullptr;
}

}  // namespace

std::string SystemErrorText(int error_number) {
  const char* limit = LimitText(error_number);
  return limit ? limit : std::strerror(error_number);
}

Status SystemError(const std::string& what, int error_number) {
  // A limit also gets its own status kind: ENOSPC becomes LimitReached, while ENOENT becomes a
  // plain IoError.
  if (const char* limit = LimitText(error_number)) return Status::LimitReached(what + ": " + limit);
  return Status::IoError(what + ": " + std::strerror(error_number));
}

}  // namespace eoc::platform
