/*
 * Gathers what a print run did into a list of SummaryLine records and writes that list as readable
 * Spanish text or as one JSON object. RunSummary combines the caller's RunFacts with the host
 * globals and the last printed job, so it has to run while those still describe this run.
 * FindMissingOrders is a separate step that queries the database; its result reaches RunSummary
 * through `facts.missing`. Both writers choose the format by each line's kind, so a new kind needs
 * a case in both. Host texts in Windows-1252 are converted to UTF-8 on the way in.
 */
#include "app/run_report.h"

#include <algorithm>
#include <memory>
#include <set>
#include <string>

#include "app/command_line.h"
#include "app/per_order_command.h"
#include "eoc/globals.h"
#include "eoc/host_api/connection.h"
#include "eoc/host_api/host.h"
#include "eoc/host_api/host_path.h"
#include "eoc/host_api/json_text.h"
#include "eoc/host_api/print.h"
#include "eoc/host_api/windows1252.h"

namespace eoc::app {
namespace {

using Kind = SummaryLine::Kind;

std::string Utf8(std::string_view text) { return platform::Utf8From1252(text); }

// The note is for readers: the text form puts it in parentheses after the number, the JSON form
// leaves it out.
SummaryLine Number(const char* key, const char* label, long n, std::string note = {}) {
  SummaryLine l{key, label, Kind::kNumber};
  l.number = n;
  l.text = std::move(note);
  return l;
}

SummaryLine Text(const char* key, const char* label, std::string text) {
  SummaryLine l{key, label, Kind::kText};
  l.text = std::move(text);
  return l;
}

SummaryLine List(const char* key, const char* label, TextList items) {
  SummaryLine l{key, label, Kind::kList};
  l.list = std::move(items);
  return l;
}

// The two forms show different halves of this line: text prints `words`, JSON prints `flag` as
// true or false.
SummaryLine Flag(const char* key, const char* label, bool flag, std::string words) {
  SummaryLine l{key, label, Kind::kFlag};
  l.flag = flag;
  l.text = std::move(words);
  return l;
}

// "92 (las 3 primeras: «A», «B», «C»)": a count with the first texts.
SummaryLine Count(const char* key, const char* label, long n, std::vector<std::string> first) {
  SummaryLine l{key, label, Kind::kCount};
  l.number = n;
  // The wording depends on whether texts were left out: 92 with three kept gives " (las 3
  // primeras: ...)", while 2 with both kept gives just the two in parentheses. The leading space
  // is needed because the writer puts this straight after the number.
  if (!first.empty()) {
    l.text = n > static_cast<long>(first.size())
                 ? " (las " + std::to_string(first.size()) + " primeras: "
                 : " (";
    for (std::size_t i = 0; i < first.size(); ++i) l.text += (i ? "; " : "") + Shown(first[i]);
    l.text += ")";
  }
  // JSON gets the texts as they came; only the readable form passes them through Shown.
  for (const std::string& text : first) l.list.push_back(text);
  return l;
}

const char* ResponseWords(int response) {
  switch (response) {
    case 1:
      return "la ejecución terminó";
    case 2:
      return "cancelada en la elección del dispositivo";
    default:
      return "sin respuesta";
  }
}

// Where CUPS left the last job, in words.
std::string JobStateWords(platform::PrintedJobState state, const std::string& cups_words) {
  // Every state other than completed is told as still queued; an empty CUPS text is taken to mean
  // that the job was not waited for.
  if (state == platform::PrintedJobState::kCompleted) return "terminado";
  if (cups_words.empty()) return "sigue en la cola (no se esperó a que terminara)";
  return "sigue en la cola (" + cups_words + ")";
}

// What reached a printer or a print file, in words; `printed` tells whether
// anything did (then `job` is what it was).
std::string PrintWords(const RunFacts& facts, bool printed, const platform::PrintedJob& job) {
  // The order of these tests decides the reason given. A job that went out is described even when
  // the run was cancelled afterwards, and the failure message further down is reached only after a
  // preview whose answer was to print.
  if (facts.cancelled && !printed) return "no se imprimió nada: la ejecución se canceló";
  if (printed) {
    std::string words = std::to_string(job.pages) + " páginas ";
    // An empty queue name marks a job written to a print file, so the file is named instead of a
    // printer.
    words += job.queue.empty() ? "en el archivo de impresión " + job.file
                               : "enviadas a la impresora " + job.queue;
    if (job.job_id > 0) words += " (trabajo " + std::to_string(job.job_id) + ")";
    if (job.fitted) words += ", reducidas para caber en el papel de la impresora";
    return words;
  }
  if (facts.print_skipped_by_option) return "no se imprimió nada (--preview skip)";
  if (facts.preview_asked && !facts.preview_print) {
    return "no se imprimió nada: en la vista previa no se pidió imprimir";
  }
  if (facts.preview_asked && facts.run.shortfall.outputs_failed > 0) {
    return "no se imprimió nada: la impresión falló (vea los avisos)";
  }
  return "no se imprimió nada";
}

// A long list of files shows its first and last few; JSON keeps them all.
constexpr std::size_t kListShown = 8;

// True when `path` is page copy `base` + digits + ".wmf".
bool IsCopy(std::string_view base, std::string_view path) {
  // The start is clamped because substr throws when it lies past the end, as it would for a path
  // shorter than `base`; starts_with then rejects such a path. With base "/tmp/p", "/tmp/p12.wmf"
  // leaves "12.wmf" and matches, while "/tmp/p.wmf" has no digit and fails the size test.
  const std::string_view rest = path.substr(std::min(base.size(), path.size()));
  return path.starts_with(base) && rest.size() > 4 && rest.ends_with(".wmf") &&
         std::all_of(rest.begin(), rest.end() - 4, [](char c) { return c >= '0' && c <= '9'; });
}

// The outputs of the run the print setup `zaf` describes that the run wrote
// and that still hold what it wrote, in the order they were made: the page
// copies (with the gaps of pages that got none), the index, the print file.
TextList WrittenFiles(const host::ZafGlobals& zaf, const RunResult& run) {
  TextList files;
  const std::string base = platform::SystemPath(zaf.TMPFILE.view());
  // Without a base name there are no outputs to recognise, and an empty base would match any file
  // named with digits and ".wmf".
  if (base.empty()) return files;
  // The index and the print file are only noted in the loop and added after it, so each appears
  // once and behind the page copies, wherever it stands in `files_written`.
  bool index = false, print_file = false;
  for (std::string_view f : run.files_written) {
    if (IsCopy(base, f)) files.push_back(f);
    index = index || f == base + ".wsy";
    print_file = print_file || f == base;
  }
  if (index) files.push_back(base + ".wsy");
  // The base path counts as a print file only when the destination is "Disco".
  if (zaf.DESTINO.trimmed() == "Disco" && print_file) files.push_back(base);
  return files;
}

// The keys of the orders that have lines; false when they cannot be read.
bool ReadOrdersWithLines(const std::string& url, std::set<std::string, std::less<>>& out) {
  // Declared before the statement so that it is destroyed after it: the statement never outlives
  // its connection.
  std::unique_ptr<platform::Connection> db;
  std::unique_ptr<platform::Statement> st;
  if (!platform::Connection::Open(url, db).ok() ||
      !db->Query("SELECT DISTINCT CNSOCP FROM OCPI", st).ok())
    return false;
  while (st->Step()) out.emplace(host::TrimRight(st->ColumnText(0)));
  // Step ends the loop on an error as well as after the last row, so the status tells them apart.
  // After false, `out` may hold part of the keys and must not be used.
  return st->status().ok();
}

// "54 de 120 (las 10 primeras: A, B, ...)": the missing orders in words.
std::string MissingWords(const MissingOrders& m) {
  // Starts with " de" because the writer prints the missing count just before it: 54 missing of
  // 120 reads "54 de 120". The closing dots appear only when more orders are missing than are
  // named.
  std::string words = " de " + std::to_string(m.selected);
  if (m.first.empty()) return words;
  words += m.count > static_cast<long>(m.first.size())
               ? " (las " + std::to_string(m.first.size()) + " primeras: "
               : " (";
  for (std::size_t i = 0; i < m.first.size(); ++i) words += (i ? ", " : "") + Printable(m.first[i]);
  return words + (m.count > static_cast<long>(m.first.size()) ? ", ...)" : ")");
}

}  // namespace

// Counts the selected orders that the run did not start. With A, B and C selected, B without lines
// and A started, `selected` becomes 2, `count` 1 and `first` holds C. If the selection cannot be
// listed, the error is returned with `looked` unset, and RunSummary then leaves the line out.
platform::Status FindMissingOrders(const PrintRequest& r, const RunResult& run,
                                   MissingOrders& out) {
  out = {};
  std::vector<SelectedOrder> selected;
  if (platform::Status s = ListSelectedOrders(SelectionOf(r), selected); !s.ok()) return s;
  // An order without lines is never printed; where the lines cannot be read
  // (the lines table may be what failed the run), every order counts.
  std::set<std::string, std::less<>> with_lines;
  // The flag must be tested before the set is used: after a failed read, an empty or partial set
  // would make orders with lines look as if they had none.
  const bool lines_known = ReadOrdersWithLines(r.db_url, with_lines);
  // Keys compare as the run's group breaks compare them: without trailing blanks.
  std::set<std::string, std::less<>> started;
  // The run's keys are Windows-1252 and are converted so that they compare with the UTF-8 keys of
  // the selection.
  for (std::string_view key : run.orders_printed) started.insert(Utf8(key));
  for (const SelectedOrder& o : selected) {
    const std::string_view key = host::TrimRight(o.key);
    if (lines_known && !with_lines.count(key)) continue;
    ++out.selected;
    if (started.count(key)) continue;
    ++out.count;
    // Only the first kMissingNamed keys are kept, but `count` goes on past them, which is how
    // MissingWords knows that some are not named.
    if (out.first.size() < kMissingNamed) out.first.emplace_back(key);
  }
  // Set last, so that a count of zero means nothing is missing and not that nobody looked.
  out.looked = true;
  return platform::Status::Ok();
}

// Builds the lines in the order both writers print them. Several appear only when they apply, so a
// reader of the JSON has to allow for absent keys.
std::vector<SummaryLine> RunSummary(const RunFacts& facts) {
  int response = 0;
  host::ZafGlobals zaf;
  TextList reported;
  {
    // Everything needed from the globals is copied in one locked block, so the values belong
    // together and the lock is not held during the file and job work below.
    host::GlobalsLock lock;
    response = host::GLOBALRESPONSE;
    zaf = host::ZAF;
    reported.reserve(static_cast<std::size_t>(host::GLO.QTX.Records()), 0);
    host::GLO.QTX.ForEach(
        [&](const host::QtxEntry& e) { reported.push_back(Utf8(e.CNSOCP.view())); });
  }
  const RunResult& run = facts.run;
  const long orders_printed = static_cast<long>(run.orders_printed.size());
  std::vector<SummaryLine> lines;
  lines.push_back(Number("response", "Respuesta", response,
                         facts.cancelled ? "la ejecución se canceló" : ResponseWords(response)));
  if (facts.cancelled) {
    lines.push_back(Flag("cancelled", "Cancelada", true,
                         "el usuario canceló en la ventana de progreso; no se imprimió nada más"));
  }
  if (!facts.refusal.empty())
    lines.push_back(Text("refused", "Selección rechazada", facts.refusal));
  if (facts.unasked > 0) {
    lines.push_back(Count("statements_unasked",
                          "Instrucciones SQL rechazadas sin preguntar (Continuar con todas)",
                          facts.unasked, facts.unasked_first));
  }
  // Any response but 1 ends the summary here, without destination, pages or files. A cancelled run
  // goes on, since it may have printed or written something before it stopped.
  if (response != 1 && !facts.cancelled) return lines;

  platform::PrintedJob job;
  const bool printed = platform::LastPrintedJob(job);
  TextList files = WrittenFiles(zaf, run);
  // Nothing reached a printer, a print file or page images: the orders the
  // module reported to the host (GLO.QTX) were laid out, not printed.
  const bool nothing_out = !printed && files.empty();
  // Worked out here because `reported` is moved into its own line below. With 5 orders printed and
  // 3 reported the result is 2; max keeps it at zero when more were reported than printed.
  const long not_reported = std::max(0L, orders_printed - static_cast<long>(reported.size()));
  const bool reported_only = nothing_out && !reported.empty();
  lines.push_back(Text("destination", "Destino", Utf8(zaf.DESTINO.trimmed())));
  // When nothing came out, the orders laid out are counted under a key of their own and
  // "orders_printed" is still present as 0.
  if (nothing_out) {
    lines.push_back(Number("orders_printed", "Órdenes impresas", 0));
    lines.push_back(Number("orders_prepared", "Órdenes preparadas sin imprimir", orders_printed));
  } else {
    lines.push_back(Number("orders_printed", "Órdenes impresas", orders_printed));
  }
  // The list keeps its name whatever was printed: callers read it.
  lines.push_back(List("orders_reported", "Órdenes reportadas como impresas", std::move(reported)));
  if (nothing_out) {
    lines.push_back(Flag("reported_not_printed", "Reportadas sin imprimir", reported_only,
                         reported_only ? "sí: se reportaron al anfitrión (GLO.QTX) como impresas, "
                                         "pero no se imprimió ninguna"
                                       : "no: no se reportó ninguna"));
  }
  lines.push_back(
      Number("orders_not_reported",
             nothing_out ? "Órdenes preparadas sin reportar" : "Órdenes impresas sin reportar",
             not_reported, not_reported > 0 ? "su estado es mayor que \"1\"" : ""));
  // The line is present only if the missing orders were looked for; its absence says nothing about
  // whether any are missing.
  if (facts.missing.looked) {
    SummaryLine missing{"orders_missing", "Órdenes seleccionadas sin imprimir", Kind::kSample};
    missing.number = facts.missing.count;
    missing.total = facts.missing.selected;
    for (const std::string& key : facts.missing.first) missing.list.push_back(key);
    missing.text = MissingWords(facts.missing);
    lines.push_back(std::move(missing));
  }
  TextList lost;
  for (const std::string& key : run.shortfall.orders_with_pages_lost) lost.push_back(Utf8(key));
  if (!lost.empty())
    lines.push_back(List("orders_pages_lost", "Órdenes con páginas perdidas", std::move(lost)));
  lines.push_back(Number("pages", "Páginas", run.pages));
  lines.push_back(Number("copies", "Copias", run.copies));
  SummaryLine print{"printed", "Impresión", Kind::kFlag};
  print.flag = printed;
  print.text = PrintWords(facts, printed, job);
  lines.push_back(std::move(print));
  // A job written to a print file has no queue to report on; the words of the "printed" line
  // already name its file.
  if (printed && !job.queue.empty()) {
    lines.push_back(Text("print_queue", "Impresora", job.queue));
    lines.push_back(Number("print_job", "Trabajo de CUPS", job.job_id));
    // Only a starting value: the state line is added when LastPrintedJobState returns true.
    platform::PrintedJobState state = platform::PrintedJobState::kFile;
    std::string cups_words;
    if (platform::LastPrintedJobState(state, cups_words))
      lines.push_back(
          Text("print_job_state", "Estado del trabajo", JobStateWords(state, cups_words)));
  }
  lines.push_back(List("files", "Archivos escritos", std::move(files)));
  TextList lost_outputs;
  for (const std::string& text : run.shortfall.outputs_lost) lost_outputs.push_back(Utf8(text));
  if (!lost_outputs.empty())
    lines.push_back(List("output_lost", "Salida perdida", std::move(lost_outputs)));
  return lines;
}

// Writes one "label: value" entry per line; list items follow on indented lines of their own.
void WriteSummaryText(std::FILE* out, const std::vector<SummaryLine>& lines) {
  for (const SummaryLine& l : lines) {
    switch (l.kind) {
      case Kind::kNumber:
        std::fprintf(out, "%s: %ld", l.label, l.number);
        if (!l.text.empty()) std::fprintf(out, " (%s)", l.text.c_str());
        break;
      case Kind::kText:
      case Kind::kFlag:
        std::fprintf(out, "%s: %s", l.label, l.text.c_str());
        break;
      case Kind::kSample:
      case Kind::kCount:
        // No space in the format: the texts of these two kinds bring their own leading one.
        std::fprintf(out, "%s: %ld%s", l.label, l.number, l.text.c_str());
        break;
      case Kind::kList: {
        std::fprintf(out, "%s: %zu", l.label, l.list.size());
        // Orders are listed whole; a long list of files is shortened.
        const bool whole = l.list.size() <= kListShown || std::string_view(l.key) != "files";
        for (std::size_t i = 0; i < l.list.size(); ++i) {
          // Half of the kListShown entries come from the start and half from the end. With 20
          // files, items 0 to 3 are written, then "12 más", and `i` jumps to 16 so that 16 to 19
          // follow.
          if (!whole && i == kListShown / 2) {
            std::fprintf(out, "\n  … (%zu más)", l.list.size() - kListShown);
            i = l.list.size() - kListShown / 2;
          }
          // Written with an explicit length because a string_view need not end in a null
          // character.
          const std::string_view item = l.list[i];
          std::fprintf(out, "\n  %.*s", static_cast<int>(item.size()), item.data());
        }
        break;
      }
    }
    std::fputc('\n', out);
  }
}

namespace {

void WriteJsonList(std::FILE* out, const TextList& list) {
  std::fputc('[', out);
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i) std::fputc(',', out);
    std::fputs(platform::JsonText(list[i]).c_str(), out);
  }
  std::fputc(']', out);
}

}  // namespace

