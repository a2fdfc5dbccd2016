// The object layer of our PDF files: numbered objects written one after
// the other into a file, the offset of each kept for the cross-reference
// table, and the file ended with that table and its trailer. It knows
// nothing of pages or fonts. One thread at a time.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "eoc/status.h"

namespace eoc::platform {

class PdfObjects {
 public:
  // Writes into `fd` (left open); `unwritable` begins the message of a
  // failed write.
  PdfObjects(int fd, std::string unwritable);
  PdfObjects(const PdfObjects&) = delete;
  PdfObjects& operator=(const PdfObjects&) = delete;

  // A number for an object written now or later.
  long Reserve() { return next_++; }
  // Begins object `number`: its body is appended to the returned text,
  // then End closes it.
  std::string& Begin(long number);
  void End() { out_ += "\nendobj\n"; }
  // A whole stream object; `dictionary` holds its entries but /Length.
  void Stream(long number, std::string_view dictionary, std::string_view data);
  // Writes what is waiting once it is large (`always`: in any case).
  Status Flush(bool always);
  // The cross references and the trailer (with /Root, /Info and the
  // file's identifier `id`, 32 hexadecimal digits); nothing may follow.
  Status Finish(long root, long info, std::string_view id);

  // Bytes of the file so far, written or waiting.
  long size() const { return written_ + static_cast<long>(out_.size()); }
  long objects() const { return next_ - 1; }

 private:
  const int fd_;
  const std::string unwritable_;
  std::string out_;  // not yet written
  long written_ = 0;
  bool failed_ = false;
  long next_ = 1;
  std::vector<long> offsets_;  // by object number; 0 not written
};

}  // namespace eoc::platform
