// A program that embeds the module through eoc/embed.h alone: it chooses
// the database and the answers, loads libeoc01.so from beside libeochost
// (the shared library, as any host links it) and runs EOC01; a module built
// for another contract version, or no module at all, is refused by name.
#include "eoc/embed.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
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
  const std::string unversioned = BuildDir() + "/lib/test/without_version/libeoc01.so";
  const std::string not_a_module = BuildDir() + "/lib/libeochost.so.1";
  const std::string unresolved = BuildDir() + "/lib/test/unresolved/libeoc01.so";
  const Case kCases[] = {
      {"built for another contract version", other,
       "el módulo " + other +
           " se hizo para la versión 999 del contrato; este anfitrión es de la versión 1"},
      {"no such file", missing, "no se pudo cargar el módulo " + missing + ": "},
      {"no contract version", unversioned,
       "el módulo " + unversioned + " no exporta EOC01ContractVersion"},
      {"no procedure", not_a_module, "el módulo " + not_a_module + " no exporta EOC01"},
      {"a function no library has", unresolved,
       "no se pudo cargar el módulo " + unresolved + ": " + unresolved +
           ": undefined symbol: eoc_function_no_library_has"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const eoc::Status s = eoc::LoadModule(c.file);
    EXPECT_FALSE(s.ok());
    EXPECT_NE(s.message().find(c.says), std::string::npos) << s.message();
    EXPECT_EQ(s.message().find("/proc/"), std::string::npos)
        << "expected the file named: " << s.message();
  }
}

}  // namespace
