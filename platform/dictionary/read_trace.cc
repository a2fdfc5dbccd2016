/*
 * Renders a keyed read as one tab-separated trace line by handing BindKey a Statement that records
 * what is bound and runs nothing, so the line shows the values as a real keyed read would bind
 * them. Both entry points build the same line and differ only in the switch they test and the
 * trace they write to.
 */
#include "platform/dictionary/read_trace.h"

#include <charconv>
#include <string>
#include <vector>

#include "platform/dictionary/row_mapping.h"
#include "platform/sql/database.h"

namespace eoc::platform {
namespace {

// A bound value's type letter followed by its text (appended: GCC 12 takes
// "t" + std::string&& at -O3 for an overlapping copy and warns).
std::string Tagged(char type, std::string_view text) {
  std::string tagged(1, type);
  tagged += text;
  return tagged;
}

// Takes the values BindKey binds and writes them in the trace's form.
class BoundValues final : public Statement {
 public:
  void BindText(int i, std::string_view v) override { Set(i, Tagged('t', EscapeForTrace(v))); }
  void BindDouble(int i, double v) override {
    char buf[32];
    // With no format given, to_chars writes the shortest text that reads back as the same double,
    // so 250.5 becomes d250.5; that text always fits in buf.
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    Set(i, Tagged('d', std::string_view(buf, r.ptr)));
  }
  void BindInt(int i, std::int64_t v) override { Set(i, Tagged('i', std::to_string(v))); }
  void BindNull(int i) override { Set(i, "n"); }
  bool Step() override { return false; }
  const Status& status() const override { return status_; }
  int ColumnCount() const override { return 0; }
  bool IsNull(int) const override { return true; }
  std::string_view ColumnText(int) const override { return {}; }
  std::string_view ColumnName(int) const override { return {}; }
  void Reset() override {}

  // The values follow the statement in placeholder order: an integer 7 and then a null end the
  // line with a tab, i7, a tab and n.
  std::string Line(const std::string& sql) const {
    std::string line = "K\t" + EscapeForTrace(sql);
    for (const std::string& v : values_) line += "\t" + v;
    return line;
  }

 private:
  // Placeholders count from 1, so value i lands at i - 1. One that is skipped reads as n, the same
  // as a bound null.
  void Set(int i, std::string v) {
    if (i < 1) return;
    if (values_.size() < static_cast<std::size_t>(i))
      values_.resize(static_cast<std::size_t>(i), "n");
    values_[static_cast<std::size_t>(i) - 1] = std::move(v);
  }
  std::vector<std::string> values_;
  Status status_;
};

std::string KeyedReadLine(const host::TableDecl& table, const host::KeyDecl& key,
                          const unsigned char* record) {
  BoundValues values;
  BindKey(table, key, record, values);
  return values.Line(KeyedSelectText(table, key));
}

}  // namespace

void TraceKeyedRead(const host::TableDecl& table, const host::KeyDecl& key,
                    const unsigned char* record) {
  if (TracingReads()) TraceRead(KeyedReadLine(table, key, record));
}

void TraceKeyedWire(const host::TableDecl& table, const host::KeyDecl& key,
                    const unsigned char* record) {
  if (TracingWire()) TraceWire(KeyedReadLine(table, key, record));
}

}  // namespace eoc::platform
