// The result of an operation of the host or its platform: ok, or a code
// saying what kind of failure and a short message saying what failed and
// where. Call sites chain `if (!s.ok()) return s;`. An ok status holds no
// text, so passing one around costs nothing.
#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace eoc::host {

enum class StatusCode : unsigned char {
  kOk,
  kNotFound,      // no such row, file, printer or queue
  kInvalidInput,  // an option, value, choice or file content that cannot be used
  kIoError,       // a file or folder that could not be made, read or written
  kLimitReached,  // a limit of the process or the system: file size, open files, disk space
  kDatabase,      // the database refused a statement or could not be reached
  kRefused,       // a request that is understood but not accepted in this state
  kCancelled,     // the user or a signal asked to end
  kInternal,      // a broken promise inside the system
};

class [[nodiscard]] Status {
 public:
  Status() = default;
  static Status Ok() { return Status(); }
  static Status NotFound(std::string m) { return {StatusCode::kNotFound, std::move(m)}; }
  static Status InvalidInput(std::string m) { return {StatusCode::kInvalidInput, std::move(m)}; }
  static Status IoError(std::string m) { return {StatusCode::kIoError, std::move(m)}; }
  static Status LimitReached(std::string m) { return {StatusCode::kLimitReached, std::move(m)}; }
  static Status Database(std::string m) { return {StatusCode::kDatabase, std::move(m)}; }
  static Status Refused(std::string m) { return {StatusCode::kRefused, std::move(m)}; }
  static Status Cancelled(std::string m) { return {StatusCode::kCancelled, std::move(m)}; }
  static Status Internal(std::string m) { return {StatusCode::kInternal, std::move(m)}; }

  bool ok() const { return code_ == StatusCode::kOk; }
  StatusCode code() const { return code_; }
  // Empty when ok; never empty otherwise.
  const std::string& message() const { return message_; }

  // The same failure with `prefix` before its message (ok stays ok), for a
  // caller that names what it was doing: "imagen de página X: " + message.
  Status Prefixed(std::string_view prefix) const& {
    return ok() ? Status() : Status(code_, std::string(prefix) + message_);
  }

  // Says that a failure is deliberately not acted on; the call site tells
  // why in a comment (a clean-up whose failure changes nothing, a best-effort
  // note). Spelled out so that no status is dropped by accident.
  void IgnoreFailure() const {}

 private:
  Status(StatusCode code, std::string m)
      : code_(code), message_(m.empty() ? "error" : std::move(m)) {}
  StatusCode code_ = StatusCode::kOk;
  std::string message_;
};

}  // namespace eoc::host

namespace eoc {

using host::Status;
using host::StatusCode;

}  // namespace eoc

// The platform's results are the host's status type: the module and the
// platform fail the same one way.
namespace eoc::platform {

using host::Status;
using host::StatusCode;

}  // namespace eoc::platform
