#include "platform/printer/pdf_deflate.h"

#include <zlib.h>

namespace eoc::platform {

bool Deflate(std::string_view data, int level, std::string& out) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  out.resize(size);
  const int z = compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                          reinterpret_cast<const Bytef*>(data.data()),
                          static_cast<uLong>(data.size()), level);
  out.resize(z == Z_OK ? size : 0);
  return z == Z_OK;
}

}  // namespace eoc::platform
