// eoc-pdfa-check FILE.pdf...: one line for each PDF/A-1b rule a file
// breaks ("FILE: rule"); exit 1 when any file breaks one, 2 on bad usage.
#include <cstdio>
#include <string>

#include "testing/pdfa_check.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "uso: eoc-pdfa-check ARCHIVO.pdf...\n");
    return 2;
  }
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    for (const std::string& problem : eoc::test::PdfaRulesBroken(argv[i])) {
      std::printf("%s: %s\n", argv[i], problem.c_str());
      status = 1;
    }
  }
  return status;
}
