#include "platform/dictionary/result_cache.h"

#include <cstring>

#include "platform/dictionary/row_mapping.h"
#include "platform/runtime/windows1252_into.h"
#include "platform/sql/statement_shape.h"

namespace eoc::platform {
namespace {

// Bounds of the recent answers; as many again may be held among the older.
// Most repeated reads repeat one of the same order, or of a few lookup
// tables read all through the run; the reads planned ahead for a window of
// orders must fit beside them.
constexpr std::size_t kRecentAnswers = 4096;
constexpr std::size_t kRecentBytes = 2 * 1024 * 1024;

std::size_t BytesOf(const std::string& key, const CopiedRows& rows) {
  return key.size() + rows.bytes();
}

// The blanks and letters of statement texts, in ASCII: every statement of a
// run passes here, so neither calls into the locale.
bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

// True when `text` at `at` reads `lower` (lower case), in either case.
bool ReadsAt(std::string_view text, std::size_t at, std::string_view lower) {
  if (text.size() - at < lower.size()) return false;
  for (std::size_t k = 0; k < lower.size(); ++k) {
    if (Lower(text[at + k]) != lower[k]) return false;
  }
  return true;
}

}  // namespace

void ResultCache::StatementKey(std::string_view utf8, std::string& key) {
  thread_local StatementShape shape;
  key.clear();
  if (!SplitStatement(utf8, shape)) {
    key += 'T';
    key += utf8;
    return;
  }
  key += 'S';
  // Blanks between words do not change what a statement reads; inside a
  // quoted name they might, and such a shape is kept as written. Runs of
  // other characters are copied whole.
  const std::string& text = shape.text;
  key.reserve(text.size() + 16 * shape.literals.size());
  if (text.find('"') != std::string::npos) {
    key += text;
  } else {
    std::size_t at = 0;
    while (at < text.size() && IsBlank(text[at])) ++at;  // leading blanks go too
    while (at < text.size()) {
      std::size_t end = at;
      while (end < text.size() && !IsBlank(text[end])) ++end;
      key.append(text, at, end - at);
      at = end;
      while (at < text.size() && IsBlank(text[at])) ++at;
      if (end < text.size()) key += ' ';
    }
  }
  for (const Literal& l : shape.literals) AppendLiteral(l.kind, l.value, key);
}

void ResultCache::AppendLiteral(Literal::Kind kind, std::string_view utf8, std::string& key) {
  key += '\0';
  key += static_cast<char>('0' + static_cast<int>(kind));
  key += utf8;
}

void ResultCache::AppendTextFrom1252(std::string_view text, std::string& key) {
  AppendLiteral(Literal::Kind::kText, {}, key);
  AppendUtf8From1252(key, text);
}

bool ResultCache::KeyedByStatement(const host::TableDecl& table, const host::KeyDecl& key) {
  for (int i : key.fields) {
    const host::ValueKind kind = table.fields[static_cast<std::size_t>(i)].kind;
    if (kind != host::ValueKind::kText && kind != host::ValueKind::kFixed) return false;
  }
  return !key.fields.empty();
}

void ResultCache::KeyedKey(const host::TableDecl& table, const host::KeyDecl& key,
                           const unsigned char* record, std::string& shape, std::string& out) {
  out.clear();
  // The key of the statement that reads the same row, its texts in place of
  // the "?" (what a plan reads ahead for it): the shape's part, made once,
  // then each value as the keyed read binds it.
  if (shape.empty() && KeyedByStatement(table, key)) {
    std::string text = KeyedSelectText(table, key);
    for (std::size_t at = text.find('?'); at != std::string::npos; at = text.find('?', at + 2))
      text.replace(at, 1, "''");
    StatementKey(text, shape);
    const std::size_t literals = shape.find('\0');
    shape.resize(literals == std::string::npos ? 1 : literals);
  }
  if (shape.size() < 2) {
    shape = "K";  // no statement reads it: known by its own values
    out += 'K';
    out += table.label;
    out += '\0';
    out += key.name;
    for (int i : key.fields) {
      const host::FieldDecl& f = table.fields[static_cast<std::size_t>(i)];
      out += '\0';
      out.append(reinterpret_cast<const char*>(record + f.offset), f.size);
    }
    return;
  }
  out += shape;
  for (int i : key.fields) {
    AppendTextFrom1252(KeyText(table.fields[static_cast<std::size_t>(i)], record), out);
  }
}

bool ResultCache::OnlyReads(std::string_view utf8) {
  std::size_t i = 0;
  while (i < utf8.size() && IsBlank(utf8[i])) ++i;
  if (!ReadsAt(utf8, i, "select")) return false;
  // "SELECT ... INTO" makes a table; "FOR UPDATE" locks rows.
  for (std::size_t at = i; at < utf8.size(); ++at) {
    if (utf8[at] == ' ' && (ReadsAt(utf8, at, " into ") || ReadsAt(utf8, at, " for update")))
      return false;
  }
  return true;
}

CopiedRows* ResultCache::Find(const std::string& key) {
  if (auto it = recent_.find(key); it != recent_.end()) {
    ++hits_;
    return &it->second;
  }
  auto old = older_.find(key);
  if (old == older_.end()) return nullptr;
  ++hits_;
  // Moved as a node: the answer keeps its place in memory.
  auto node = older_.extract(old);
  recent_bytes_ += BytesOf(node.key(), node.mapped());
  return &recent_.insert(std::move(node)).position->second;
}

void ResultCache::Keep(const std::string& key, const CopiedRows& rows) {
  Keep(key, CopiedRows(rows));
}

void ResultCache::Keep(const std::string& key, CopiedRows&& rows) {
  if (recent_.size() >= kRecentAnswers || recent_bytes_ >= kRecentBytes) {
    older_ = std::move(recent_);
    recent_.clear();
    recent_bytes_ = 0;
  }
  const std::size_t bytes = BytesOf(key, rows);
  auto [it, added] = recent_.try_emplace(key, std::move(rows));
  if (!added) return;
  it->second.Reset();
  recent_bytes_ += bytes;
}

void ResultCache::Clear() {
  ++generation_;
  recent_.clear();
  older_.clear();
  recent_bytes_ = 0;
}

}  // namespace eoc::platform
