// What the benchmarks share: in-process runs and child processes (the test
// support's, under the benchmarks' names) and the measures only they take.
#pragma once

#include <string>

#include "eoc/status.h"
#include "testing/child_process.h"
#include "testing/module_run.h"

namespace eoc::bench {

using test::ChildOptions;
using test::ChildResult;
using test::CpuSeconds;
using test::ExecutableDir;
using test::Now;
using test::PageText;
using test::PrepareRuns;
using test::RunChild;
using test::RunOnce;
using test::RunResult;
using test::RunSetup;

// Peak resident set of this process in kilobytes (VmHWM).
long PeakRssKb();

// `dir` made afresh and empty, for the outputs of the next run.
platform::Status EmptyFolder(const std::string& dir);

}  // namespace eoc::bench
