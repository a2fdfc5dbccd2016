/*
 * Builds a PDF in a memory buffer that is drained into the descriptor in large pieces. Each
 * object's file offset is noted as it begins, and Finish turns these offsets into the
 * cross-reference table. Numbers come from Reserve, so an object can be referred to before it is
 * written.
 */
#include "platform/printer/pdf_objects.h"

#include <cstdio>
#include <cstring>

#include "platform/files/write_all.h"
#include "platform/printer/pdf_syntax.h"

namespace eoc::platform {
namespace {

constexpr std::size_t kFlushAt = 256 << 10;

}  // namespace

PdfObjects::PdfObjects(int fd, std::string unwritable)
    : fd_(fd), unwritable_(std::move(unwritable)) {
  // A binary comment second, so that the file is taken as binary.
  out_ = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
}

std::string& PdfObjects::Begin(long number) {
  if (offsets_.size() <= static_cast<std::size_t>(number))
    offsets_.resize(static_cast<std::size_t>(number) + 1, 0);
  // Taken before the header text, as the offset must point at the object's number; size() also
  // counts flushed bytes, so a Flush between objects does no harm.
  offsets_[static_cast<std::size_t>(number)] = size();
  AppendInt(out_, number);
  out_ += " 0 obj\n";
  return out_;
}

void PdfObjects::Stream(long number, std::string_view dictionary, std::string_view data) {
  std::string& o = Begin(number);
  o += "<<\n";
  o += dictionary;
  o += "/Length ";
  AppendInt(o, static_cast<long>(data.size()));
  o += "\n>>\nstream\n";
  o += data;
  o += "\nendstream";
  End();
}

// A failure is lasting: after it, every call reports an error without touching the descriptor.
Status PdfObjects::Flush(bool always) {
  if (failed_) return Status::IoError(unwritable_);
  if (!always && out_.size() < kFlushAt) return Status::Ok();
  if (const int error = WriteAll(fd_, out_); error != 0) {
    failed_ = true;
    return Status::IoError(unwritable_ + " (" + std::strerror(error) + ")");
  }
  written_ += static_cast<long>(out_.size());
  out_.clear();
  return Status::Ok();
}

Status PdfObjects::Finish(long root, long info, std::string_view id) {
  const long xref = size();
  // Numbers reserved but never begun past the last written object get offset 0 here, which makes
  // them free entries below; the header fills the file's start, so no real object has offset 0.
  offsets_.resize(static_cast<std::size_t>(next_), 0);
  out_ += "xref\n0 ";
  AppendInt(out_, next_);
  out_ += "\n0000000000 65535 f \n";
  char entry[32];
  for (long n = 1; n < next_; ++n) {
    const long offset = offsets_[static_cast<std::size_t>(n)];
    if (offset)
      std::snprintf(entry, sizeof entry, "%010ld 00000 n \n", offset);
    else
      std::snprintf(entry, sizeof entry, "0000000000 65535 f \n");
    out_ += entry;
  }
  out_ += "trailer\n<<\n/Size ";
  AppendInt(out_, next_);
  out_ += "\n/Info";
  AppendReference(out_, info);
  out_ += "\n/Root";
  AppendReference(out_, root);
  out_ += "\n/ID [<";
  out_ += id;
  out_ += "> <";
  out_ += id;
  out_ += ">]\n>>\nstartxref\n";
  AppendInt(out_, xref);
  out_ += "\n%%EOF\n";
  return Flush(true);
}

}  // namespace eoc::platform
