/*
 * Reads this process's peak memory from Linux's /proc, giving -1 when no such line is found, and
 * remakes a folder empty, returning the first filesystem error as an IoError status.
 */
#include "bench/harness.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace eoc::bench {

long PeakRssKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

platform::Status EmptyFolder(const std::string& dir) {
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  // Skipped when the removal failed, so that ec still holds that error for the message.
  if (!ec) std::filesystem::create_directories(dir, ec);
  if (ec) return platform::Status::IoError("cannot clean " + dir + ": " + ec.message());
  return platform::Status::Ok();
}

}  // namespace eoc::bench
