// The host's settings, device and runtime services used by the module.
#pragma once

#include "eoc/export.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace eoc::host {

// FNSQLFMT: writes `value` as an SQL string literal of the database in use
// (quote doubled), ready to be appended after "=", ">=" or "<=". Writes at
// most `capacity` bytes to `out` and returns the full length of the literal
// (which may exceed `capacity`; then the literal is cut). A value that cannot
// be a literal (a zero byte, a character the database cannot hold) yields
// the literal of the empty text and arms a refusal: the calling thread's next
// statement is refused with an error text naming the value, never sent.
// Any thread (on its own database connection).
EOC_API std::size_t FNSQLFMT(std::string_view value, char* out, std::size_t capacity);
// Any thread.
EOC_API std::string FNSQLFMT(std::string_view value);

// LEERVSV: the value of the named setting as text. With option byte 1 a
// missing setting is created with its default, type word and description
// (and the default is returned). `omitted1` and `omitted2` stand for the two
// texts the caller leaves out (nullptr). Any thread (on its own database
// connection).
EOC_API std::string LEERVSV(std::string_view key, std::uint8_t option, std::string_view description,
                            std::string_view type_word, std::string_view default_value,
                            const char* omitted1 = nullptr, const char* omitted2 = nullptr);

// O_GETDEV: the output-device dialog. Fills the ZAF globals under their
// lock and the calling thread's device answer (ThisThreadDeviceAnswer);
// leaves PROCESO blank when the user cancels. The run's thread only.
EOC_API void O_GETDEV();

// True once the host asked every run to end (a termination signal, or the
// user ending at a stop prompt): the run leaves through EndRun at its next
// step, printing nothing more. Any thread.
EOC_API bool EndRequested();

// Today's date and the time of day in the host's forms (see types.h).
// Any thread.
EOC_API std::int32_t Today();
// Any thread.
EOC_API std::int32_t Clock();

// Decimal rounding of `value` to a multiple of `step` (e.g. 1 for whole
// units). Carried out in decimal, so 2.675 at 0.01 gives 2.68; amounts
// exactly half-way round away from zero. Any thread.
EOC_API double RoundDecimal(double value, double step);

}  // namespace eoc::host
