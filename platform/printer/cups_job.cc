#include "platform/printer/cups_job.h"

#include <cups/cups.h>
#include <cups/pwg.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "eoc/host_api/backend.h"
#include "eoc/host_api/end_request.h"
#include "eoc/host_api/windows1252.h"
#include "platform/printer/print_job_p.h"
#include "platform/runtime/mutex.h"
#include "platform/runtime/windows1252_into.h"

namespace eoc::platform {
namespace {

std::atomic<int> g_job_wait{60};

// Sends of several threads take turns, as the queue sees one job after
// the other.
Mutex g_send_mu;

struct HttpClose {
  void operator()(http_t* h) const { httpClose(h); }
};
using Http = std::unique_ptr<http_t, HttpClose>;
struct DestFree {
  void operator()(cups_dest_t* d) const { cupsFreeDests(1, d); }
};
using Dest = std::unique_ptr<cups_dest_t, DestFree>;
struct InfoFree {
  void operator()(cups_dinfo_t* i) const { cupsFreeDestInfo(i); }
};
using Info = std::unique_ptr<cups_dinfo_t, InfoFree>;
struct IppFree {
  void operator()(ipp_t* i) const { ippDelete(i); }
};
using Ipp = std::unique_ptr<ipp_t, IppFree>;

// The scheduler CUPS's settings name (CUPS_SERVER, client.conf), on a
// connection of this call's own: the CUPS client keeps no shared state
// for an explicit connection, so threads need not take turns for it.
Http Connect() {
  return Http(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 30000,
                           nullptr));
}

std::string LastCupsError() {
  const char* why = cupsLastErrorString();
  return why && *why ? why : ippErrorString(cupsLastError());
}

bool Failed(ipp_status_t status) { return status > IPP_STATUS_OK_EVENTS_COMPLETE; }

class JobOptions {
 public:
  JobOptions() = default;
  JobOptions(const JobOptions&) = delete;
  JobOptions& operator=(const JobOptions&) = delete;
  ~JobOptions() { cupsFreeOptions(n_, options_); }
  void Add(const char* name, const std::string& value) {
    n_ = cupsAddOption(name, value.c_str(), n_, &options_);
  }
  int count() const { return n_; }
  cups_option_t* options() const { return options_; }

 private:
  int n_ = 0;
  cups_option_t* options_ = nullptr;
};

// The PWG name of the paper, turned upright: "na_letter_8.5x11in".
std::string MediaName(double width_in, double height_in) {
  const double shorter = std::min(width_in, height_in), longer = std::max(width_in, height_in);
  // PWG units are hundredths of a millimetre.
  const pwg_media_t* m = pwgMediaForSize(static_cast<int>(std::lround(shorter * 2540)),
                                         static_cast<int>(std::lround(longer * 2540)));
  return m && m->pwg ? m->pwg : CUPS_MEDIA_LETTER;
}

// The name people know the queue's default paper by ("A4").
std::string DefaultSheet(http_t* http, cups_dest_t* dest, cups_dinfo_t* info) {
  cups_size_t size{};
  if (!cupsGetDestMediaDefault(http, dest, info, CUPS_MEDIA_FLAGS_DEFAULT, &size))
    return "el papel de la impresora";
  const pwg_media_t* m = pwgMediaForSize(size.width, size.length);
  return m && m->ppd ? m->ppd : size.media;
}

// What CUPS says of a job and of its queue, as one look reads it.
struct JobLook {
  int job_state = IPP_JSTATE_PENDING;
  std::string job_reasons, job_message;
  int printer_state = IPP_PSTATE_IDLE;
  std::string printer_reasons, printer_message;
};

std::string Text(ipp_t* response, const char* name) {
  ipp_attribute_t* a = ippFindAttribute(response, name, IPP_TAG_TEXT);
  const char* s = a ? ippGetString(a, 0, nullptr) : nullptr;
  return s ? s : "";
}

// The keywords of a state-reasons attribute but "none", comma-separated.
std::string Reasons(ipp_t* response, const char* name) {
  std::string out;
  ipp_attribute_t* a = ippFindAttribute(response, name, IPP_TAG_KEYWORD);
  for (int i = 0; a && i < ippGetCount(a); ++i) {
    const char* s = ippGetString(a, i, nullptr);
    if (!s || std::strcmp(s, "none") == 0) continue;
    out += (out.empty() ? "" : ", ") + std::string(s);
  }
  return out;
}

Ipp Ask(http_t* http, ipp_op_t op, const std::string& printer_uri, int job_id,
        std::initializer_list<const char*> wanted) {
  ipp_t* request = ippNewRequest(op);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
               printer_uri.c_str());
  if (job_id > 0) ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job_id);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
               cupsUser());
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                static_cast<int>(wanted.size()), nullptr, wanted.begin());
  Ipp response(cupsDoRequest(http, request, "/"));
  if (Failed(cupsLastError())) return nullptr;
  return response;
}

