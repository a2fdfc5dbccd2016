/*
 * Carries values between the shared host globals and one run's copy; the start stamp goes to the
 * host alone and reaches the run with the copy taken after the device dialog.
 */
#include "eoc01/state/host_globals.h"

#include "eoc/globals.h"
#include "eoc/services.h"

namespace eoc01 {
namespace {

// Takes no lock itself; the caller holds it across this and any ZAF copy.
void CopyGlo(RunGlobals& globals) EOC_REQUIRES(host::globals_mutex) {
  const host::GloGlobals& GLO = host::GLO;
  globals.CIAUSR = GLO.CIAUSR;
  globals.BODEGA = GLO.BODEGA;
  globals.EMPRESA = GLO.EMPRESA;
  globals.NIT = GLO.NIT;
  globals.USUARIO = GLO.USUARIO;
  globals.FECHA = GLO.FECHA;
  globals.HORA = GLO.HORA;
  globals.PRCIMP = GLO.PRCIMP;
  globals.SALTORPMTO = GLO.SALTORPMTO;
}

}  // namespace

void CopyHostGlobals(RunGlobals& globals) {
  host::GlobalsLock lock;
  CopyGlo(globals);
  globals.ZAF = host::ZAF;
}

void StampRunStart() {
  host::GlobalsLock lock;
  host::ZAF.PROCESO = "EOC00";
  host::GLO.FECHA = host::Today();
  host::GLO.HORA = host::Clock();
}

// ZAF comes from this thread's answer because another run may have changed host::ZAF since.
void CopyAfterDeviceDialog(RunGlobals& globals) {
  globals.ZAF = host::ThisThreadDeviceAnswer();
  host::GlobalsLock lock;
  CopyGlo(globals);
}

// The run's copy belongs to the calling thread, so it is set before locking.
void KeepSavedPrinter(RunGlobals& globals, std::string_view printer) {
  globals.ZAF.SAVPRINTER = printer;
  host::GlobalsLock lock;
  host::ZAF.SAVPRINTER = printer;
}

void ClearRequestAndResponse() {
  host::GlobalsLock lock;
  host::GLOBALREQUEST = 0;
  host::GLOBALRESPONSE = 0;
}

}  // namespace eoc01
