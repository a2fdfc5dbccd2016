// A purchasing application prints a range of its orders: each order on a
// page of its own, as page images into a folder, from a thread of its own,
// then it reads the run's response and the orders the run reported printed
// (GLO:QTX).
//
//   eoc demo-db --db sqlite:demo.sqlite
//   print-range sqlite:demo.sqlite PAGES_DIR [FROM TO]
//
// FROM and TO bound the order numbers (OCP.NRO_OC, default OC-0000001 to
// OC-0000005, the demo data's first five).
#include <cstdio>
#include <string>
#include <thread>

#include "eoc/embed.h"

namespace {

// One range criterion on an order column, as the run reads GLO:QCL.
void AddRange(const char* column, const char* from, const char* to) {
  eoc::host::QclEntry range{};
  range.ACTIVO = 1;
  range.COLUMNA = column;
  range.DESDE = from;
  range.HASTA = to;
  eoc::host::GlobalsLock lock;
  eoc::host::GLO.QCL.Add(range);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 5) {
    std::fprintf(stderr, "usage: %s DATABASE_URL PAGES_DIR [FROM TO]\n", argv[0]);
    return 1;
  }
  if (const eoc::Status s = eoc::UseDatabase(argv[1]); !s.ok()) {
    std::fprintf(stderr, "%s: %s\n", argv[1], s.message().c_str());
    return 1;
  }
  eoc::UnattendedAnswers answers;
  answers.device.destination = "MetaFile";
  answers.device.file_base = std::string(argv[2]) + "/OC";
  answers.device.copies = 1;
  answers.print_after_preview = false;
  answers.go_on_at_stop = false;
  eoc::UseUnattendedAnswers(answers);
  if (const eoc::Status s = eoc::LoadModule(); !s.ok()) {
    std::fprintf(stderr, "%s\n", s.message().c_str());
    return 1;
  }

  {
    eoc::host::GlobalsLock lock;
    eoc::host::GLO.CIAUSR = "01";
    eoc::host::GLO.BODEGA = "01";
    eoc::host::GLO.PRCIMP = 0;
    eoc::host::GLO.SALTORPMTO = 1;  // every order on a new page
    eoc::host::GLO.QCL.Free();
    eoc::host::GLO.QTX.Free();
  }
  AddRange("OCP.NRO_OC", argc == 5 ? argv[3] : "OC-0000001", argc == 5 ? argv[4] : "OC-0000005");

  std::thread run([] { eoc::RunEOC01(); });
  run.join();

  // Read after the run, under the lock: GLOBALRESPONSE and GLO:QTX.
  eoc::host::GlobalsLock lock;
  std::printf("response: %d\n", static_cast<int>(eoc::host::GLOBALRESPONSE));
  const int reported = eoc::host::GLO.QTX.Records();
  std::printf("orders reported printed: %d\n", reported);
  eoc::host::QtxEntry order;
  for (int i = 1; i <= reported && eoc::host::GLO.QTX.Get(i, order); ++i)
    std::printf("  %s\n", std::string(order.CNSOCP.view()).c_str());
  return eoc::host::GLOBALRESPONSE == 1 ? 0 : 1;
}
