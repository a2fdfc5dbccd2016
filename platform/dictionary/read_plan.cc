#include "platform/dictionary/read_plan.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/dictionary/fill_faults.h"
#include "platform/dictionary/result_cache.h"
#include "platform/dictionary/row_mapping.h"
#include "platform/dictionary/session.h"
#include "platform/runtime/windows1252_into.h"
#include "platform/settings/sql_literal.h"
#include "platform/sql/database.h"
#include "platform/sql/statement_shape.h"

namespace eoc::platform {
namespace {

// Levels of reads that follow one another at most (a quotation's chain is
// the deepest: lines, quotation, its lines, their requisition lines, those
// lines' requisitions).
constexpr int kMaxLevels = 8;
// Rows of a planned result kept at most, as many as a statement reads whole.
constexpr std::size_t kKeptRows = 64;
// Reads in one pipeline at most.
constexpr std::size_t kMaxBatch = 4096;
// Values of one planned read at most (a keyed read's key fields).
constexpr std::size_t kMaxPieces = 4;

int FieldNamed(const host::TableDecl& decl, const char* name) {
  for (std::size_t i = 0; i < decl.fields.size(); ++i) {
    if (std::strcmp(decl.fields[i].name, name) == 0 &&
        decl.fields[i].kind == host::ValueKind::kText)
      return static_cast<int>(i);
  }
  return -1;
}

// `value` as a record's field `f` holds it once stored there: cut to what
// a text field holds, a fixed field padded with blanks.
std::string_view StoredAs(const host::FieldDecl& f, std::string_view value, std::string& scratch) {
  if (f.kind == host::ValueKind::kFixed) {
    scratch.assign(value.substr(0, f.size));
    scratch.resize(f.size, ' ');
    return scratch;
  }
  return value.substr(0, f.size > 0 ? f.size - 1 : 0);
}

}  // namespace

bool ReadPlan::SetWhen(const host::PlannedRead::When& when, Entry& e) {
  if (!when.table) return true;
  e.when_table = when.table;
  e.when_field = when.column ? FieldNamed(*when.table, when.column) : -1;
  e.when_equals = when.equals ? when.equals : "";
  return e.when_field >= 0;
}

void ReadPlan::Set(std::span<const host::PlannedRead> plan) {
  std::erase_if(entries_, [](const Entry& e) { return !e.keyed; });
  refused_.clear();
  for (const host::PlannedRead& p : plan) {
    Entry e{p.from, p.to, {}, p.tail ? p.tail : ""};
    bool usable = p.from && p.to;
    for (const host::PlannedRead::Piece& piece : p.pieces) {
      if (piece.text == nullptr) break;
      Piece made{piece.text, -1, std::string(piece.value)};
      if (piece.column) {
        made.field = FieldNamed(*p.from, piece.column);
        usable = usable && made.field >= 0;
      }
      e.pieces.push_back(std::move(made));
    }
    usable = SetWhen(p.when, e) && usable;
    // A plan that names a column its table lacks is left out, not guessed.
    if (usable) entries_.push_back(std::move(e));
  }
}

// A keyed read is planned as the statement that reads the same row: the
// keyed read's own text with each value in place of its "?". The run's
// answers know a keyed read by that statement (ResultCache::KeyedKey).
void ReadPlan::SetKeyed(std::span<const host::PlannedKeyedRead> plan) {
  std::erase_if(entries_, [](const Entry& e) { return e.keyed; });
  refused_.clear();
  for (const host::PlannedKeyedRead& p : plan) {
    if (!p.from || !p.to || !p.key || p.key->fields.size() > std::size(p.columns) ||
        !ResultCache::KeyedByStatement(*p.to, *p.key))
      continue;
    const std::string text = KeyedSelectText(*p.to, *p.key);
    Entry e{p.from, p.to, {}, {}};
    e.keyed = true;
    bool usable = true;
    std::size_t at = 0;
    for (std::size_t i = 0; i < p.key->fields.size(); ++i) {
      const std::size_t mark = text.find('?', at);
      Piece made{text.substr(at, mark - at), -1, std::string(p.values[i])};
      made.fits = &p.to->fields[static_cast<std::size_t>(p.key->fields[i])];
      if (p.columns[i]) {
        made.field = FieldNamed(*p.from, p.columns[i]);
        usable = usable && made.field >= 0;
      }
      e.pieces.push_back(std::move(made));
      at = mark + 1;
    }
    e.tail = text.substr(at);
    usable = SetWhen(p.when, e) && usable;
    if (usable) entries_.push_back(std::move(e));
  }
}

// The text of an entry with a mark in place of each value, split as its
// texts are: what stays is the key's fixed part, and where each value goes.
// A text that does not split, or whose marks are not each one literal,
// keeps no template: its keys are made from the text.
void ReadPlan::MakeKeyTemplate(Entry& e) {
  std::string sample;
  for (std::size_t i = 0; i < e.pieces.size(); ++i) {
    sample += e.pieces[i].text;
    sample += "'\x01";
    sample += static_cast<char>('A' + i);
    sample += "\x01'";
  }
  sample += e.tail;
  while (!sample.empty() && sample.back() == ' ') sample.pop_back();
  std::string utf8, key;
  AppendUtf8From1252(utf8, sample);
  StatementShape shape;
  if (!SplitStatement(utf8, shape)) return;
  ResultCache::StatementKey(utf8, key);
  const std::size_t literals = key.find('\0');
  if (literals == std::string::npos) return;
  std::vector<Entry::KeyLiteral> parts;
  std::size_t marks = 0;
  for (const Literal& l : shape.literals) {
    const std::size_t piece = l.value.size() == 3 ? static_cast<std::size_t>(l.value[1] - 'A') : 0;
    if (l.kind == Literal::Kind::kText && l.value.size() == 3 && l.value[0] == '\x01' &&
        l.value[2] == '\x01' && piece < e.pieces.size()) {
      parts.push_back({static_cast<int>(piece), {}});
      ++marks;
      continue;
    }
    std::string fixed;
    ResultCache::AppendLiteral(l.kind, l.value, fixed);
    parts.push_back({-1, std::move(fixed)});
  }
  if (marks != e.pieces.size()) return;
  e.key_shape = key.substr(0, literals);
  e.key_literals = std::move(parts);
}

bool ReadPlan::Holds(const Entry& e, const Root& root) const {
  if (!e.when_table) return true;
  if (!root) return false;
  const host::FieldDecl& f = e.when_table->fields[static_cast<std::size_t>(e.when_field)];
  const char* text = reinterpret_cast<const char*>(root->data() + f.offset);
  return host::SameText(std::string_view(text, strnlen(text, f.size)), e.when_equals);
}

bool ReadPlan::Follows(const host::TableDecl& from) const {
  return std::any_of(entries_.begin(), entries_.end(),
                     [&](const Entry& e) { return e.from == &from; });
}

void ReadPlan::Texts(Session& session, const host::TableDecl& decl, CopiedRows& rows,
                     std::size_t count, const Root& root, Batch& batch) {
  if (!Follows(decl)) return;
  // The rows of a table the conditions look at are the root of what
  // follows from them.
  const bool is_root = std::any_of(entries_.begin(), entries_.end(),
                                   [&](const Entry& e) { return e.when_table == &decl; });
  // Only the fields the plan reads from these rows are filled.
  std::uint64_t fields = 0;
  for (const Entry& e : entries_) {
    if (e.from == &decl) {
      for (const Piece& p : e.pieces) fields |= p.field >= 0 ? std::uint64_t{1} << p.field : 0;
    }
    if (e.when_table == &decl) fields |= std::uint64_t{1} << e.when_field;
  }
  const std::size_t at = rows.position();
  std::vector<unsigned char> record(decl.record_size);
  ColumnMap map;
  std::string local, key;
  std::string_view values[kMaxPieces];
  std::string fitted[kMaxPieces];
  for (std::size_t n = 0; n < count && rows.Step(); ++n) {
    if (!map.Map(decl, rows).ok()) break;
    FillFaults quiet;
    FillRecord(decl, map, record.data(), rows, quiet, fields);
    const Root row_root =
        is_root ? std::make_shared<const std::vector<unsigned char>>(record) : root;
    for (Entry& e : entries_) {
      if (e.from != &decl || !Holds(e, row_root) || e.pieces.size() > kMaxPieces) continue;
      // Made once the plan is followed (a run on SQLite never follows it).
      if (!std::exchange(e.key_made, true)) MakeKeyTemplate(e);
      local.clear();
      bool made = true;
      for (std::size_t i = 0; i < e.pieces.size(); ++i) {
        const Piece& p = e.pieces[i];
        local += p.text;
        std::string_view value = p.value;
        if (p.field >= 0) {
          const host::FieldDecl& f = decl.fields[static_cast<std::size_t>(p.field)];
          const char* text = reinterpret_cast<const char*>(record.data() + f.offset);
          value = std::string_view(text, strnlen(text, f.size));
        }
        if (p.fits) value = StoredAs(*p.fits, value, fitted[i]);
        values[i] = value;
        made = made && AppendSqlLiteral(value, local);
      }
      local += e.tail;
      while (!local.empty() && local.back() == ' ') local.pop_back();
      if (!made) continue;
      std::string utf8;
      if (e.key_shape.empty()) {
        AppendUtf8From1252(utf8, local);
        ResultCache::StatementKey(utf8, key);
      } else {
        key = e.key_shape;
        for (const Entry::KeyLiteral& l : e.key_literals) {
          if (l.piece < 0) {
            key += l.fixed;
          } else {
            ResultCache::AppendTextFrom1252(values[l.piece], key);
          }
        }
      }
      if (session.answers().Find(key) != nullptr || refused_.count(key) != 0 ||
          !batch.seen.insert(key).second)
        continue;
      if (utf8.empty()) AppendUtf8From1252(utf8, local);
      batch.texts.push_back(std::move(utf8));
      batch.to.push_back(e.to);
      batch.keys.push_back(key);
      batch.roots.push_back(row_root);
    }
  }
  rows.MoveTo(at);
}

void ReadPlan::ReadAhead(Session& session, const host::TableDecl& from, CopiedRows& rows,
                         std::size_t count) {
  std::vector<Source> level;
  Batch batch;
  Texts(session, from, rows, count, nullptr, batch);
  for (int depth = 0; depth < kMaxLevels && !batch.texts.empty(); ++depth) {
    std::vector<std::string>& texts = batch.texts;
    if (texts.size() > kMaxBatch) {
      texts.resize(kMaxBatch);
      batch.to.resize(kMaxBatch);
      batch.keys.resize(kMaxBatch);
      batch.roots.resize(kMaxBatch);
    }
    Connection* db = nullptr;
    std::vector<std::unique_ptr<Statement>> results;
    if (!session.Borrow(db).ok()) return;
    if (!db->SendAll(texts, results, Connection::Skipped::kNotAgain)) {
      session.GiveBack(db);
      return;
    }
    if (TracingWire()) TraceWire("P\t" + std::to_string(texts.size()));
    for (const std::string& t : texts) TraceWireStatement(t);
    session.CountRoundTrip();
    session.CountServerReads(static_cast<long>(texts.size()));
    // Every result read in order; those read whole and without a failure
    // are kept, and lead to the next level.
    level.clear();
    for (std::size_t i = 0; i < results.size(); ++i) {
      Statement& r = *results[i];
      Source source{batch.to[i], {}, batch.roots[i]};
      bool whole = true;
      while (whole && r.Step()) {
        if (source.rows.size() == kKeptRows) {
          whole = false;
        } else {
          source.rows.Append(r);
        }
      }
      const bool failed = !r.status().ok();
      whole = whole && !failed;
      results[i].reset();
      if (failed) {
        // A lost link refused nothing: the read is planned again later.
        if (!db->Broken()) refused_.insert(batch.keys[i]);
        // After a refusal the server skips the rest of the pipeline: those
        // are dropped unread, never sent again from here (the run's own
        // statements go in their turn).
        for (auto& rest : results) rest.reset();
        level.clear();
        break;
      }
      if (!whole) continue;
      // Rows that lead to no further reads go to the answers as they are.
      if (source.rows.size() == 0 || !Follows(*source.decl)) {
        session.answers().Keep(batch.keys[i], std::move(source.rows));
        continue;
      }
      session.answers().Keep(batch.keys[i], source.rows);
      level.push_back(std::move(source));
    }
    session.GiveBack(db);
    batch.Clear();
    for (Source& s : level) Texts(session, *s.decl, s.rows, s.rows.size(), s.root, batch);
  }
}

}  // namespace eoc::platform