Status Look(http_t* http, const std::string& printer_uri, int job_id, JobLook& look) {
  Ipp job = Ask(http, IPP_OP_GET_JOB_ATTRIBUTES, printer_uri, job_id,
                {"job-state", "job-state-reasons", "job-printer-state-message"});
  if (!job) return Status::IoError("no se pudo leer el estado del trabajo: " + LastCupsError());
  Ipp printer = Ask(http, IPP_OP_GET_PRINTER_ATTRIBUTES, printer_uri, 0,
                    {"printer-state", "printer-state-reasons", "printer-state-message"});
  if (!printer)
    return Status::IoError("no se pudo leer el estado de la impresora: " + LastCupsError());
  ipp_attribute_t* state = ippFindAttribute(job.get(), "job-state", IPP_TAG_ENUM);
  look.job_state = state ? ippGetInteger(state, 0) : IPP_JSTATE_PENDING;
  look.job_reasons = Reasons(job.get(), "job-state-reasons");
  look.job_message = Text(job.get(), "job-printer-state-message");
  state = ippFindAttribute(printer.get(), "printer-state", IPP_TAG_ENUM);
  look.printer_state = state ? ippGetInteger(state, 0) : IPP_PSTATE_IDLE;
  look.printer_reasons = Reasons(printer.get(), "printer-state-reasons");
  look.printer_message = Text(printer.get(), "printer-state-message");
  return Status::Ok();
}

// CUPS's reason for a job that did not print: the messages of the job's
// printer and of the queue, then the state reasons.
std::string ReasonWords(const JobLook& l) {
  std::string words = l.job_message;
  if (!l.printer_message.empty() && l.printer_message != l.job_message)
    words += (words.empty() ? "" : "; ") + l.printer_message;
  std::string reasons = l.job_reasons;
  if (!l.printer_reasons.empty()) reasons += (reasons.empty() ? "" : ", ") + l.printer_reasons;
  if (!reasons.empty()) words += words.empty() ? reasons : " (" + reasons + ")";
  return words.empty() ? "CUPS no dijo por qu\u00e9" : words;
}

// A job still queued, as CUPS says it: "pending-held (job-hold-until-specified)".
std::string QueuedWords(const JobLook& l) {
  std::string words = ippEnumString("job-state", l.job_state);
  return l.job_reasons.empty() ? words : words + " (" + l.job_reasons + ")";
}

// Cancelled on a connection of its own: the one that sent the job may be
// in the middle of a request.
void Cancel(cups_dest_t* dest, int job_id) {
  Http http = Connect();
  if (http) cupsCancelDestJob(http.get(), dest, job_id);
}