// Writes the object on a single line ended by a newline. Names come from `key`, never from the
// Spanish label, so labels can be reworded without affecting programs that read this, while a
// changed key or kind alters what they receive.
void WriteSummaryJson(std::FILE* out, const std::vector<SummaryLine>& lines) {
  std::fputc('{', out);
  bool first = true;
  for (const SummaryLine& l : lines) {
    std::fputs(first ? "" : ",", out);
    first = false;
    std::fputs(platform::JsonText(l.key).c_str(), out);
    std::fputc(':', out);
    switch (l.kind) {
      case Kind::kNumber:
        std::fprintf(out, "%ld", l.number);
        break;
      case Kind::kText:
        // The string is written as JsonText returns it, with no quotes added here.
        std::fputs(platform::JsonText(l.text).c_str(), out);
        break;
      case Kind::kFlag:
        std::fputs(l.flag ? "true" : "false", out);
        break;
      case Kind::kList:
        WriteJsonList(out, l.list);
        break;
      case Kind::kSample:
        // An object instead of a bare number, so that the total and the sample travel with the
        // count: {"count":54,"selected":120,"first":[...]}. The prepared wording in `text` is not
        // used.
        std::fprintf(out, "{\"count\":%ld,\"selected\":%ld,\"first\":", l.number, l.total);
        WriteJsonList(out, l.list);
        std::fputc('}', out);
        break;
      case Kind::kCount:
        std::fprintf(out, "{\"count\":%ld,\"first\":", l.number);
        WriteJsonList(out, l.list);
        std::fputc('}', out);
        break;
    }
  }
  std::fputs("}\n", out);
}

}  // namespace eoc::app
