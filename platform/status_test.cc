/*
 * Pins down how a Status behaves for its callers and how it looks in a failed test. A table pairs
 * the ways of making one with the code and text it must give, then a prefix is tried on a failure
 * and on a success. The last test makes checks fail on purpose and catches their words, which come
 * from the printers and macros in status_testing.h.
 */
#include "eoc/status.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "platform/testing/status_testing.h"

namespace eoc::platform {
namespace {

TEST(StatusTest, EachFactoryGivesItsCodeAndKeepsItsMessage) {
  struct Case {
    const char* name;
    Status status;
    StatusCode code;
    const char* message;
  };
  // Two rows hold the single byte \xE1, which is not valid UTF-8 there: the message must come back
  // byte for byte, not converted.
  const Case kCases[] = {
      {"default", Status(), StatusCode::kOk, ""},
      {"ok", Status::Ok(), StatusCode::kOk, ""},
      {"not found", Status::NotFound("Registro no encontrado"), StatusCode::kNotFound,
       "Registro no encontrado"},
      {"invalid input", Status::InvalidInput("valor no v\xE1lido"), StatusCode::kInvalidInput,
       "valor no v\xE1lido"},
      {"io", Status::IoError("x: Permission denied"), StatusCode::kIoError, "x: Permission denied"},
      {"limit", Status::LimitReached("x: no queda espacio"), StatusCode::kLimitReached,
       "x: no queda espacio"},
      {"database", Status::Database("no such table"), StatusCode::kDatabase, "no such table"},
      {"refused", Status::Refused("demasiado larga"), StatusCode::kRefused, "demasiado larga"},
      {"cancelled", Status::Cancelled("fin"), StatusCode::kCancelled, "fin"},
      {"internal", Status::Internal("roto"), StatusCode::kInternal, "roto"},
      // A failure never reads as success, even without words.
      {"failure without text", Status::Database(""), StatusCode::kDatabase, "error"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // ok() is checked apart from code(), so the two cannot disagree: true for the kOk rows, false
    // for the rest, even the one made from an empty text.
    EXPECT_EQ(c.status.ok(), c.code == StatusCode::kOk);
    EXPECT_EQ(c.status.code(), c.code);
    EXPECT_EQ(c.status.message(), c.message);
  }
}

TEST(StatusTest, PrefixNamesTheWorkAndKeepsTheCode) {
  // The prefix is joined as it stands, so the caller brings its own ": ".
  const Status failed = Status::NotFound("no existe").Prefixed("impresora P: ");
  EXPECT_EQ(failed.code(), StatusCode::kNotFound);
  EXPECT_EQ(failed.message(), "impresora P: no existe");
  // A success stays without text, so a caller may prefix a result before looking at it.
  const Status fine = Status::Ok().Prefixed("impresora P: ");
  EOC_EXPECT_OK(fine);
  EXPECT_EQ(fine.message(), "");
}

// A failed check must say why, not only "false".
TEST(StatusTest, FailuresPrintTheCodeAndTheMessage) {
  EXPECT_EQ(::testing::PrintToString(Status::IoError("disco lleno")), "IoError: disco lleno");
  EXPECT_EQ(::testing::PrintToString(Status::Ok()), "Ok");
  EXPECT_EQ(::testing::PrintToString(StatusCode::kNotFound), "NotFound");
  // Passes only if the statement gives exactly one non-fatal failure whose text contains the
  // second argument; the expression is quoted as the source spells it.
  EXPECT_NONFATAL_FAILURE(EOC_EXPECT_OK(Status::NotFound("sin fila")) << "al leer OCP",
                          "Status::NotFound(\"sin fila\") is not ok: NotFound: sin fila");
  // One substring is matched per check, so the streamed context needs a second run.
  EXPECT_NONFATAL_FAILURE(EOC_EXPECT_OK(Status::NotFound("sin fila")) << "al leer OCP",
                          "al leer OCP");
  // GoogleTest runs this statement in a function of its own, so the return inside EOC_ASSERT_OK
  // does not leave the test; for the same reason it cannot use the test's local variables.
  EXPECT_FATAL_FAILURE(EOC_ASSERT_OK(Status::Refused("ocupado")), "Refused: ocupado");
}

}  // namespace
}  // namespace eoc::platform
