#include "eoc01/statements/sql_buffer.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "eoc/output.h"
#include "eoc/services.h"
#include "eoc01/statements/end_asked.h"

namespace eoc01 {

SqlBuffer::SqlBuffer() : data_(new char[kSize]) { Clear(); }
SqlBuffer::~SqlBuffer() = default;

void SqlBuffer::Clear() {
  length_ = 0;
  lost_ = 0;
  lost_tail_blanks_ = 0;
  data_[0] = '\0';
}

std::size_t SqlBuffer::full_trimmed_length() const {
  if (lost_ > lost_tail_blanks_) return length_ + lost_ - lost_tail_blanks_;
  return trimmed().size();
}

void SqlBuffer::TrimRight() {
  if (lost_ > lost_tail_blanks_) {
    lost_ -= lost_tail_blanks_;
    lost_tail_blanks_ = 0;
    return;
  }
  lost_ = 0;
  lost_tail_blanks_ = 0;
  length_ = trimmed().size();
  data_[length_] = '\0';
}

void SqlBuffer::AppendBytes(const char* p, std::size_t n) {
  const std::size_t room = kCapacity - length_;
  const std::size_t kept = lost_ == 0 && n < room ? n : (lost_ == 0 ? room : 0);
  if (kept) std::memcpy(data_.get() + length_, p, kept);
  length_ += kept;
  data_[length_] = '\0';
  if (kept == n) return;
  // The part that did not fit only counts; its trailing blanks are kept
  // track of so that a later trim gives the true length.
  const std::string_view rest(p + kept, n - kept);
  const std::size_t rest_blanks = rest.size() - host::TrimRight(rest).size();
  lost_tail_blanks_ = rest_blanks == rest.size() ? lost_tail_blanks_ + rest_blanks : rest_blanks;
  lost_ += rest.size();
}

void SqlBuffer::Append(std::string_view piece) { AppendBytes(piece.data(), piece.size()); }

void SqlBuffer::AppendLiteral(std::string_view value) {
  const std::size_t room = lost_ == 0 ? kCapacity - length_ : 0;
  const std::size_t full = host::FNSQLFMT(value, data_.get() + length_, room);
  if (full <= room) {
    length_ += full;
    data_[length_] = '\0';
    return;
  }
  // Cut literal: what fits stays, the rest is counted. A literal ends with
  // its closing quote, so none of the lost characters at its end is blank.
  length_ += room;
  data_[length_] = '\0';
  lost_ += full - room;
  lost_tail_blanks_ = 0;
}

void SqlBuffer::AppendTrimmed(const SqlBuffer& other) {
  const std::string_view kept = other.trimmed();
  if (!other.cut()) {
    Append(kept);
    return;
  }
  Append(other.view());
  // The other buffer's lost characters extend this text beyond the cut.
  const std::size_t extra = other.full_trimmed_length() - other.length_;
  lost_ += extra;
  lost_tail_blanks_ = 0;
}

void SqlBuffers::Send(host::Table& table, std::string_view separator) {
  if (statement.cut()) {
    char reason[160];
    std::snprintf(reason, sizeof reason,
                  "Instrucci\xF3n SQL demasiado larga: %zu caracteres, el m\xE1ximo es %zu; "
                  "no se envi\xF3",
                  statement.full_trimmed_length(), SqlBuffer::kCapacity);
    table.RefuseStatement(reason);
  } else {
    table.RunStatement(statement.trimmed());
  }
  if (host::LastError().ok()) return;

  // The prompt is made while the error texts are those of the statement.
  const std::string_view sent = statement.trimmed();
  std::string prompt(host::LastError().message());
  prompt.append(separator);
  prompt.append(sent);
  prompt.push_back(' ');
  prompt.append(host::BackEndError());
  host::SetClipboard(sent);
  host::StopPrompt(prompt);
  EndIfAsked();
}

}  // namespace eoc01
