// Printing of page images under the calling thread's printer settings
// (device, copies, print to file): into a PDF print file, or as a PDF job
// sent to a CUPS queue and followed until CUPS tells how it ended.
#pragma once

#include "eoc/export.h"

#include <string>
#include <vector>

#include "eoc/status.h"

namespace eoc::platform {

// The archival form of a print file (PDF/A-1b: fonts embedded, XMP
// metadata with the title "ORDEN DE COMPRA"). Set by the host program, not
// by the run's printer properties. Texts are UTF-8.
struct ArchivalPdf {
  bool enabled = false;
  std::string subject;  // the order number(s)
  std::string author;   // the company
};

// The calling thread's printer settings, as the printer properties of the
// host set them.
struct PrinterSettings {
  std::string device;  // printer name; empty: the default printer
  bool to_file = false;
  std::string file_name;  // print file when to_file
  int copies = 1;
  ArchivalPdf archival;  // form of the print file
};
// Any thread: each has its own printer settings.
EOC_API PrinterSettings& ThreadPrinter();

// Writes the page images as PDF into the print file (where each further
// copy repeats the pages) or sends that PDF to the printer's CUPS queue (the
// copies a job option) and follows the job. A device CUPS does not know, a
// job that fails in CUPS, or a print file that cannot be written, fails
// with a clear message and leaves no half-written print file or job behind.
// Jobs of several threads are sent one after the other; print files are
// made at the same time.
// Any thread.
EOC_API Status PrintPages(const std::vector<std::string>& page_files,
                          const PrinterSettings& settings);

// While an instance lives, the threads that make print files (the parts of
// a print file made alongside the layout) stay for the next print file of
// the process instead of ending with each: starting threads costs a small
// print file a good part of its time. For a process
// that makes many print files one after the other; one instance at a time,
// made and destroyed while no print file is being made. Destroying it ends
// the threads.
class EOC_API KeptPrintFileThreads {
 public:
  KeptPrintFileThreads();
  KeptPrintFileThreads(const KeptPrintFileThreads&) = delete;
  KeptPrintFileThreads& operator=(const KeptPrintFileThreads&) = delete;
  ~KeptPrintFileThreads();
};

// While an instance lives, the default printer (what the printer property
// of the device says while none is chosen) is asked of CUPS once and
// remembered, instead of once for each reading: for a process that runs
// many reports one after the other into files, where a change of the
// default while it runs need not be seen. One instance at a time.
class EOC_API RememberedDefaultPrinter {
 public:
  RememberedDefaultPrinter();
  RememberedDefaultPrinter(const RememberedDefaultPrinter&) = delete;
  RememberedDefaultPrinter& operator=(const RememberedDefaultPrinter&) = delete;
  ~RememberedDefaultPrinter();
};

// The last job PrintPages delivered in this process, for the host
// program's summary.
struct PrintedJob {
  std::string queue;    // CUPS queue (UTF-8); empty for a print file
  int job_id = 0;       // CUPS job id; 0 when CUPS did not tell it
  std::string file;     // the print file, when printing into a file
  int pages = 0;        // pages sent, counting every copy
  bool fitted = false;  // the queue's paper differed: pages scaled to fit
};
// Any thread: the calling thread's last job.
EOC_API bool LastPrintedJob(PrintedJob& out);

// How long a job sent to a CUPS queue is followed until CUPS tells how it
// ended (completed, or stopped, aborted, cancelled: a failed print): 60
// seconds unless set; 0 does not follow it. Negative counts as 0.
// Any thread, before the run.
EOC_API void SetPrintJobWait(int seconds);

// Where the job LastPrintedJob tells of was left.
enum class PrintedJobState {
  kFile,       // a print file: no CUPS job
  kCompleted,  // CUPS reported it completed
  kQueued,     // still in its queue when the wait ended, or not followed
};
// Any thread: the state of the job LastPrintedJob tells of, and for a job
// still queued CUPS's own words for it (its job-state and state reasons,
// e.g. "pending-held (job-hold-until-specified)"; empty when not followed).
// False when no job was delivered.
EOC_API bool LastPrintedJobState(PrintedJobState& state, std::string& cups_words);

}  // namespace eoc::platform
