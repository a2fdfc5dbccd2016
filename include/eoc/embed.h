// Everything a program that embeds the print module needs, in one header:
// the module's entry, the globals it reads, the status every call returns,
// and the host's side of the contract (database, user interface, loading
// and running the module, each run's result).
#pragma once

#include "eoc/eoc01.h"
#include "eoc/globals.h"
#include "eoc/host_api/backend.h"
#include "eoc/host_api/host.h"
#include "eoc/host_api/library_version.h"
#include "eoc/host_api/module.h"
#include "eoc/host_api/per_order.h"
#include "eoc/host_api/qt_backend.h"
#include "eoc/host_api/run_result.h"
#include "eoc/status.h"
#include "eoc/version.h"

namespace eoc {

using platform::CloseThreadDatabase;
using platform::DeviceAnswer;
using platform::ForwardingUi;
using platform::InstallUi;
using platform::MakeQtUi;
using platform::MakeUnattendedUi;
using platform::TraceReadsTo;
using platform::TraceStatementsTo;
using platform::TraceWireTo;
using platform::UiBackend;
using platform::UnattendedAnswers;
using platform::UseDatabase;

// Answers every window of the runs that follow from `answers`: the device
// dialog, the preview and the stop prompt, with every message written to
// standard error (before any run starts).
inline void UseUnattendedAnswers(const UnattendedAnswers& answers) {
  InstallUi(MakeUnattendedUi(answers));
}

}  // namespace eoc
