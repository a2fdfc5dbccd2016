// What the print file's and the printer's sinks share: the pages go into
// one PDF as they come (platform/printer/pdf_document.h), and delivering
// completes it, hands it on (the sink's own step), counts the job's pages
// and records the job for LastPrintedJob.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "eoc/host_api/print.h"
#include "platform/output/output_sink.h"
#include "platform/printer/pdf_document.h"

namespace eoc::platform {

class PdfJobSink : public OutputSink {
 public:
  void Add(PageDrawing& page, std::vector<std::string> orders) final;
  Status Deliver() final;

 protected:
  explicit PdfJobSink(const PrinterSettings& settings) : settings_(settings) {}
  // The PDF is written into `fd` (left open), with `unwritable` beginning
  // the message of a failed write.
  void StartPdf(int fd, const std::string& unwritable);
  // A sink's destructor drops the document before the file it writes into
  // goes (its threads may still be writing).
  void DropPdf() { pdf_.reset(); }
  // The copies the PDF holds (a print file holds them all, a printer makes
  // them itself).
  virtual int CopiesInPdf() const = 0;
  // Hands the completed PDF on: fills in what the job record says of it.
  virtual Status Hand(PrintedJob& job, PrintedJobState& state, std::string& words) = 0;

  const PrinterSettings settings_;
  int width_ = 8500, height_ = 11000;  // the first page's paper

 private:
  std::unique_ptr<PdfDocument> pdf_;
  long pages_ = 0;
  Status failure_;
};

}  // namespace eoc::platform
