// The text of a system error for the user, in UTF-8 like every platform
// message: the process limits a run can reach (file size, open files, disk
// space) say which limit, the rest take the system's own words.
#pragma once

#include <string>

namespace eoc::platform {

std::string SystemErrorText(int error_number);

}  // namespace eoc::platform
