// The subcommands of the host program. Each returns the process's exit
// status: 0 done, 2 cancelled, 1 error (after one line on standard error).
#pragma once

#include <span>
#include <string>

namespace eoc::app {

int PrintCommand(std::span<const std::string> args);
int InitDbCommand(std::span<const std::string> args);
int DemoDbCommand(std::span<const std::string> args);
int HelpCommand();

// Writes "eoc: <text>" as one line on standard error and returns 1.
int Fail(const std::string& text);

}  // namespace eoc::app
