// A finished PDF sent to a CUPS queue as one job through CUPS's own API,
// then followed until CUPS says how it ended. The job's id is the one CUPS
// gave when it was made, never guessed afterwards.
#pragma once

#include <string>

#include "eoc/host_api/print.h"
#include "eoc/status.h"

namespace eoc::platform {

struct CupsJobRequest {
  std::string queue;  // UTF-8; empty: CUPS's default queue
  std::string title;  // job-name and document name
  int copies = 1;
  double width_in = 8.5, height_in = 11;  // the pages' paper, in inches
  int wait_seconds = 60;                  // how long to follow the job; 0: not at all
};

struct CupsJobOutcome {
  std::string queue;    // UTF-8, as CUPS names it
  int job_id = 0;       // CUPS's own
  bool fitted = false;  // the queue lacks the pages' paper: CUPS fits them
  PrintedJobState state = PrintedJobState::kQueued;  // kCompleted or kQueued
  std::string cups_words;  // for a job still queued, CUPS's state and reasons
};

// The job of `settings` (queue, copies, the job wait SetPrintJobWait set)
// for pages of `width_in` x `height_in` inches, titled as every job is.
CupsJobRequest JobRequestFor(const PrinterSettings& settings, double width_in, double height_in);

// Sends the PDF read from `pdf_fd` (from its start, or as it comes where
// the descriptor cannot seek) as one job of `request`: the pages' own
// paper by its PWG name, landscape when wider than high, the copies, all as
// job options; where the queue lacks the paper CUPS is asked to fit the
// pages, and a notice says so. Then follows the job for
// `request.wait_seconds`. A queue unknown or refusing jobs, a job CUPS
// stopped, aborted or cancelled, or one sitting in a stopped queue, fails
// with CUPS's reason (the job is then cancelled, so it does not print
// later); a job still queued when the wait ends is told in a notice and is
// not a failure. An end request while the document is sent cancels the
// job, so nothing half-sent prints; one while the job is followed only
// stops following. Any thread; sends of several threads take turns.
Status SendPdfJob(int pdf_fd, const CupsJobRequest& request, CupsJobOutcome& out);

// The wait SetPrintJobWait set (60 seconds unless set).
int PrintJobWait();

}  // namespace eoc::platform
