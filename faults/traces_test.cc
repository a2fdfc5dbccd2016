// What the module asks of the database, and in what order, is the same
// however the driver answers it (from the run's earlier answers, in
// batches sent ahead): the statement trace and the read trace of the demo
// runs are fixed. Their line counts and FNV-1a hashes below were taken from
// a build whose driver sent every read to the server as the module made
// it. What the server received (--trace-wire) is each read once: the run
// answers its repeats itself, and reads ahead what its plan foresees.
#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "faults/fault_support.h"
#include "gtest/gtest.h"
#include "platform/testing/testing.h"

namespace eoc::faults {
namespace {

struct Trace {
  long lines;
  std::uint64_t fnv;
};

Trace Of(const std::string& text) {
  Trace t{0, 0xcbf29ce484222325u};
  for (unsigned char c : text) {
    t.lines += c == '\n';
    t.fnv = (t.fnv ^ c) * 0x100000001b3u;
  }
  return t;
}

// The lines of a trace that are reads (not the marks of batches).
std::vector<std::string> Reads(const std::string& text) {
  std::vector<std::string> reads;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.starts_with("P\t")) reads.push_back(line);
  }
  return reads;
}

// A keyed read ("K", its text, then each value) as the statement that
// reads the same row, its texts in place of the "?" ("S"): what a server is
// sent for a keyed read the run planned ahead.
std::string AsStatement(const std::string& keyed) {
  std::vector<std::string> parts;
  std::istringstream in(keyed);
  for (std::string part; std::getline(in, part, '\t');) parts.push_back(part);
  if (parts.size() < 3 || parts[0] != "K") return keyed;
  std::string text = parts[1];
  std::size_t at = 0;
  for (std::size_t i = 2; i < parts.size(); ++i) {
    at = text.find('?', at);
    if (at == std::string::npos || !parts[i].starts_with("t")) return keyed;
    std::string literal = "'";
    for (char c : parts[i].substr(1)) literal += c == '\'' ? std::string("''") : std::string(1, c);
    literal += "'";
    text.replace(at, 1, literal);
    at += literal.size();
  }
  return "S\t" + text;
}

TEST(Traces, DemoRunsAskTheSameInTheSameOrder) {
  struct Case {
    const char* kind;
    long orders;
    const char* mode;
    Trace statements;
    Trace reads;
  } const kCases[] = {
      // clang-format off
      {"sqlite",   120, "0", {3286, 0x6d28a8e80250d943u}, {3402, 0xd3e28dae3390904bu}},
      {"sqlite",   120, "1", {2056, 0x6efe08710263f288u}, {2098, 0x7f31abd640a2d211u}},
      {"sqlite",   400, "0", {7994, 0x540f9ac81b7b9092u}, {8284, 0xf19ed40c670ac185u}},
      {"sqlite",   400, "1", {8204, 0x19511ee5a501342eu}, {8442, 0xcffabe61f2f3bd4du}},
      {"postgres", 120, "0", {3286, 0x6d28a8e80250d943u}, {3402, 0xd3e28dae3390904bu}},
      {"postgres", 120, "1", {2056, 0x6efe08710263f288u}, {2098, 0x7f31abd640a2d211u}},
      // clang-format on
  };
  const std::string server = test::TestDatabase::PostgresServerUrl();
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.orders) + " mode " + c.mode);
    const bool pg = std::string_view(c.kind) == "postgres";
    if (pg && server.empty()) {
      EOC_SKIP_WITHOUT_POSTGRES("EOC_TEST_PG_URL is not set");
    }
    DemoDatabase demo(c.kind, c.orders, server);
    ASSERT_EQ(demo.error(), "");
    test::TempDir out;
    const std::string statements = out.File("trace.sql"), reads = out.File("reads.tsv"),
                      wire = out.File("wire.tsv");
    const test::ChildResult r = RunEoc({"print",
                                        "--db",
                                        demo.url(),
                                        "--company",
                                        "01",
                                        "--warehouse",
                                        "01",
                                        "--mode",
                                        c.mode,
                                        "--dest",
                                        "MetaFile",
                                        "--file",
                                        out.File("OC"),
                                        "--preview",
                                        "skip",
                                        "--on-error",
                                        "continue",
                                        "--ui",
                                        "unattended",
                                        "--trace-sql",
                                        statements,
                                        "--trace-reads",
                                        reads,
                                        "--trace-wire",
                                        wire});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const Trace s = Of(test::ReadFile(statements)), k = Of(test::ReadFile(reads));
    EXPECT_EQ(s.lines, c.statements.lines) << "the statements the module ran";
    EXPECT_EQ(s.fnv, c.statements.fnv) << "the statements the module ran, byte for byte";
    EXPECT_EQ(k.lines, c.reads.lines) << "the reads the module made";
    EXPECT_EQ(k.fnv, c.reads.fnv) << "the reads the module made, byte for byte";

    const std::vector<std::string> made = Reads(test::ReadFile(reads));
    const std::vector<std::string> sent = Reads(test::ReadFile(wire));
    const std::set<std::string> distinct(made.begin(), made.end());
    const std::set<std::string> sent_once(sent.begin(), sent.end());
    // Either database is asked each read once (and each table looked for
    // once beside them); on a server the plan reads the lookups ahead, as
    // the statements of their texts.
    EXPECT_EQ(sent_once.size(), sent.size()) << "a database gets no read twice";
    if (pg) {
      for (const char* lookup :
           {"K\tSELECT * FROM FUN ", "K\tSELECT * FROM BDG ", "K\tSELECT * FROM IPF "}) {
        for (const std::string& line : sent) {
          EXPECT_FALSE(line.starts_with(lookup)) << "the plan read it ahead: " << line;
        }
      }
    }
    for (const std::string& read : distinct) {
      const std::string planned = AsStatement(read);
      EXPECT_EQ(sent_once.count(read) + (planned != read ? sent_once.count(planned) : 0), 1u)
          << "every read was answered by the database, once: " << read;
    }
  }
}

}  // namespace
}  // namespace eoc::faults
