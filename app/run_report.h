// What a print run leaves, written for the user after EOC01 returns: the
// response, the orders reported printed, and the files the run wrote.
#pragma once

#include <cstdio>
#include <filesystem>

namespace eoc::app {

// Files count as written by the run when they were modified after `started`.
void WriteRunReport(std::FILE* out, std::filesystem::file_time_type started);

}  // namespace eoc::app
