// Each run's own counts, and the run's result made from them.
#include "platform/run_tally.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "eoc/globals.h"
#include "eoc/host_api/windows1252.h"

namespace eoc::platform {
namespace {

// The tally of the run the thread works for; nullptr: the thread's own.
thread_local RunTally* t_current = nullptr;
// Shared ownership lets a holder of an earlier copy keep its numbers after the thread is given
// others.
thread_local std::shared_ptr<const OrderNumbers> t_order_numbers;

}  // namespace

// Open addressing with linear probing: a text's hash gives its first slot, and the search walks
// on, wrapping at the end, until it meets the same text or an empty slot. Growth is decided before
// the search, so even a text already present can trigger it.
bool OnceList::Add(std::string_view text) {
  // The table stays at most half full, so a probe ends soon at an empty slot.
  if (2 * (texts_.size() + 1) > slots_.size()) {
    // Starting at 16 and doubling keeps the size a power of two, which masking the hash needs.
    // With 8 texts in 16 slots the next call finds 2 * 9 > 16 and grows to 32.
    std::vector<std::uint32_t> grown(std::max<std::size_t>(16, 2 * slots_.size()), 0);
    const std::size_t mask = grown.size() - 1;
    for (std::uint32_t i = 0; i < texts_.size(); ++i) {
      // Positions depend on the mask, so each text is placed afresh; the kept texts all differ, so
      // none need comparing here.
      std::size_t at = std::hash<std::string_view>{}(texts_[i]) & mask;
      while (grown[at]) at = (at + 1) & mask;
      grown[at] = i + 1;
    }
    slots_ = std::move(grown);
  }
  const std::size_t mask = slots_.size() - 1;
  std::size_t at = std::hash<std::string_view>{}(text)&mask;
  for (; slots_[at]; at = (at + 1) & mask)
    if (texts_[slots_[at] - 1] == text) return false;
  texts_.push_back(text);
  // The size after the push is the new entry's index plus one, the form the slots hold, leaving 0
  // free to mean empty.
  slots_[at] = static_cast<std::uint32_t>(texts_.size());
  return true;
}

TextList OnceList::Take() {
  // The positions must go together with the texts, or a later Add would look up entries that no
  // longer exist. With no slots left, the next Add builds the table again.
  slots_ = {};
  return std::exchange(texts_, TextList());
}

std::vector<std::string> OnceList::Strings() const {
  std::vector<std::string> out;
  out.reserve(texts_.size());
  for (std::string_view t : texts_) out.emplace_back(t);
  return out;
}

void SetThreadOrderNumbers(std::shared_ptr<const OrderNumbers> numbers) {
  t_order_numbers = std::move(numbers);
}
std::shared_ptr<const OrderNumbers> ThreadOrderNumbers() { return t_order_numbers; }

std::vector<std::string> RunTally::StartedOrders() const {
  MutexLock lock(&mu_);
  return started_.Strings();
}

// A new thread starts with no current tally, so a thread working for a run needs its own
// TallyScope; otherwise its counts go to `own`, which is made at the first such call and lasts as
// long as the thread.
RunTally& ThisThreadTally() {
  if (t_current) return *t_current;
  thread_local RunTally own;
  return own;
}

// Scopes nest by each remembering the one before, so they must end in reverse order, on the thread
// that made them, and before their tally does.
TallyScope::TallyScope(RunTally* tally) : before_(t_current) { t_current = tally; }
TallyScope::~TallyScope() { t_current = before_; }

// Each counter is loaded separately, so while other threads count, the values need not belong to
// one instant. The order total reads -1 until OrdersSelected is called.
LiveCounts RunTally::Now() const {
  LiveCounts c;
  c.pages_written = pages_written_.load();
  c.orders_total = orders_total_.load();
  c.orders_read = orders_read_.load();
  c.orders_started = orders_started_.load();
  c.pages_to_print = pages_to_print_.load();
  c.pages_printed = pages_printed_.load();
  c.outputs_failed = outputs_failed_.load();
  c.statements_refused = statements_refused_.load();
  c.reads_failed = reads_failed_.load();
  c.rows_unusable = rows_unusable_.load();
  return c;
}

void RunTally::OrderStarted(std::string_view order_key) {
  // Counts every call, while the list below keeps a key once: starting the same order twice gives
  // a count of 2 and one key.
  ++orders_started_;
  MutexLock lock(&mu_);
  started_.Add(order_key);
}

void RunTally::PagesLost(std::string_view order_key) {
  MutexLock lock(&mu_);
  pages_lost_.Add(order_key);
}

void RunTally::OutputLost(std::string_view text) {
  ++outputs_failed_;
  MutexLock lock(&mu_);
  outputs_lost_.emplace_back(text);
}

RunResult RunTally::Result() {
  RunResult r;
  r.response = host::ThisThreadResponse();
  r.orders_reported = host::ThisThreadReportedOrders();
  r.copies = copies_.load();
  // Taken from the running total because PrintJob sets the other page counter back to 0: jobs of 3
  // and 2 pages give 5 here.
  r.pages_printed = pages_printed_total_.load();
  const LiveCounts c = Now();
  r.orders_selected = c.orders_total;
  r.pages = c.pages_written;
  Shortfall& s = r.shortfall;
  // Filled by position, so the values must follow the order of Shortfall's members; the two empty
  // lists are filled below, under the lock.
  s = {c.statements_refused, c.reads_failed, c.rows_unusable, c.outputs_failed, {}, {}};
  r.files_written = written_.InOrder();
  r.files_replaced = written_.Replaced();
  written_.Clear();
  MutexLock lock(&mu_);
  // This empties the list, so StartedOrders or a second Result then finds no keys, while the two
  // lists below are copied and stay.
  r.orders_printed = started_.Take();
  s.orders_with_pages_lost = pages_lost_.Strings();
  s.outputs_lost = outputs_lost_;
  return r;
}

}  // namespace eoc::platform

