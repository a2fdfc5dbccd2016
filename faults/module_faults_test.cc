// The host program given a module that is no module it can load: a FIFO, a
// folder or a device, a file that is not a shared object of this machine, a
// module cut short, one that other users may write. Each is refused by name,
// with exit status 1, before anything is loaded: the run never waits on the
// file, never faults in dlopen.
#include <elf.h>
#include <link.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "faults/fault_support.h"

namespace eoc::faults {
namespace {

std::string BuiltModule() {
  const char* b = std::getenv("EOC_BUILD_DIR");
  return std::string(b ? b : ".") + "/lib/eoc/libeoc01.so";
}

// A print run loading `module`. Its database does not exist, so a module
// that loads is followed by the database's error.
std::vector<std::string> PrintArgs(const std::string& module, const std::string& missing_db) {
  return {"print",
          "--module",
          module,
          "--db",
          "sqlite:" + missing_db,
          "--company",
          "01",
          "--warehouse",
          "01",
          "--dest",
          "MetaFile",
          "--file",
          missing_db + ".OC",
          "--ui",
          "unattended"};
}

// Runs eoc with `allow_unsafe` as EOC_ALLOW_UNSAFE_MODULE (unset when
// empty), killed if it waits half a minute.
test::ChildResult RunWithin(const std::vector<std::string>& args,
                            const std::string& allow_unsafe = "") {
  test::ChildOptions o;
  if (allow_unsafe.empty()) {
    o.unset_env = {"EOC_ALLOW_UNSAFE_MODULE"};
  } else {
    o.extra_env = {"EOC_ALLOW_UNSAFE_MODULE=" + allow_unsafe};
  }
  return RunEocWithin(30, args, o);
}

void ExpectRefused(const test::ChildResult& r, const std::string& module, const std::string& says) {
  ASSERT_TRUE(r.exited) << "expected eoc to end by itself, got " << r.Describe() << "\n" << r.err;
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_NE(r.err.find("eoc: "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(module), std::string::npos) << "expected the module named:\n" << r.err;
  EXPECT_TRUE(Contains(r.err, says)) << "expected \"" << says << "\":\n" << r.err;
  EXPECT_FALSE(Contains(r.err, "Sanitizer")) << r.err;
  EXPECT_EQ(r.err.find("no existe el archivo de base de datos"), std::string::npos)
      << "expected the run to stop at the module:\n"
      << r.err;
}

// Where the module's segments end in its file: a cut before that point
// leaves dlopen pages past the end of the file.
std::size_t SegmentsEnd(const std::string& elf) {
  ElfW(Ehdr) h;
  std::memcpy(&h, elf.data(), sizeof h);
  std::size_t end = 0;
  for (int i = 0; i < h.e_phnum; ++i) {
    ElfW(Phdr) p;
    std::memcpy(&p, elf.data() + h.e_phoff + i * sizeof p, sizeof p);
    end = std::max<std::size_t>(end, p.p_offset + p.p_filesz);
  }
  return end;
}

template <typename T>
void Put(std::string& bytes, std::size_t at, T value) {
  std::memcpy(bytes.data() + at, &value, sizeof value);
}

struct DamagedCase {
  const char* name;
  std::function<void(std::string&)> damage;
  const char* says;
};

TEST(ModuleFaults, FileThatIsNoModuleOfThisMachineIsRefused) {
  const std::string good = test::ReadFile(BuiltModule());
  ASSERT_GT(good.size(), sizeof(ElfW(Ehdr))) << "expected the built module at " << BuiltModule();
  const std::size_t segments_end = SegmentsEnd(good);
  ASSERT_LE(segments_end, good.size());
  ElfW(Half) machine;
  std::memcpy(&machine, good.data() + offsetof(ElfW(Ehdr), e_machine), sizeof machine);
  const DamagedCase kCases[] = {
      {"cut in half", [&](std::string& b) { b.resize(segments_end / 2); }, "cortado"},
      {"cut one byte short of its last segment",
       [&](std::string& b) { b.resize(segments_end - 1); }, "cortado"},
      {"cut inside its program headers", [](std::string& b) { b.resize(sizeof(ElfW(Ehdr)) + 8); },
       "cortado"},
      {"cut inside its ELF header", [](std::string& b) { b.resize(20); }, "cortado"},
      {"a text file", [](std::string& b) { b = "no soy una biblioteca\n"; },
       "no es un archivo ELF"},
      {"an empty file", [](std::string& b) { b.clear(); }, "no es un archivo ELF"},
      {"another machine",
       [&](std::string& b) {
         Put<ElfW(Half)>(b, offsetof(ElfW(Ehdr), e_machine),
                         machine == EM_S390 ? EM_SPARC : EM_S390);
       },
       "otra m\u00e1quina"},
      {"the other ELF class",
       [](std::string& b) {
         b[EI_CLASS] = static_cast<char>(b[EI_CLASS] == ELFCLASS64 ? ELFCLASS32 : ELFCLASS64);
       },
       "otra m\u00e1quina"},
      {"the other byte order",
       [](std::string& b) {
         b[EI_DATA] = static_cast<char>(b[EI_DATA] == ELFDATA2LSB ? ELFDATA2MSB : ELFDATA2LSB);
       },
       "otra m\u00e1quina"},
      {"a program, not a library",
       [](std::string& b) { Put<ElfW(Half)>(b, offsetof(ElfW(Ehdr), e_type), ET_EXEC); },
       "no es una biblioteca compartida"},
      {"program headers beyond the file",
       [](std::string& b) { Put<ElfW(Off)>(b, offsetof(ElfW(Ehdr), e_phoff), b.size() - 4); },
       "cortado"},
  };
  test::TempDir dir;
  for (const DamagedCase& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string bytes = good;
    c.damage(bytes);
    const std::string module = dir.File("libeoc01.so");
    test::WriteFile(module, bytes);
    ASSERT_EQ(::chmod(module.c_str(), 0755), 0);
    ExpectRefused(RunWithin(PrintArgs(module, dir.File("no_hay.db"))), module, c.says);
  }
}

// A FIFO is never opened to wait for a writer, and a folder or a device is
// told for what it is.
TEST(ModuleFaults, NameThatIsNoFileIsRefusedWithoutWaiting) {
  test::TempDir dir;
  const std::string fifo = dir.File("libeoc01.so");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  struct Case {
    const char* name;
    std::string module;
    const char* says;
  } const kCases[] = {
      {"a FIFO", fifo, "tuber\u00eda (FIFO)"},
      {"a folder", dir.path().string(), "carpeta"},
      {"a device", "/dev/null", "dispositivo"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ExpectRefused(RunWithin(PrintArgs(c.module, dir.File("no_hay.db"))), c.module, c.says);
  }
}

// A module others than its owner may write, or that lies in a folder they
// may write (without the sticky bit), is refused naming the rule; named by
// --module with EOC_ALLOW_UNSAFE_MODULE=1 it loads all the same.
TEST(ModuleFaults, ModuleOthersMayChangeIsRefusedUnlessAllowed) {
  const std::string good = test::ReadFile(BuiltModule());
  ASSERT_FALSE(good.empty()) << "expected the built module at " << BuiltModule();
  struct Case {
    const char* name;
    mode_t folder_mode, file_mode;
    const char* says;  // nullptr: loads
  } const kCases[] = {
      {"owner's alone", 0755, 0755, nullptr},
      {"file writable by its group", 0755, 0775, "otros usuarios"},
      {"file writable by anyone", 0755, 0757, "otros usuarios"},
      {"folder writable by anyone", 0777, 0755, "bit sticky"},
      {"folder writable by its group", 0775, 0755, "bit sticky"},
      {"folder writable by anyone, with the sticky bit", 01777, 0755, nullptr},
  };
  test::TempDir dir;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string folder = dir.File(std::to_string(&c - kCases));
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    const std::string module = folder + "/libeoc01.so";
    test::WriteFile(module, good);
    ASSERT_EQ(::chmod(module.c_str(), c.file_mode), 0);
    ASSERT_EQ(::chmod(folder.c_str(), c.folder_mode), 0);
    const std::vector<std::string> args = PrintArgs(module, dir.File("no_hay.db"));
    for (const char* allow : {"", "0", "1"}) {
      SCOPED_TRACE(std::string("EOC_ALLOW_UNSAFE_MODULE=") + allow);
      const test::ChildResult r = RunWithin(args, allow);
      if (!c.says || std::string(allow) == "1") {
        ASSERT_TRUE(r.exited) << r.Describe() << "\n" << r.err;
        EXPECT_NE(r.err.find("no existe el archivo de base de datos"), std::string::npos)
            << "expected the module to load and the run to stop at the database:\n"
            << r.err;
      } else {
        ExpectRefused(r, module, c.says);
        EXPECT_TRUE(Contains(r.err, "EOC_ALLOW_UNSAFE_MODULE=1")) << "expected the rule:\n"
                                                                  << r.err;
      }
    }
  }
}

// The default module, beside the host library, is never loaded from a
// folder others may write, whatever EOC_ALLOW_UNSAFE_MODULE says: only a
// module named by --module may be. The host library is a copy in a folder
// of the test's own, found first through LD_LIBRARY_PATH, so that its
// module folder is one the test may open to others.
TEST(ModuleFaults, DefaultModuleInAFolderOthersMayWriteIsAlwaysRefused) {
  const char* b = std::getenv("EOC_BUILD_DIR");
  const std::string build = b ? b : ".";
  test::TempDir dir;
  const std::string lib = dir.File("lib");
  const std::string module_dir = lib + "/eoc";
  const std::string module = module_dir + "/libeoc01.so";
  std::filesystem::create_directories(module_dir);
  std::filesystem::copy_file(build + "/lib/libeochost.so.1", lib + "/libeochost.so.1");
  std::filesystem::copy_file(BuiltModule(), module);
  ASSERT_EQ(::chmod(lib.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(module_dir.c_str(), 0777), 0);
  struct Case {
    const char* name;
    bool named;  // given by --module
    bool loads;
  } const kCases[] = {
      {"found beside the host library", false, false},
      {"named by --module", true, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = PrintArgs(module, dir.File("no_hay.db"));
    if (!c.named) args.erase(args.begin() + 1, args.begin() + 3);
    test::ChildOptions o;
    o.extra_env = {"EOC_ALLOW_UNSAFE_MODULE=1", "LD_LIBRARY_PATH=" + lib};
    const test::ChildResult r = RunEocWithin(30, args, o);
    if (c.loads) {
      ASSERT_TRUE(r.exited) << r.Describe() << "\n" << r.err;
      EXPECT_NE(r.err.find("no existe el archivo de base de datos"), std::string::npos)
          << "expected the module to load and the run to stop at the database:\n"
          << r.err;
    } else {
      ExpectRefused(r, module, "bit sticky");
    }
  }
}

}  // namespace
}  // namespace eoc::faults
