#include "platform/dictionary/result_cache.h"

#include <algorithm>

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

// What isspace says in the "C" locale, without a call for each byte.
bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether `text` holds " into " or " for update" in any case: a statement
// that makes a table or locks rows. One pass over the text, in place: every
// statement of a run is asked this.
bool MakesOrLocks(std::string_view text) {
  constexpr std::string_view kInto = " into ", kForUpdate = " for update";
  const std::size_t n = text.size();
  for (std::size_t at = 0; at + kInto.size() <= n; ++at) {
    if (text[at] != ' ') continue;
    const char next = AsciiLower(text[at + 1]);
    const std::string_view word = next == 'i' ? kInto : next == 'f' ? kForUpdate : "";
    if (word.empty() || n - at < word.size()) continue;
    std::size_t k = 2;
    while (k < word.size() && AsciiLower(text[at + k]) == word[k]) ++k;
    if (k == word.size()) return true;
  }
  return false;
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
  // Blanks between words do not change what a statement reads; inside a
  // quoted name they might, and such a shape is kept as written. The key is
  // written straight into its room, made once: every statement of a run
  // makes one.
  const bool quoted_names = shape.text.find('"') != std::string::npos;
  std::size_t size = 1 + shape.text.size();
  for (const Literal& l : shape.literals) size += 2 + l.value.size();
  key.resize(size);
  char* out = key.data();
  *out++ = 'S';
  bool blank = true;  // leading blanks go too
  for (char c : shape.text) {
    const bool is_blank = IsBlank(c);
    if (is_blank && blank && !quoted_names) continue;
    blank = is_blank;
    *out++ = is_blank && !quoted_names ? ' ' : c;
  }
  for (const Literal& l : shape.literals) {
    *out++ = '\0';
    *out++ = static_cast<char>('0' + static_cast<int>(l.kind));
    out = std::copy(l.value.begin(), l.value.end(), out);
  }
  key.resize(static_cast<std::size_t>(out - key.data()));
}

void ResultCache::KeyedKey(const host::TableDecl& table, const host::KeyDecl& key,
                           const unsigned char* record, std::string& out) {
  out.clear();
  out += 'K';
  out += table.label;
  out += '\0';
  out += key.name;
  for (int i : key.fields) {
    const host::FieldDecl& f = table.fields[static_cast<std::size_t>(i)];
    out += '\0';
    out.append(reinterpret_cast<const char*>(record + f.offset), f.size);
  }
}

bool ResultCache::OnlyReads(std::string_view utf8) {
  std::size_t i = 0;
  while (i < utf8.size() && IsBlank(utf8[i])) ++i;
  constexpr std::string_view kSelect = "select";
  if (utf8.size() - i < kSelect.size()) return false;
  for (std::size_t k = 0; k < kSelect.size(); ++k) {
    if (AsciiLower(utf8[i + k]) != kSelect[k]) return false;
  }
  // "SELECT ... INTO" makes a table.
  return !MakesOrLocks(utf8.substr(i));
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
  if (recent_.size() >= kRecentAnswers || recent_bytes_ >= kRecentBytes) {
    older_ = std::move(recent_);
    recent_.clear();
    recent_bytes_ = 0;
  }
  auto [it, added] = recent_.try_emplace(key, rows);
  if (!added) return;
  it->second.Reset();
  recent_bytes_ += BytesOf(key, rows);
}

void ResultCache::Clear() {
  ++generation_;
  recent_.clear();
  older_.clear();
  recent_bytes_ = 0;
}

}  // namespace eoc::platform
