// The host's process-wide globals: the working globals (GLO), the
// print-setup globals (ZAF) filled by the device dialog, the request and
// response bytes, and the two queues. One instance each for the whole
// process, shared by every thread and guarded by one globals lock: every
// read and write holds a GlobalsLock. A run copies what it reads at its
// start, so nothing it prints points into them.
#pragma once

#include "eoc/export.h"
#include "eoc/host_api/run_result.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "eoc/queue.h"
#include "eoc/thread_safety.h"
#include "eoc/types.h"

namespace eoc::host {

// An entry of GLO:QCL, the caller's range criteria, in field order.
struct QclEntry {
  I32 ACTIVO;        // the entry applies when greater than 0
  Text<31> NOMBRE;   // caption of the criterion (not read by the run)
  Text<21> DESDE;    // lower bound
  Text<21> HASTA;    // upper bound
  Text<61> COLUMNA;  // column the range applies to
};

// An entry of GLO:QTX, the orders a run reports as printed.
struct QtxEntry {
  Text<256> CNSOCP;
};

// GLO:QTX keeps each order key's characters only.
template <>
struct QueueCodec<QtxEntry> {
  static std::size_t Pack(const QtxEntry& e, char* out) {
    const std::string_view key = e.CNSOCP.view();
    std::memcpy(out, key.data(), key.size());
    return key.size();
  }
  static void Unpack(std::string_view packed, QtxEntry& e) { e.CNSOCP = packed; }
};

struct GloGlobals {
  Text<22> CIAUSR;      // current company code
  Text<21> BODEGA;      // current warehouse code
  Text<101> EMPRESA;    // company name
  Text<17> NIT;         // company tax identifier
  Text<31> USUARIO;     // user name
  Date FECHA;           // stamped by every run
  Time HORA;            // stamped by every run
  Byte PRCIMP;          // 1 = tramit state "2" and beyond, else state "1"
  Byte SALTORPMTO;      // non-zero = every order on a new page
  Queue<QclEntry> QCL;  // range criteria, read by the run
  Queue<QtxEntry> QTX;  // printed orders, filled by the run
};

struct ZafGlobals {
  Fixed<25> PROCESO;     // "EOC00" before the dialog; blank = cancelled
  Fixed<9> DESTINO;      // "Disco", "MetaFile", "Archivo", else printer
  Text<31> GENPRINT;     // generic printer for "Disco"
  Fixed<30> SAVPRINTER;  // printer in use before the run
  Fixed<60> TMPFILE;     // base path of the output files
  I16 NCOPIAS;           // number of copies
  Byte SLCFONT;          // non-zero = one font for every report control
  Fixed<20> TYPEFACE;
  I32 FONTSIZE;
  I32 FONTCOLOR;
  I32 FONTSTYLE;
  Byte LANDSCAPE;  // non-zero = landscape
};

// The globals lock. Held only for short copies and stores, never while a
// dialog waits or a page prints.
class EOC_API EOC_CAPABILITY("mutex") GlobalsMutex {
 public:
  void lock() EOC_ACQUIRE() { m_.lock(); }
  void unlock() EOC_RELEASE() { m_.unlock(); }

 private:
  std::mutex m_;
};

extern EOC_API GlobalsMutex globals_mutex;

// Holds the globals lock for its scope. Any thread; never while calling
// into the module or a dialog.
class EOC_SCOPED_CAPABILITY GlobalsLock {
 public:
  GlobalsLock() EOC_ACQUIRE(globals_mutex) { globals_mutex.lock(); }
  ~GlobalsLock() EOC_RELEASE() { globals_mutex.unlock(); }
  GlobalsLock(const GlobalsLock&) = delete;
  GlobalsLock& operator=(const GlobalsLock&) = delete;
};

// Under the globals lock.
extern EOC_API GloGlobals GLO EOC_GUARDED_BY(globals_mutex);
extern EOC_API ZafGlobals ZAF EOC_GUARDED_BY(globals_mutex);
extern EOC_API Byte GLOBALREQUEST EOC_GUARDED_BY(globals_mutex);
extern EOC_API Byte GLOBALRESPONSE EOC_GUARDED_BY(globals_mutex);

// Any thread: sets GLOBALRESPONSE under the lock and records `response` as
// the calling thread's run's last response.
EOC_API void SetRunResponse(Byte response) EOC_EXCLUDES(globals_mutex);

// Any thread: empties GLO.QTX and the calling thread's list of reported
// orders, as a run does before it selects.
EOC_API void ClearReportedOrders() EOC_EXCLUDES(globals_mutex);

// Any thread: adds `order` to GLO.QTX and to the calling thread's list.
EOC_API void ReportOrder(const QtxEntry& order) EOC_EXCLUDES(globals_mutex);

// The run's thread only: forgets what the calling thread's last run left
// (response 0, no orders), as a run starts.
EOC_API void BeginThreadRun();

// Any thread: the response of the last run on the calling thread (0 before
// any, or while it runs), and the orders that run reported, in order; other
// threads' runs never change them.
EOC_API Byte ThisThreadResponse();
// Any thread.
EOC_API TextList ThisThreadReportedOrders();
// Any thread: how many orders that run reported, without copying them.
EOC_API std::size_t ThisThreadReportedOrderCount();

// Any thread: the ZAF values of the last device dialog on the calling thread
// (see O_GETDEV); ZAF itself holds whichever thread's dialog ended last.
EOC_API ZafGlobals ThisThreadDeviceAnswer();

}  // namespace eoc::host
