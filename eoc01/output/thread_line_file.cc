/*
 * Gives each thread one line file, built on its first run and reused by later ones, with the
 * set-up counter telling an unfinished build from a complete one.
 */
#include "eoc01/output/thread_line_file.h"

namespace eoc01 {

ThreadLineFile::~ThreadLineFile() {
  if (instance_flag) ASC4.reset();
}

ThreadLineFile& ThisThreadLineFile() {
  thread_local ThreadLineFile state;
  return state;
}

void SetUpLineFile() {
  ThreadLineFile& t = ThisThreadLineFile();
  if (t.setup_counter > 0) return;
  if (t.setup_counter < 0) {
    host::StopPrompt(
        "Error de ejecuci\xF3n 411: el archivo de l\xEDneas de este hilo qued\xF3 a medio crear");
  }
  // Stays at -1 if NewLineFile throws, which is how the next run on this thread notices.
  t.setup_counter = -1;
  t.ASC4 = host::NewLineFile(t.LineFileName);
  t.instance_flag = 1;
  t.setup_counter = 1;
}

}  // namespace eoc01
