// The answers of one run's reads, kept so that a read the run repeats is
// answered without asking the server again. A run reads one snapshot of the
// database, so an answer holds for the whole run; a statement that writes
// empties the cache, and a new run starts with it empty. Each thread's
// session has its own: runs never share answers.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

#include "eoc/records.h"
#include "platform/dictionary/copied_rows.h"
#include "platform/sql/statement_shape.h"

namespace eoc::platform {

class ResultCache {
 public:
  // The key of a statement text: its shape and its literals, so that texts
  // written apart but reading the same rows share one answer; the text
  // itself where it does not split.
  static void StatementKey(std::string_view utf8, std::string& key);
  // The key of a keyed read of `record`'s key values. A key of text fields
  // alone (KeyedByStatement) reads the row the statement of the keyed
  // read's text with those values in place does, and shares its key.
  static bool KeyedByStatement(const host::TableDecl& table, const host::KeyDecl& key);
  // `shape` keeps what the key's reads share, for the next of them: empty
  // the first time.
  static void KeyedKey(const host::TableDecl& table, const host::KeyDecl& key,
                       const unsigned char* record, std::string& shape, std::string& out);
  // Appends a literal to a key as StatementKey writes it after the shape's
  // part: the key of a statement made from pieces is put together this way
  // without making and splitting its text.
  static void AppendLiteral(Literal::Kind kind, std::string_view utf8, std::string& key);
  // The same for a quoted text given in Windows-1252.
  static void AppendTextFrom1252(std::string_view text, std::string& key);
  // True for a statement text that only reads (its answer may be kept).
  static bool OnlyReads(std::string_view utf8);

  // The answer kept for `key`, before its first row, or null. A caller
  // that steps through it puts it back before its first row (Reset).
  // Valid until the next Keep or Clear.
  CopiedRows* Find(const std::string& key);
  // Keeps `rows` (all of a result, read to its end without a failure).
  void Keep(const std::string& key, const CopiedRows& rows);
  void Keep(const std::string& key, CopiedRows&& rows);
  void Clear();
  // Changes at each Clear: an answer held elsewhere since an earlier
  // generation may no longer hold.
  unsigned long generation() const { return generation_; }

  long hits() const { return hits_; }

 private:
  using Answers = std::unordered_map<std::string, CopiedRows>;
  // The answers used lately and those before them: when the recent ones
  // fill up they become the older ones and the older ones are dropped, so
  // memory stays bounded however long the run while the answers a run
  // keeps asking for stay (a hit moves an answer back among the recent).
  Answers recent_;
  Answers older_;
  std::size_t recent_bytes_ = 0;
  long hits_ = 0;
  unsigned long generation_ = 0;
};

}  // namespace eoc::platform
