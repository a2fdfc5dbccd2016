// The subcommands of the host program. Each returns the process's exit
// status: 0 done, 2 cancelled, 1 error (after one line on standard error;
// a usage error adds the command's short usage).
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "app/command_line.h"

namespace eoc::app {

int PrintCommand(std::span<const std::string> args);
int InitDbCommand(std::span<const std::string> args);
int DemoDbCommand(std::span<const std::string> args);

std::span<const OptionSpec> InitDbOptionSpecs();
std::span<const OptionSpec> DemoDbOptionSpecs();

// Help for one command ("print", "init-db", "demo-db"), or for the program
// when `command` is empty, on standard output; returns 0.
int HelpCommand(std::string_view command = {});

// Writes "eoc: <text>" as one line on standard error and returns 1.
int Fail(const std::string& text);
// Fail, then the command's short usage on standard error; returns 1.
int UsageError(std::string_view command, const std::string& text);

}  // namespace eoc::app
