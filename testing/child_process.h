// Runs a program as a child process and collects what it writes: used by the
// benchmarks (the data generator, the peer script, measurement children) and
// by the fault tests (the host program under hostile conditions).
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace eoc::test {

struct ChildOptions {
  std::vector<std::string> argv;       // argv[0] is the program path
  std::vector<std::string> extra_env;  // "NAME=value", added to our environment
  std::vector<std::string> unset_env;  // names removed from the environment
  std::string stdin_text;              // written to the child's standard input
  // Runs in the child between fork and exec (limits, identity). Only
  // async-signal-safe calls belong here.
  std::function<void()> before_exec;
  // Called in the parent while the child runs, about every 20 ms; returning
  // false stops calling it.
  std::function<bool()> while_running;
  // Called in the parent once with the child's process id, after the fork.
  std::function<void(int pid)> started;
};

struct ChildResult {
  bool started = false;
  bool exited = false;           // ended by exit(), not by a signal
  int exit_code = -1;            // when exited
  int signal = 0;                // when killed by a signal
  std::string out;               // standard output
  std::string err;               // standard error
  std::string Describe() const;  // "exit 1" / "signal 11" / "not started"
};

ChildResult RunChild(const ChildOptions& options);

// The directory of the running executable (build/bin for our programs).
std::string ExecutableDir();

// The entries listed, two blanks in, under the line "LABEL: ..." of a run's
// text summary, in the order listed.
std::vector<std::string> ListedUnder(const std::string& summary, const std::string& label);

}  // namespace eoc::test
