// Result of a platform operation: ok, or a short message saying what failed
// and where. Call sites chain `if (!s.ok()) return s;`.
#pragma once

#include <string>
#include <utility>

namespace eoc::platform {

class Status {
 public:
  Status() = default;
  static Status Ok() { return Status(); }
  static Status Error(std::string message) { return Status(std::move(message)); }
  bool ok() const { return message_.empty(); }
  const std::string& message() const { return message_; }

 private:
  explicit Status(std::string m) : message_(m.empty() ? "error" : std::move(m)) {}
  std::string message_;
};

}  // namespace eoc::platform
