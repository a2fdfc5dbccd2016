#include "eoc01/output/output.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "eoc01/output/thread_line_file.h"
#include "eoc01/state/host_globals.h"
#include "eoc01/statements/end_asked.h"

namespace eoc01 {
namespace {

constexpr std::string_view kIndexFirstLine =
    "#REPORT,AT(10,10,8458,13969),PAPER(256,8500,14000)#DETAIL,AT(10,10,8458,6969)";
static_assert(kIndexFirstLine.size() == 77);

// The destination words; trailing blanks never matter.
bool IsDisco(const host::ZafGlobals& ZAF) { return host::SameText(ZAF.DESTINO.view(), "Disco"); }

// ZAF.TMPFILE without trailing blanks, then `suffix`.
void OutputName(const host::ZafGlobals& ZAF, host::Text<255>& name, std::string_view suffix) {
  char buf[host::Fixed<60>::kSize + 32];
  const std::string_view base = ZAF.TMPFILE.trimmed();
  std::memcpy(buf, base.data(), base.size());
  std::memcpy(buf + base.size(), suffix.data(), suffix.size());
  name = std::string_view(buf, base.size() + suffix.size());
}

// The name of page copy `number`: base, the number in at least three digits
// with leading zeros (more digits past 999), ".wmf".
void CopyName(const host::ZafGlobals& ZAF, host::Text<255>& name, int number) {
  char suffix[24];
  const int n = std::snprintf(suffix, sizeof suffix, "%03d.wmf", number);
  OutputName(ZAF, name, std::string_view(suffix, static_cast<std::size_t>(n)));
}

// "18, 20-23, 30": numbers in rising order, each run of consecutive ones
// by its first and last; past a few runs, only how many more numbers.
std::string NumberList(const std::vector<int>& numbers) {
  constexpr int kRunsShown = 10;
  std::string text;
  int runs = 0;
  for (std::size_t i = 0; i < numbers.size();) {
    std::size_t last = i;
    while (last + 1 < numbers.size() && numbers[last + 1] == numbers[last] + 1) ++last;
    if (runs == kRunsShown) {
      text += " y " + std::to_string(numbers.size() - i) + " m\xE1s";
      break;
    }
    if (runs++ > 0) text += ", ";
    text += std::to_string(numbers[i]);
    if (last > i) text += "-" + std::to_string(numbers[last]);
    i = last + 1;
  }
  return text;
}

}  // namespace

void SetUpPrinter(RunState& run) {
  const host::ZafGlobals& ZAF = run.globals.ZAF;
  if (IsDisco(ZAF)) {
    KeepSavedPrinter(run.globals, host::PrinterProperty(host::kPrinterDevice));
    host::SetPrinterProperty(host::kPrinterDevice, ZAF.GENPRINT.view());
    host::SetPrinterProperty(host::kPrinterToFile, "1");
    host::SetPrinterProperty(host::kPrinterFileName, ZAF.TMPFILE.trimmed());
  }
  host::SetPrinterProperty(host::kPrinterCopies, std::to_string(ZAF.NCOPIAS.get()));
}

void AttachPageList(RunState& run) { run.report->AttachPageList(*run.PrintPreviewQueue); }

void FinishOutput(RunState& run) {
  const host::ZafGlobals& ZAF = run.globals.ZAF;
  run.report->EndReport();
  run.page_copies = 0;
  EndIfAsked();
  if (host::SameTextIgnoringCase(ZAF.DESTINO.view(), "METAFILE")) ExportPages(run);
  EndIfAsked();
  ShowPreview(run);
  EndIfAsked();
  if (run.print_after_preview != 0) {
    run.ChangeReport([] { host::SetProperty(0, host::kPropPrintPreviewed, "1"); });
  }
  if (host::SameTextIgnoringCase(ZAF.DESTINO.view(), "ARCHIVO")) ThisThreadLineFile().ASC4->Close();
  run.report->Close();
  host::SetPrinterProperty(host::kPrinterDevice, ZAF.SAVPRINTER.trimmed());
  host::SetPrinterProperty(host::kPrinterToFile, "0");
  run.PrintPreviewQueue->Free();
}

// The index is the record that an export completed: the earlier one goes
// before the first copy replaces a page it names, and the new one is
// written last, only when every page of the report was made and copied,
// under a temporary name renamed into place. Runs exporting into one folder
// take turns, so an index never names another run's pages.
void ExportPages(RunState& run) {
  const host::ZafGlobals& ZAF = run.globals.ZAF;
  int& page_copies = run.page_copies;
  host::PageList& PrintPreviewQueue = *run.PrintPreviewQueue;
  ThreadLineFile& thread = ThisThreadLineFile();
  host::LineFile& ASC4 = *thread.ASC4;
  host::Text<255>& LineFileName = thread.LineFileName;
  host::Text<255> copy{};
  host::Text<255> index{};
  host::PageEntry entry;
  OutputName(ZAF, index, ".wsy");
  const std::unique_ptr<host::FolderHold> turn = host::HoldOutputFolder(index.view());
  bool earlier_index_removed = false;
  bool copied = false;
  // The numbers that have no copy: a page the report could not write, or
  // one whose copy failed, keeps its number, so every copy made is under
  // its page's number and the gaps say which pages are missing.
  std::vector<int> missing;
  int failed_copies = 0;
  std::string first_failure;

  // The page list holds the pages the report wrote; the others are known
  // by number.
  const std::vector<int> lost = run.report ? run.report->PagesLost() : std::vector<int>{};
  const int pages = PrintPreviewQueue.Records() + static_cast<int>(lost.size());
  std::size_t next_lost = 0;
  int next_listed = 0;
  for (int page = 1; page <= pages; ++page) {
    if (next_lost < lost.size() && lost[next_lost] == page) {
      ++next_lost;
      missing.push_back(++page_copies);
      continue;
    }
    if (!PrintPreviewQueue.Get(++next_listed, entry)) continue;
    LineFileName = entry.PRINTPREVIEWIMAGE.trimmed();
    ASC4.Open(host::kOpenReadDenyAll);
    if (ASC4.ErrorCode() != 0) {
      ASC4.Close();
      continue;
    }
    if (ASC4.Bytes() == 0) {
      ASC4.Close();
      continue;
    }
    ASC4.Close();
    if (!copied && failed_copies == 0) {
      LineFileName = index.view();
      ASC4.Remove();
      earlier_index_removed = ASC4.ErrorCode() == 0;
      LineFileName = entry.PRINTPREVIEWIMAGE.trimmed();
    }
    CopyName(ZAF, copy, ++page_copies);
    ASC4.Copy(copy.view());
    if (ASC4.ErrorCode() == 0) {
      copied = true;
      continue;
    }
    missing.push_back(page_copies);
    // One message per cause: the first failure is told with its reason,
    // the copies that fail after it only counted.
    if (++failed_copies == 1) {
      first_failure = "No se pudo copiar la p\xE1gina " + std::to_string(page) + " (";
      first_failure.append(LineFileName.view());
      first_failure.append(") a ");
      first_failure.append(copy.view());
      first_failure.append(": ");
      first_failure.append(ASC4.ErrorMessage());
    }
  }
  if (failed_copies > 0) {
    if (failed_copies > 1) {
      first_failure += " (y " + std::to_string(failed_copies - 1) + " p\xE1ginas m\xE1s)";
    }
    host::OutputLost(first_failure);
  }
  if (page_copies == 0) return;

  std::string reason;
  if (!missing.empty()) {
    reason = "faltan las copias de p\xE1gina " + NumberList(missing);
  } else {
    LineFileName = index.view();
    ASC4.Create();
    bool written = ASC4.ErrorCode() == 0;
    if (written) {
      ASC4.STRING = kIndexFirstLine;
      ASC4.Append();
      written = ASC4.ErrorCode() == 0;
    }
    for (int j = 1; written && j <= page_copies; ++j) {
      CopyName(ZAF, copy, j);
      ASC4.STRING = copy.view();
      ASC4.Append();
      written = ASC4.ErrorCode() == 0;
    }
    if (!written) reason = ASC4.ErrorMessage();
    ASC4.Close();
    if (written && ASC4.ErrorCode() != 0) reason = ASC4.ErrorMessage();
    if (reason.empty()) return;
  }
  std::string text = "No se pudo escribir el \xEDndice de p\xE1ginas ";
  text.append(index.view());
  text.append(": ");
  text.append(reason);
  if (earlier_index_removed) text.append("; el \xEDndice anterior se elimin\xF3");
  host::OutputLost(text);
}

void ShowPreview(RunState& run) {
  host::PRINTPREVIEWCLASS& preview = *run.preview;
  preview.Init(*run.PrintPreviewQueue);
  preview.AllowUserZoom = 1;
  preview.Maximize = 1;
  run.print_after_preview = preview.Display(0, 1, 1, 1);
  preview.Kill();
}

}  // namespace eoc01
