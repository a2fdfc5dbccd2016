// The host's process-wide globals: the working globals (GLO), the
// print-setup globals (ZAF) filled by the device dialog, the request and
// response bytes, and the two queues. One instance each for the whole
// process, shared by every thread; the module uses them without a lock.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "eoc01/host/queue.h"
#include "eoc01/host/types.h"

namespace eoc::host {

// An entry of GLO:QCL, the caller's range criteria, in field order.
struct QclEntry {
  I32 ACTIVO;          // the entry applies when greater than 0
  Text<31> NOMBRE;     // caption of the criterion (not read by the run)
  Text<21> DESDE;      // lower bound
  Text<21> HASTA;      // upper bound
  Text<61> COLUMNA;    // column the range applies to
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
  Text<22> CIAUSR;       // current company code
  Text<21> BODEGA;       // current warehouse code
  Text<101> EMPRESA;     // company name
  Text<17> NIT;          // company tax identifier
  Text<31> USUARIO;      // user name
  Date FECHA;            // stamped by every run
  Time HORA;             // stamped by every run
  Byte PRCIMP;           // 1 = tramit state "2" and beyond, else state "1"
  Byte SALTORPMTO;       // non-zero = every order on a new page
  Queue<QclEntry> QCL;   // range criteria, read by the run
  Queue<QtxEntry> QTX;   // printed orders, filled by the run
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
  Byte LANDSCAPE;        // non-zero = landscape
};

extern GloGlobals GLO;
extern ZafGlobals ZAF;
extern Byte GLOBALREQUEST;
extern Byte GLOBALRESPONSE;

}  // namespace eoc::host
