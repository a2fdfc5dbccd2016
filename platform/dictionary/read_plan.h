// Reads made ahead of a run from the plan it gave (host::PlanReads): once
// rows of a table are read, the reads that follow from them are sent
// together in one pipeline and their results kept among the run's answers;
// the rows of those results lead to the next level, and so on. The run's
// own statements are then answered from what was read. A planned read that
// fails, or whose result is longer than what is kept, is dropped: the run's
// own statement goes to the server in its turn, as without the plan.
#pragma once

#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "eoc/tables.h"
#include "platform/dictionary/copied_rows.h"

namespace eoc::platform {

class Session;

class ReadPlan {
 public:
  void Set(std::span<const host::PlannedRead> plan);
  // The keyed reads that follow from rows, beside those of Set.
  void SetKeyed(std::span<const host::PlannedKeyedRead> plan);
  // True when some read follows from rows of `from`.
  bool Follows(const host::TableDecl& from) const;
  // Reads ahead, level by level, what follows from `count` rows of `rows`
  // (a result of `from`) after its current row; `rows` is left where it was.
  void ReadAhead(Session& session, const host::TableDecl& from, CopiedRows& rows,
                 std::size_t count);
  // A new run: the reads the server refused may be tried again.
  void ForgetRefused() { refused_.clear(); }

 private:
  struct Piece {
    std::string text;
    int field = -1;  // of `from`; -1: `value`
    std::string value;
    // The key field of a keyed read the value is stored in (null: none).
    const host::FieldDecl* fits = nullptr;
  };
  // The record of the row a read comes from, as the plan's conditions see it.
  using Root = std::shared_ptr<const std::vector<unsigned char>>;
  struct Entry {
    const host::TableDecl* from;
    const host::TableDecl* to;
    std::vector<Piece> pieces;
    std::string tail;
    const host::TableDecl* when_table = nullptr;
    int when_field = -1;
    std::string when_equals;
    bool keyed = false;  // from SetKeyed
    // The answer key of its texts, made without the text (ResultCache::
    // StatementKey's): the shape's part, then each literal in order, one of
    // the pieces' values or one of the text's own. Empty: from the text.
    struct KeyLiteral {
      int piece;  // -1: `fixed`, written as in the key
      std::string fixed;
    };
    std::string key_shape;
    std::vector<KeyLiteral> key_literals;
    bool key_made = false;  // MakeKeyTemplate ran
  };
  struct Source {
    const host::TableDecl* decl;
    CopiedRows rows;
    Root root;
  };
  // What the reads made of the next `count` rows of a result find out.
  struct Batch {
    std::vector<std::string> texts;  // UTF-8
    std::vector<const host::TableDecl*> to;
    std::vector<std::string> keys;
    std::vector<Root> roots;
    std::set<std::string> seen;
    void Clear() {
      texts.clear();
      to.clear();
      keys.clear();
      roots.clear();
      seen.clear();
    }
  };
  static bool SetWhen(const host::PlannedRead::When& when, Entry& e);
  static void MakeKeyTemplate(Entry& e);
  bool Holds(const Entry& e, const Root& root) const;
  // The texts that follow from `count` rows of `rows` (of `decl`) after its
  // current row, not answered yet and not in `batch` already; `root` is
  // the row those rows come from (null: each row is its own).
  void Texts(Session& session, const host::TableDecl& decl, CopiedRows& rows, std::size_t count,
             const Root& root, Batch& batch);

  std::vector<Entry> entries_;
  // Keys of planned reads the server refused in this run: not made ahead
  // again (the run's own statement still goes in its turn).
  std::set<std::string> refused_;
};

}  // namespace eoc::platform
