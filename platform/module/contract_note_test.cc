// The contract note a module's file carries: how it is found among a
// segment's notes, read from the real modules the build makes, and the rule
// by which a host takes the version it states.
#include "platform/module/contract_note.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/module/shared_object_check.h"
#include "platform/testing/status_testing.h"

namespace {

using eoc::ContractVersion;

// Gives an absent version a text of its own, so found and expected results compare as strings and
// a failure prints them readably. A plain ContractVersion converts to the optional.
std::string Shown(const std::optional<ContractVersion>& v) {
  return v ? std::to_string(v->major) + "." + std::to_string(v->minor) : "none";
}

TEST(ContractNote, AHostLoadsItsOwnMajorUpToItsOwnMinor) {
  struct Case {
    ContractVersion host, module;
    bool loads;
  };
  // A host of 1.3 takes 1.0 and 1.3 but not 1.4. The module of 0.3 has a minor that would pass, so
  // only the major can refuse it.
  const Case kCases[] = {
      {{1, 0}, {1, 0}, true},  {{1, 0}, {1, 1}, false},   {{1, 0}, {2, 0}, false},
      {{1, 0}, {0, 0}, false}, {{1, 3}, {1, 0}, true},    {{1, 3}, {1, 3}, true},
      {{1, 3}, {1, 4}, false}, {{1, 3}, {2, 3}, false},   {{1, 3}, {0, 3}, false},
      {{2, 0}, {1, 9}, false}, {{1, 0}, {999, 0}, false},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(eoc::platform::ContractAccepts(c.host, c.module), c.loads)
        << "a host of " << Shown(c.host) << " should " << (c.loads ? "load" : "refuse")
        << " a module of " << Shown(c.module);
  }
}

// One note as the linker lays it out: sizes, type, owner and description,
// each padded to 4 bytes.
std::vector<unsigned char> Note(std::uint32_t name_size, std::uint32_t desc_size,
                                std::uint32_t type, const std::string& owner,
                                const std::vector<std::uint32_t>& words) {
  // The sizes are written as given, not measured from the owner and words, so a case can state a
  // size that its bytes do not hold.
  std::vector<unsigned char> out;
  auto word = [&](std::uint32_t w) {
    const auto* p = reinterpret_cast<const unsigned char*>(&w);
    out.insert(out.end(), p, p + 4);
  };
  word(name_size);
  word(desc_size);
  word(type);
  out.insert(out.end(), owner.begin(), owner.end());
  // The terminating zero counts in the owner's size: "EOC" takes 4 bytes, which is why the cases
  // pass 4, and the padding then adds nothing.
  out.push_back(0);
  while (out.size() % 4) out.push_back(0);
  for (std::uint32_t w : words) word(w);
  return out;
}

std::vector<unsigned char> Joined(const std::vector<std::vector<unsigned char>>& parts) {
  std::vector<unsigned char> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(ContractNote, IsFoundOnlyWhenWellFormed) {
  // 24 bytes: 12 of header, 4 of owner and 8 of description.
  const auto ours = Note(4, 8, 1, "EOC", {3, 7});
  const auto build_id = Note(4, 20, 3, "GNU", {1, 2, 3, 4, 5});
  auto cut = ours;
  // Leaves 22 bytes: after the header and owner 6 remain, fewer than the 8 the description claims.
  cut.resize(cut.size() - 2);
  struct Case {
    const char* name;
    std::vector<unsigned char> bytes;
    std::optional<ContractVersion> found;
  };
  // The oversized owner pads to 0x100000000, which must not wrap to 0 and pass. The oversized
  // description is already a multiple of 4, so it tests the bounds check without rounding. The 8
  // bytes of the cut header are fewer than the 12 needed to read any note.
  const Case kCases[] = {
      {"the note alone", ours, ContractVersion{3, 7}},
      {"after another owner's note", Joined({build_id, ours}), ContractVersion{3, 7}},
      {"the first of two", Joined({ours, Note(4, 8, 1, "EOC", {9, 9})}), ContractVersion{3, 7}},
      {"no bytes", {}, std::nullopt},
      {"another owner's note only", build_id, std::nullopt},
      {"another owner of the same size", Note(4, 8, 1, "EOD", {3, 7}), std::nullopt},
      {"another type", Note(4, 8, 2, "EOC", {3, 7}), std::nullopt},
      {"a description of one word", Note(4, 4, 1, "EOC", {3}), std::nullopt},
      {"cut in its description", cut, std::nullopt},
      {"an owner size past the end", Note(0xFFFFFFFF, 8, 1, "EOC", {3, 7}), std::nullopt},
      {"a description size past the end", Note(4, 0xFFFFFFFC, 1, "EOC", {3, 7}), std::nullopt},
      {"a header cut short", std::vector<unsigned char>(ours.begin(), ours.begin() + 8),
       std::nullopt},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(Shown(eoc::platform::FindContractNote(c.bytes)), Shown(c.found)) << c.name;
  }
}

std::string BuildDir() {
  const char* b = std::getenv("EOC_BUILD_DIR");
  return b ? b : ".";
}

TEST(ContractNote, IsReadFromTheFilesTheBuildMakes) {
  struct Case {
    std::string file;
    std::optional<ContractVersion> found;
  };
  // The last file is expected to pass the check and yet yield no version: a missing note is not an
  // error here.
  const Case kCases[] = {
      {BuildDir() + "/lib/eoc/libeoc01.so", eoc::HostContractVersion()},
      {BuildDir() + "/lib/test/contract999/libeoc01.so", ContractVersion{999, 0}},
      {BuildDir() + "/lib/libeochost.so.1", std::nullopt},
  };
  for (const Case& c : kCases) {
    const int fd = ::open(c.file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << "expected the build to have made " << c.file;
    struct stat st;
    ASSERT_EQ(::fstat(fd, &st), 0);
    // Starts from a version unlike the 999.0 and the none expected above, so a check that left the
    // result untouched would not pass for those files.
    std::optional<ContractVersion> found{ContractVersion{12345, 0}};
    const eoc::Status s =
        eoc::platform::CheckSharedObject(fd, static_cast<std::uint64_t>(st.st_size), c.file, found);
    ::close(fd);
    EOC_EXPECT_OK(s);
    EXPECT_EQ(Shown(found), Shown(c.found)) << c.file;
  }
}

}  // namespace
