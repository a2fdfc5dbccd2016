// The calling thread's instance of the host's line file (host::LineFile,
// prefix ASC4, one field STRING of 255 characters) and its name buffer: the
// page export's file. This file only keeps which instance belongs to which
// thread; opening, copying and writing files is the host's line file's job.
// The instance always addresses the file whose name is in LineFileName at
// the moment of each operation. Made on the thread's first run and kept for
// every later run on that thread; destroyed when the thread ends.
#pragma once

#include <memory>

#include "eoc/output.h"
#include "eoc/types.h"

namespace eoc01 {

namespace host = eoc::host;

struct ThreadLineFile {
  ThreadLineFile() = default;
  ~ThreadLineFile();
  ThreadLineFile(const ThreadLineFile&) = delete;
  ThreadLineFile& operator=(const ThreadLineFile&) = delete;

  std::unique_ptr<host::LineFile> ASC4;
  host::Text<255> LineFileName{};
  // 0: not made yet; -1: being made; 1: made.
  int setup_counter = 0;
  // 1 once the file exists: the thread's end releases it.
  host::Byte instance_flag = 0;
};

// The calling thread's line file state.
ThreadLineFile& ThisThreadLineFile();

// Run at the start of every run: makes the thread's line file on its first
// run. A set-up found under way (a first run that never finished making it)
// is runtime error 411, shown in a stop prompt; going on makes it afresh.
void SetUpLineFile();

}  // namespace eoc01
