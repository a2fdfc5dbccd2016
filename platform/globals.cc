// The one process-wide instance of each host global and queue, their lock,
// and what each thread keeps of its own runs.
#include "eoc/globals.h"

#include "eoc/host_api/host.h"

namespace eoc::host {

GlobalsMutex globals_mutex;
GloGlobals GLO{};
ZafGlobals ZAF{};
Byte GLOBALREQUEST = 0;
Byte GLOBALRESPONSE = 0;

namespace {

// What the calling thread's runs left: read by ThisThread* without a lock,
// since no other thread touches them.
struct ThreadRunRecord {
  Byte response = 0;
  std::vector<std::string> reported;
  ZafGlobals device{};
};

ThreadRunRecord& ThisThreadRecord() {
  thread_local ThreadRunRecord record;
  return record;
}

}  // namespace

void SetRunResponse(Byte response) {
  ThisThreadRecord().response = response;
  GlobalsLock lock;
  GLOBALRESPONSE = response;
}

void ClearReportedOrders() {
  ThisThreadRecord().reported.clear();
  GlobalsLock lock;
  GLO.QTX.Free();
}

void ReportOrder(const QtxEntry& order) {
  ThisThreadRecord().reported.emplace_back(order.CNSOCP.view());
  GlobalsLock lock;
  GLO.QTX.Add(order);
}

void BeginThreadRun() {
  ThreadRunRecord& record = ThisThreadRecord();
  record.response = 0;
  record.reported.clear();
}

Byte ThisThreadResponse() { return ThisThreadRecord().response; }

std::vector<std::string> ThisThreadReportedOrders() { return ThisThreadRecord().reported; }

ZafGlobals ThisThreadDeviceAnswer() { return ThisThreadRecord().device; }

}  // namespace eoc::host

namespace eoc::platform {

void RecordThisThreadDeviceAnswer(const host::ZafGlobals& answer) {
  host::ThisThreadRecord().device = answer;
}

}  // namespace eoc::platform
