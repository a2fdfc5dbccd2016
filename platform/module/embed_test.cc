// A program that embeds the module through eoc/embed.h alone: it chooses
// the database and the answers, loads libeoc01.so from beside libeochost
// (the shared library, as any host links it) and runs EOC01; a module built
// for another contract version, or no module at all, is refused by name.
#include "eoc/embed.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/testing/status_testing.h"
#include "platform/testing/testing.h"

namespace {

std::string BuildDir() {
  const char* b = std::getenv("EOC_BUILD_DIR");
  return b ? b : ".";
}

TEST(Embed, LoadsTheModuleBesideTheHostAndRunsItOnTheCallingThread) {
  eoc::test::TestDatabase db("sqlite");
  ASSERT_TRUE(db.ok());
  eoc::test::TempDir dir;
  eoc::UnattendedAnswers answers;
  answers.device.destination = "MetaFile";
  answers.device.file_base = dir.File("pagina");
  eoc::UseUnattendedAnswers(answers);
  {
    eoc::host::GlobalsLock lock;
    eoc::host::GLO.CIAUSR = "01";
    eoc::host::GLO.BODEGA = "01";
  }
  EXPECT_EQ(eoc::ModuleFile(""), BuildDir() + "/lib/eoc/libeoc01.so");
  const eoc::Status loaded = eoc::LoadModule();
  EOC_ASSERT_OK(loaded);

  const std::string trace = dir.File("statements.sql");
  std::FILE* file = std::fopen(trace.c_str(), "w");
  ASSERT_NE(file, nullptr);
  eoc::TraceStatementsTo(file);
  const eoc::RunResult run = eoc::Run();
  eoc::TraceStatementsTo(nullptr);
  EOC_EXPECT_OK(run.status);
  std::fclose(file);

  // The run counted the orders of company 01 (there are none) and ended.
  EXPECT_NE(eoc::test::ReadFile(trace).find("FROM OCP"), std::string::npos)
      << eoc::test::ReadFile(trace);
  EXPECT_TRUE(eoc::host::ThisThreadReportedOrders().empty());
  EXPECT_EQ(run.orders_selected, 0) << "expected the count of company 01's orders read";
  EXPECT_TRUE(run.orders_reported.empty());
}

TEST(Embed, RefusesAModuleItCannotTrust) {
  struct Case {
    const char* name;
    std::string file;
    std::string says;
  };
  const std::string other = BuildDir() + "/lib/test/contract999/libeoc01.so";
  const std::string missing = BuildDir() + "/lib/eoc/libnada.so";
  const std::string not_a_module = BuildDir() + "/lib/libeochost.so.1";
  const std::string unresolved = BuildDir() + "/lib/test/unresolved/libeoc01.so";
  const Case kCases[] = {
      {"built for another contract version", other,
       "el módulo " + other +
           " se hizo para la versión 999.0 del contrato; este anfitrión es de la versión 1.0"},
      {"no such file", missing, "no se pudo cargar el módulo " + missing + ": "},
      {"a library with no contract note", not_a_module,
       "el módulo " + not_a_module +
           " no dice para qué versión del contrato se hizo (no tiene la nota .note.eoc.contract)"},
      {"a function no library has", unresolved,
       "no se pudo cargar el módulo " + unresolved + ": " + unresolved +
           ": undefined symbol: eoc_function_no_library_has"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const eoc::Status s = eoc::LoadModule(c.file);
    EXPECT_FALSE(s.ok()) << "expected " << c.file << " refused";
    EXPECT_NE(s.message().find(c.says), std::string::npos)
        << "expected the message to say: " << c.says << "\n got: " << s.message();
    EXPECT_EQ(s.message().find("/proc/"), std::string::npos)
        << "expected the file named: " << s.message();
  }
}

// A module whose note the host refuses is not loaded at all: its
// constructor, which leaves a mark, never runs. The module whose note is
// right does run it, and is refused only once loaded, for lacking EOC01.
TEST(Embed, RunsNoCodeOfAModuleItRefusesByItsNote) {
  eoc::test::TempDir dir;
  const std::string mark = dir.File("mark");
  ASSERT_EQ(::setenv("EOC_TEST_MODULE_MARK", mark.c_str(), 1), 0);
  const eoc::ContractVersion host = eoc::HostContractVersion();
  const std::string newer = std::to_string(host.major) + "." + std::to_string(host.minor + 1);
  struct Case {
    const char* module;
    std::string says;
    bool runs;
  };
  const Case kCases[] = {
      {"without_version", " no dice para qué versión del contrato se hizo", false},
      {"other_major",
       " se hizo para la versión 999.0 del contrato; este anfitrión es de la versión 1.0", false},
      {"newer_minor",
       " se hizo para la versión " + newer + " del contrato; este anfitrión es de la versión 1.0",
       false},
      {"without_procedure", " no exporta EOC01", true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.module);
    std::remove(mark.c_str());
    const std::string file = BuildDir() + "/lib/test/" + c.module + "/libeoc01.so";
    const eoc::Status s = eoc::LoadModule(file);
    EXPECT_FALSE(s.ok()) << "expected " << file << " refused";
    EXPECT_NE(s.message().find("el módulo " + file + c.says), std::string::npos)
        << "expected the message to say: el módulo " << file << c.says << "\n got: " << s.message();
    EXPECT_EQ(std::filesystem::exists(mark), c.runs)
        << (c.runs ? "expected the loaded module's constructor to leave its mark"
                   : "expected no code of the refused module to run, but it left a mark");
    if (c.runs) {
      EXPECT_EQ(eoc::test::ReadFile(mark), std::string(c.module) + "\n");
    }
  }
  ::unsetenv("EOC_TEST_MODULE_MARK");
}

// The version the library answers at run time is the one its file was
// built as (libeochost.so.MAJOR.MINOR.PATCH, the build's project version).
TEST(Embed, TheLibraryTellsItsOwnVersion) {
  Dl_info info{};
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&eoc::LibraryVersion), &info), 0);
  const std::string real = std::filesystem::canonical(info.dli_fname).filename().string();
  const eoc::LibraryVersionNumber v = eoc::LibraryVersion();
  const std::string expected = "libeochost.so." + std::to_string(v.major) + "." +
                               std::to_string(v.minor) + "." + std::to_string(v.patch);
  EXPECT_EQ(real, expected) << "expected LibraryVersion() to match the library's file name";
}

}  // namespace
