// What a printer job and a print file share: the job's title, the print
// file's set-up, and playing page images one by one.
#pragma once

#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "eoc/host_api/atomic_file.h"
#include "eoc/host_api/host.h"
#include "eoc/host_api/print.h"
#include "eoc/status.h"
#include "platform/printer/pdf_document.h"
#include "platform/run_tally.h"

namespace eoc::platform {

// The name of every print job and print file: what the pages are.
const QString& JobTitle();

// Where page images go one after the other, to make one job.
class PageSink {
 public:
  virtual ~PageSink() = default;
  virtual Status Play(const std::string& page_file) = 0;
  // The job is complete.
  virtual Status End() = 0;
};

// The copies a job makes: at least one.
inline int CopiesOf(const PrinterSettings& settings) {
  return settings.copies < 1 ? 1 : settings.copies;
}

// Plays `pages` `copies` times over and ends the sink's document, the
// progress counting the job. A process asked to end stops it part-way.
Status PlayJob(PageSink& player, const std::vector<std::string>& pages, int copies);

// Begins `file` at the print file of `settings`; `unwritable` is then the
// start of every message about it.
Status BeginPrintFile(const PrinterSettings& settings, AtomicFile& file, std::string& unwritable);

// A print file being made: a PDF (pdf_document.h) written under a fresh
// temporary name beside its name and renamed over it by Commit when
// complete. Dropped uncommitted, it leaves no file. One owner, one thread at
// a time; print files of several threads are made at the same time.
class PrintFile {
 public:
  PrintFile() = default;
  PrintFile(const PrintFile&) = delete;
  PrintFile& operator=(const PrintFile&) = delete;

  // The file of `settings`, with the document information (title,
  // creator) and, when asked, the archival form.
  Status Begin(const PrinterSettings& settings);
  // Instead, a part of it: a PDF of some of its pages in a temporary file
  // without a name (under TMPDIR, else /tmp), gone when this object goes
  // (see JoinPdfParts); for a printer (not to_file), the whole PDF of its
  // job.
  Status BeginPart(const PrinterSettings& settings);
  // Plays the pages (each page image into the PDF); valid after Begin
  // succeeded. Its end completes the PDF.
  PageSink& player() { return player_; }
  // After the player ended the document: renames the file into place.
  Status Commit();
  // After the player ended the part (or a file begun, to be joined with
  // parts): its descriptor, open while this object lives.
  Status FinishPart(int& fd);

 private:
  Status Open(int fd, const PrinterSettings& settings);

  class Player final : public PageSink {
   public:
    explicit Player(PrintFile& file) : file_(file) {}
    Status Play(const std::string& page_file) override;
    Status End() override;

   private:
    PrintFile& file_;
  };

  struct Part {
    ~Part();
    int fd = -1;
  };
  // Destroyed in reverse: the document goes before the temporary file is
  // removed.
  AtomicFile file_;
  Part part_;
  std::unique_ptr<PdfDocument> pdf_;
  bool ended_ = false;
  Player player_{*this};
  std::string unwritable_;
};

// Ends the progress counters' print job however the printing leaves.
struct PrintJobCounted {
  PrintJobCounted() = default;
  PrintJobCounted(const PrintJobCounted&) = delete;
  PrintJobCounted& operator=(const PrintJobCounted&) = delete;
  ~PrintJobCounted() { CountPrintJob(0); }
};

// Records the job PrintPages (or a streamed print file) delivered, for
// LastPrintedJob and LastPrintedJobState.
void NotePrintedJob(const PrintedJob& job, PrintedJobState state = PrintedJobState::kFile,
                    std::string cups_words = {});

}  // namespace eoc::platform
