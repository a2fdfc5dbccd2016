// Test support: the host program built beside the tests, run as a child
// process without a display.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "testing/child_process.h"

namespace eoc::app::child {

// The build directory the tests run from (ctest sets EOC_BUILD_DIR).
inline std::string BuildDir() {
  const char* b = std::getenv("EOC_BUILD_DIR");
  return b ? b : ".";
}

inline std::string Eoc() { return BuildDir() + "/bin/eoc"; }

inline test::ChildResult RunEoc(std::vector<std::string> args) {
  test::ChildOptions o;
  o.argv = {Eoc()};
  o.argv.insert(o.argv.end(), args.begin(), args.end());
  o.unset_env = {"DISPLAY", "WAYLAND_DISPLAY"};
  return test::RunChild(o);
}

}  // namespace eoc::app::child
