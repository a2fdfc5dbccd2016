// The statement buffers of a run: the assembly of a statement from fixed
// pieces and formatted values, and sending it on a table with the failure
// path.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "eoc/tables.h"
#include "eoc/types.h"

namespace eoc01 {

namespace host = eoc::host;

// A zero-terminated text buffer of 10,040 bytes from the heap. Every store
// cuts the text to 10,039 characters; the buffer remembers how long the text
// would have been, so that a statement that does not fit is never sent cut.
class SqlBuffer {
 public:
  static constexpr std::size_t kSize = 10040;
  static constexpr std::size_t kCapacity = kSize - 1;

  SqlBuffer();
  ~SqlBuffer();
  SqlBuffer(const SqlBuffer&) = delete;
  SqlBuffer& operator=(const SqlBuffer&) = delete;

  void Clear();
  // Removes trailing blanks (of the text as it would be without the cut).
  void TrimRight();
  // Appends a fixed piece as it is: no blank is ever added between pieces.
  void Append(std::string_view piece);
  // Appends FNSQLFMT(value), written straight into the buffer.
  void AppendLiteral(std::string_view value);

  std::string_view view() const { return std::string_view(data_.get(), length_); }
  std::string_view trimmed() const { return host::TrimRight(view()); }
  // Length of the text without the cut, trailing blanks included.
  std::size_t full_length() const { return length_ + lost_; }
  // Length of the text without the cut and without trailing blanks.
  std::size_t full_trimmed_length() const;
  bool cut() const { return lost_ != 0; }
  // Stores `other` less its trailing blanks after the current content.
  void AppendTrimmed(const SqlBuffer& other);

  void Release() { data_.reset(); }

 private:
  void AppendBytes(const char* p, std::size_t n);

  std::unique_ptr<char[]> data_;
  std::size_t length_ = 0;
  // Characters that did not fit, and how many of them at the end are blanks.
  std::size_t lost_ = 0;
  std::size_t lost_tail_blanks_ = 0;
};

// The four buffers of a run. The statement buffer holds the statement about
// to be sent; the other three assemble the order selection's statements.
// One more assembles the statements announced before they are sent.
struct SqlBuffers {
  SqlBuffer statement;
  SqlBuffer select_list;
  SqlBuffer conditions;
  SqlBuffer ordering;
  SqlBuffer ahead;

  // Sends the statement buffer, trailing blanks removed, on `table`; a
  // statement longer than the buffer is refused, not sent. When the
  // current error text is then not empty, the failure path runs: the
  // statement goes to the clipboard and into a stop prompt (error text,
  // `separator`, statement, " ", back-end message). Either way the caller's
  // row loop follows.
  void Send(host::Table& table, std::string_view separator = " ");
};

}  // namespace eoc01