namespace eoc {

// Joins the nonzero counts into one Spanish sentence. One refused statement and two unusable rows
// give "la ejecución terminó, pero hubo 1 instrucción SQL rechazada, 2 filas que no se pudieron
// leer enteras".
Status RunResult::FellShort() const {
  const Shortfall& c = shortfall;
  struct Part {
    long count;
    const char* one;
    const char* many;
  } const kParts[] = {
      {c.statements_refused, "instrucción SQL rechazada", "instrucciones SQL rechazadas"},
      {c.reads_failed, "lectura de la base de datos fallida",
       "lecturas de la base de datos fallidas"},
      {c.rows_unusable, "fila que no se pudo leer entera", "filas que no se pudieron leer enteras"},
  };
  std::string why;
  for (const Part& p : kParts) {
    if (p.count == 0) continue;
    why += why.empty() ? "hubo " : ", ";
    why += std::to_string(p.count) + " " + (p.count == 1 ? p.one : p.many);
  }
  // Must be settled before the output part is added, since that also fills `why`; when both kinds
  // of failure occurred, the status is the database one.
  const bool database_failed = !why.empty();
  if (c.outputs_failed > 0) {
    why += why.empty() ? "" : "; ";
    why += "no se pudo escribir o imprimir su reporte";
    // The output lost last says what the output lacks in the end: the index
    // not written, with the pages that have no copy.
    if (!c.outputs_lost.empty()) {
      std::string last = platform::Utf8From1252(c.outputs_lost.back());
      // Only ASCII capitals are lowered, so the first byte of a longer UTF-8 character is left
      // alone.
      if (!last.empty() && last[0] >= 'A' && last[0] <= 'Z')
        last[0] = static_cast<char>(last[0] - 'A' + 'a');
      why += " (" + last + ")";
    }
  }
  if (why.empty()) return Status::Ok();
  why = "la ejecución terminó, pero " + why;
  return database_failed ? Status::Database(why) : Status::IoError(why);
}

}  // namespace eoc
