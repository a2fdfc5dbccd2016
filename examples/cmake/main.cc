// A purchasing application's print step: it opens the database, answers
// the device choice without windows (page images into a folder), loads the
// installed module, runs EOC01 on a thread of its own and reads what the
// run did from its result.
//
//   eoc demo-db --db sqlite:demo.sqlite
//   print-orders sqlite:demo.sqlite PAGES_DIR
#include <cstdio>
#include <string>
#include <thread>

#include "eoc/embed.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s DATABASE_URL PAGES_DIR\n", argv[0]);
    return 1;
  }
  if (const eoc::Status s = eoc::UseDatabase(argv[1]); !s.ok()) {
    std::fprintf(stderr, "%s: %s\n", argv[1], s.message().c_str());
    return 1;
  }

  // Page images PAGES_DIR/OC001.wmf, ... and their index PAGES_DIR/OC.wsy.
  eoc::UnattendedAnswers answers;
  answers.device.destination = "MetaFile";
  answers.device.file_base = std::string(argv[2]) + "/OC";
  answers.device.copies = 1;
  answers.print_after_preview = false;  // the page images are the output
  answers.go_on_at_stop = false;        // a refused statement ends the run
  eoc::UseUnattendedAnswers(answers);

  if (const eoc::Status s = eoc::LoadModule(); !s.ok()) {
    std::fprintf(stderr, "%s\n", s.message().c_str());
    return 1;
  }

  {
    eoc::host::GlobalsLock lock;
    eoc::host::GLO.CIAUSR = "01";  // company
    eoc::host::GLO.BODEGA = "01";  // warehouse
    eoc::host::GLO.PRCIMP = 0;     // the orders in tramit state 1
    eoc::host::GLO.SALTORPMTO = 0;
    eoc::host::GLO.QCL.Free();  // no range criteria: every order
    eoc::host::GLO.QTX.Free();
  }

  // What the run did is its own, whatever runs on other threads.
  eoc::RunResult result;
  std::thread run([&] { result = eoc::Run(); });
  run.join();
  if (!result.status.ok()) {
    std::fprintf(stderr, "%s\n", result.status.message().c_str());
    return 1;
  }

  std::printf("response: %d\n", result.response);
  std::printf("orders reported printed: %zu\n", result.orders_reported.size());
  for (std::string_view key : result.orders_reported)
    std::printf("  %.*s\n", static_cast<int>(key.size()), key.data());
  std::printf("pages: %ld\n", result.pages);
  std::printf("files written: %zu\n", result.files_written.size());
  // Completed, but not all of it (a refused statement, a page not written).
  if (const eoc::Status s = result.FellShort(); !s.ok()) {
    std::fprintf(stderr, "%s\n", s.message().c_str());
    return 1;
  }
  return result.response == 1 ? 0 : 1;
}
