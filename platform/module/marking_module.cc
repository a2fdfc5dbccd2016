// Small modules whose constructor leaves a mark: it appends the module's name
// and a newline to the file EOC_TEST_MODULE_MARK names, so a test sees
// whether a host ran any code of a module it refused. Each is built with its
// own note (MARKING_NOTE_MAJOR/MINOR, or none) and with or without EOC01
// (embed_test).
#include <cstdio>
#include <cstdlib>

#include "eoc/contract_note.h"

#ifdef MARKING_NOTE_MAJOR
EOC_CONTRACT_NOTE_FOR(MARKING_NOTE_MAJOR, MARKING_NOTE_MINOR);
#endif

namespace {

__attribute__((constructor)) void LeaveMark() {
  const char* mark = std::getenv("EOC_TEST_MODULE_MARK");
  if (!mark) return;
  if (std::FILE* f = std::fopen(mark, "a")) {
    std::fputs(MARKING_MODULE_NAME "\n", f);
    std::fclose(f);
  }
}

}  // namespace

#ifdef MARKING_WITH_EOC01
extern "C" __attribute__((visibility("default"))) void EOC01() {}
#endif
