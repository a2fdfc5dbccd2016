// What `eoc print` is asked to do, read and checked from its options before
// anything is opened or written. Texts are already Windows-1252, as the
// globals hold them.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "eoc/host_api/backend.h"
#include "eoc/host_api/per_order.h"
#include "eoc/status.h"

namespace eoc::app {

enum class UiChoice { kAuto, kQt, kOffscreen, kUnattended };
enum class PreviewChoice { kShow, kPrint, kSkip };

struct PrintRequest {
  std::string db_url;                  // as given (UTF-8)
  std::string company_utf8;            // for reading the company's row
  std::string company, warehouse;      // GLO.CIAUSR, GLO.BODEGA
  int mode = 0;                        // GLO.PRCIMP
  bool new_page = false;               // GLO.SALTORPMTO
  std::vector<RangeCriterion> ranges;  // GLO.QCL (Windows-1252)
  bool has_empresa = false, has_nit = false;
  std::string empresa, nit, usuario;  // page header texts
  platform::UnattendedAnswers answers;
  // Without --preview: windows show the preview; unattended, the pages are
  // printed, except for MetaFile, whose page images are the output.
  PreviewChoice preview = PreviewChoice::kShow;
  UiChoice ui = UiChoice::kAuto;
  std::string trace_file;
  std::string reads_file;            // --trace-reads: every read with its values
  std::string wire_file;             // --trace-wire: what the server received
  std::string module_path;           // empty: beside the program
  std::string per_order_dir;         // one document per order into this folder (UTF-8)
  int jobs = 0;                      // per-order worker processes; 0: one per core, at most 8
  bool pdf_a = false;                // print files in PDF/A-1b
  int job_wait = 60;                 // seconds a printer job is followed; 0: not at all
  bool json = false;                 // the summary as one JSON object
  std::vector<std::string> notices;  // UTF-8, said once before the run
};

std::span<const OptionSpec> PrintOptionSpecs();

platform::Status ReadPrintRequest(const ParsedOptions& options, PrintRequest& out);

}  // namespace eoc::app
