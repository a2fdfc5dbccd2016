// eoc-render's PDF: page images read back (drawing them is what it is
// asked for) and written by the print files' PDF writer.
#include "eoc/host_api/atomic_file.h"
#include "eoc/host_api/render.h"
#include "platform/metafile/page.h"
#include "platform/printer/pdf_document.h"
#include "platform/printer/print_job_p.h"
#include "platform/runtime/windows1252_into.h"

namespace eoc::platform {
namespace {

// The file layer speaks UTF-8; this function, like the renderer, the host's
// Windows-1252.
Status In1252(const Status& s) {
  if (s.ok()) return s;
  return Status::IoError(HostText(s.message()));
}

}  // namespace

Status WritePagesPdf(const std::vector<std::string>& page_files, const std::string& path,
                     const std::string& creator) {
  AtomicFile file;
  const std::string unwritable = "no se pudo escribir " + path;
  if (Status s = file.Begin(path); !s.ok()) return In1252(s.Prefixed(unwritable + ": "));
  PdfDocumentInfo info = PrintFileInfo(PrinterSettings{});
  info.creator = creator;
  PdfDocument pdf(file.fd(), std::move(info), unwritable);
  for (const std::string& page_file : page_files) {
    PageDrawing page;
    if (Status s = ReadMetafile(page_file, page); !s.ok()) return s;
    if (Status s = pdf.TakePage(page); !s.ok()) return In1252(s);
  }
  if (Status s = pdf.End(); !s.ok()) return In1252(s);
  return In1252(file.Commit());
}

}  // namespace eoc::platform
