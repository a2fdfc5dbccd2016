// What a print run leaves, written for the user after EOC01 returns: the
// response, the orders reported printed, and the files the run wrote.
#pragma once

#include <cstdio>

namespace eoc::app {

// Lists only the files this run renamed into place and that still hold what
// it wrote (platform::RunWrote).
void WriteRunReport(std::FILE* out);

}  // namespace eoc::app
