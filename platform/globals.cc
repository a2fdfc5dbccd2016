// The one process-wide instance of each host global and queue, their lock,
// and what each thread keeps of its own runs.
#include "eoc/globals.h"

#include <cstdint>
#include <string>
#include <vector>

#include "eoc/host_api/host.h"
#include "platform/run_tally.h"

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
  // The reported order keys one after the other, and where each ends: a
  // run of a hundred thousand orders keeps no string per order.
  std::string reported;
  std::vector<std::uint32_t> reported_ends;
  ZafGlobals device{};

  void ClearReported() {
    reported.clear();
    reported.shrink_to_fit();
    reported_ends.clear();
    reported_ends.shrink_to_fit();
  }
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
  ThisThreadRecord().ClearReported();
  GlobalsLock lock;
  GLO.QTX.Free();
}

void ReportOrder(const QtxEntry& order) {
  ThreadRunRecord& record = ThisThreadRecord();
  record.reported += order.CNSOCP.view();
  record.reported_ends.push_back(static_cast<std::uint32_t>(record.reported.size()));
  GlobalsLock lock;
  GLO.QTX.Add(order);
}

void BeginThreadRun() {
  ThreadRunRecord& record = ThisThreadRecord();
  record.response = 0;
  record.ClearReported();
}

Byte ThisThreadResponse() { return ThisThreadRecord().response; }

TextList ThisThreadReportedOrders() {
  const ThreadRunRecord& record = ThisThreadRecord();
  TextList orders;
  orders.reserve(record.reported_ends.size(), record.reported.size());
  std::uint32_t begin = 0;
  for (std::uint32_t end : record.reported_ends) {
    orders.push_back(std::string_view(record.reported).substr(begin, end - begin));
    begin = end;
  }
  return orders;
}

std::size_t ThisThreadReportedOrderCount() { return ThisThreadRecord().reported_ends.size(); }

ZafGlobals ThisThreadDeviceAnswer() { return ThisThreadRecord().device; }

}  // namespace eoc::host

namespace eoc::platform {

void RecordThisThreadDeviceAnswer(const host::ZafGlobals& answer) {
  host::ThisThreadRecord().device = answer;
  // The thread's record keeps the last answer; the run's copies are its own.
  ThisThreadTally().DeviceChosen(answer.NCOPIAS.get());
}

}  // namespace eoc::platform
