// Where the pages of a run go. Every page is previewed first and printed
// only when the user asks; "Disco" prints into a file through the generic
// printer; "MetaFile" also copies the page images under numbered names and
// lists them in an index file.
#pragma once

#include "eoc01/state/run_state.h"

namespace eoc01 {

// The printer for the run's destination and its number of copies.
void SetUpPrinter(RunState& run);
// The report lists its pages in the run's page list.
void AttachPageList(RunState& run);
// The report ended, the pages exported, previewed and printed when asked,
// and the printer given back.
void FinishOutput(RunState& run);
// The page images copied under numbered names and listed in the index file.
void ExportPages(RunState& run);
void ShowPreview(RunState& run);

}  // namespace eoc01
