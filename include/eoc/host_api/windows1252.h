// Windows-1252 (the buffers' and statements' texts) <-> UTF-8 (the
// database's texts).
#pragma once

#include "eoc/export.h"

#include <string>
#include <string_view>

namespace eoc::platform {

// The character of one Windows-1252 byte; the five undefined bytes keep
// their number (control characters).
// Any thread.
EOC_API char32_t CharOf1252(unsigned char byte);

// The five bytes that name no character in Windows-1252.
// Any thread.
EOC_API bool IsUndefined1252(unsigned char byte);

// Every byte becomes its character. The five undefined bytes map to the
// control characters of the same number, so that nothing is lost.
// Any thread.
EOC_API std::string Utf8From1252(std::string_view text);

// Every character becomes its byte. A character that Windows-1252 cannot
// hold, and every byte of an invalid UTF-8 sequence, becomes '?'; `lossy`
// is set when that happened (and left alone otherwise).
// Any thread.
EOC_API std::string Utf8To1252(std::string_view utf8, bool& lossy);

}  // namespace eoc::platform