Status SendDocument(http_t* http, cups_dest_t* dest, cups_dinfo_t* info, int job_id,
                    const std::string& title, int fd) {
  if (cupsStartDestDocument(http, dest, info, job_id, title.c_str(), CUPS_FORMAT_PDF, 0, nullptr,
                            1) != HTTP_STATUS_CONTINUE)
    return Status::IoError("no se pudo enviar el documento: " + LastCupsError());
  char buffer[64 * 1024];
  off_t at = 0;
  bool seekable = true;
  for (;;) {
    if (EndRequested()) return Status::Cancelled("se pidi\u00f3 terminar la ejecuci\u00f3n");
    const ssize_t n =
        seekable ? ::pread(fd, buffer, sizeof buffer, at) : ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == ESPIPE && seekable && at == 0) {
      seekable = false;  // a pipe: read as it comes
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0)
      return Status::IoError(std::string("no se pudo leer el PDF del trabajo: ") +
                             std::strerror(errno));
    if (n == 0) break;
    at += n;
    if (cupsWriteRequestData(http, buffer, static_cast<size_t>(n)) != HTTP_STATUS_CONTINUE)
      return Status::IoError("se cort\u00f3 el env\u00edo del documento: " + LastCupsError());
  }
  if (Failed(cupsFinishDestDocument(http, dest, info)))
    return Status::Refused("no acept\u00f3 el documento: " + LastCupsError());
  return Status::Ok();
}

// The queue of `request`, known to CUPS and taking jobs.
// A name may carry an instance of the queue (its saved options): "Oficina/borrador".
Status FindQueue(http_t* http, const CupsJobRequest& request, Dest& dest) {
  const std::size_t slash = request.queue.find('/');
  const std::string name = request.queue.substr(0, slash);
  const std::string instance = slash == std::string::npos ? "" : request.queue.substr(slash + 1);
  dest.reset(cupsGetNamedDest(http, name.empty() ? nullptr : name.c_str(),
                              instance.empty() ? nullptr : instance.c_str()));
  if (!dest) {
    return request.queue.empty() ? Status::NotFound("no hay impresora predeterminada")
                                 : Status::NotFound("la impresora " + request.queue + " no existe");
  }
  const char* accepting =
      cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
  if (accepting && std::string(accepting) == "false")
    return Status::Refused("impresora " + std::string(dest->name) + ": no acepta trabajos");
  return Status::Ok();
}

// Sleeps up to `ms`, waking early when the run is asked to end. The
// progress window stays live meanwhile, and its button can end the wait
// (the run's thread: the back end of the run's windows).
void Nap(int ms) {
  for (; ms > 0 && !EndRequested(); ms -= 20) {
    Ui().Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(ms, 20)));
  }
}

// Follows the job until CUPS ends it or `wait_seconds` pass.
Status Follow(http_t* http, cups_dest_t* dest, const CupsJobRequest& request, CupsJobOutcome& out) {
  const char* uri = cupsGetOption("printer-uri-supported", dest->num_options, dest->options);
  const std::string printer_uri = uri ? uri : "ipp://localhost/printers/" + std::string(dest->name);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(request.wait_seconds);
  int nap = 50;
  JobLook look;
  for (;;) {
    if (Status s = Look(http, printer_uri, out.job_id, look); !s.ok()) return s;
    switch (look.job_state) {
      case IPP_JSTATE_COMPLETED:
        out.state = PrintedJobState::kCompleted;
        return Status::Ok();
      case IPP_JSTATE_STOPPED:
        Cancel(dest, out.job_id);
        return Status::Refused("CUPS detuvo el trabajo " + std::to_string(out.job_id) +
                               " y se cancel\u00f3: " + ReasonWords(look));
      case IPP_JSTATE_ABORTED:
        return Status::Refused("CUPS abort\u00f3 el trabajo " + std::to_string(out.job_id) + ": " +
                               ReasonWords(look));
      case IPP_JSTATE_CANCELED:
        return Status::Refused("el trabajo " + std::to_string(out.job_id) +
                               " se cancel\u00f3 en CUPS: " + ReasonWords(look));
      default:
        break;
    }
    // A stopped queue prints nothing until someone starts it again: the
    // job is cancelled rather than left to print long after the run
    // said it failed.
    if (look.printer_state == IPP_PSTATE_STOPPED && look.job_state != IPP_JSTATE_PROCESSING) {
      Cancel(dest, out.job_id);
      return Status::Refused("la cola est\u00e1 detenida; el trabajo " +
                             std::to_string(out.job_id) + " se cancel\u00f3: " + ReasonWords(look));
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          until - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0 || EndRequested()) break;
    Nap(static_cast<int>(std::min<long long>(nap, left)));
    nap = std::min(nap * 2, 500);
  }
  out.cups_words = QueuedWords(look);
  if (!EndRequested()) {
    Ui().Notice("El trabajo " + std::to_string(out.job_id) + " de la impresora " +
                HostText(out.queue) + " sigue en la cola tras " +
                std::to_string(request.wait_seconds) +
                " segundos de espera: " + HostText(out.cups_words));
  }
  return Status::Ok();
}

}  // namespace

void SetPrintJobWait(int seconds) { g_job_wait.store(std::max(0, seconds)); }

int PrintJobWait() { return g_job_wait.load(); }

CupsJobRequest JobRequestFor(const PrinterSettings& settings, double width_in, double height_in) {
  CupsJobRequest request;
  request.queue = Utf8From1252(settings.device);
  request.title = JobTitle().toStdString();
  request.copies = CopiesOf(settings);
  request.width_in = width_in;
  request.height_in = height_in;
  request.wait_seconds = PrintJobWait();
  return request;
}

Status SendPdfJob(int pdf_fd, const CupsJobRequest& request, CupsJobOutcome& out) {
  out = {};
  Http http = Connect();
  if (!http)
    return Status::IoError("no se pudo conectar con CUPS en " + std::string(cupsServer()) + ": " +
                           LastCupsError());
  Dest dest;
  if (Status s = FindQueue(http.get(), request, dest); !s.ok()) return s;
  out.queue = dest->name;
  const std::string prefix = "impresora " + out.queue + ": ";
  const Info info(cupsCopyDestInfo(http.get(), dest.get()));
  if (!info) return Status::IoError(prefix + "no se pudo leer lo que admite: " + LastCupsError());

  JobOptions options;
  options.Add("copies", std::to_string(std::max(1, request.copies)));
  const std::string media = MediaName(request.width_in, request.height_in);
  options.Add(CUPS_MEDIA, media);
  options.Add(CUPS_ORIENTATION, request.width_in > request.height_in ? CUPS_ORIENTATION_LANDSCAPE
                                                                     : CUPS_ORIENTATION_PORTRAIT);
  out.fitted =
      !cupsCheckDestSupported(http.get(), dest.get(), info.get(), CUPS_MEDIA, media.c_str());
  if (out.fitted) {
    // Scaled by one factor on both axes and centred on the sheet the queue
    // feeds, so text keeps its proportions.
    if (cupsCheckDestSupported(http.get(), dest.get(), info.get(), "print-scaling", "fit"))
      options.Add("print-scaling", "fit");
    else
      options.Add("fit-to-page", "true");
  }

  {
    MutexLock turn(&g_send_mu);
    if (EndRequested()) return Status::Cancelled("se pidi\u00f3 terminar la ejecuci\u00f3n");
    if (Failed(cupsCreateDestJob(http.get(), dest.get(), info.get(), &out.job_id,
                                 request.title.c_str(), options.count(), options.options())))
      return Status::Refused(prefix + "no acept\u00f3 el trabajo (" + LastCupsError() + ")");
    Status s = SendDocument(http.get(), dest.get(), info.get(), out.job_id, request.title, pdf_fd);
    if (!s.ok()) {
      // Whatever part of the document CUPS got, the job never prints.
      http.reset();
      Cancel(dest.get(), out.job_id);
      return s.Prefixed(prefix);
    }
  }
  if (out.fitted) {
    // Said once per job, not once per page.
    Ui().Notice(
        "La impresora " + HostText(out.queue) +
        " no tom\xF3 el papel de las p\xE1ginas: se imprimieron reducidas sin deformarse en " +
        HostText(DefaultSheet(http.get(), dest.get(), info.get())));
  }
  if (request.wait_seconds <= 0) {
    Ui().Notice("El trabajo " + std::to_string(out.job_id) + " de la impresora " +
                HostText(out.queue) + " qued\xF3 en la cola: no se esper\xF3 a que terminara");
    return Status::Ok();
  }
  if (Status s = Follow(http.get(), dest.get(), request, out); !s.ok()) return s.Prefixed(prefix);
  return Status::Ok();
}

}  // namespace eoc::platform
