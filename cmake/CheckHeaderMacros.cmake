# cmake -DTOP=SOURCE_DIR -DOUT=DIR -DCXX=COMPILER -DCXX_ID=ID -P CheckHeaderMacros.cmake
# Compiles, with warnings as errors, a translation unit of an embedder that
# has annotation macros of its own (GUARDED_BY and the like, and one of our
# EOC_ names) before it includes every installed header: none of our headers
# may define, redefine or use such a name.
include(${TOP}/cmake/EocHeaders.cmake)
set(own_macros
  "#define CAPABILITY(x) embedders_own_macro_was_used"
  "#define SCOPED_CAPABILITY embedders_own_macro_was_used"
  "#define GUARDED_BY(x) embedders_own_macro_was_used"
  "#define PT_GUARDED_BY(x) embedders_own_macro_was_used"
  "#define REQUIRES(...) embedders_own_macro_was_used"
  "#define ACQUIRE(...) embedders_own_macro_was_used"
  "#define TRY_ACQUIRE(...) embedders_own_macro_was_used"
  "#define RELEASE(...) embedders_own_macro_was_used"
  "#define EXCLUDES(...) embedders_own_macro_was_used"
  "#define ASSERT_CAPABILITY(x) embedders_own_macro_was_used"
  "#define RETURN_CAPABILITY(x) embedders_own_macro_was_used"
  "#define NO_THREAD_SAFETY_ANALYSIS embedders_own_macro_was_used"
  "#define EOC_NO_THREAD_SAFETY_ANALYSIS"
)
list(JOIN own_macros "\n" text)
string(APPEND text "\n")
foreach(header IN LISTS EOC_INSTALLED_HEADERS)
  string(REGEX REPLACE "^include/" "" name ${header})
  string(APPEND text "#include \"${name}\"\n")
endforeach()
string(APPEND text "int main() { return 0; }\n")
file(MAKE_DIRECTORY ${OUT})
file(WRITE ${OUT}/own_macros.cc "${text}")
set(flags -std=c++20 -fsyntax-only -Wall -Wextra -Werror)
if(CXX_ID MATCHES "Clang")
  list(APPEND flags -Wthread-safety)
endif()
execute_process(COMMAND ${CXX} ${flags} -I${TOP}/include ${OUT}/own_macros.cc
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "The installed headers do not compile beside an embedder's own "
                      "annotation macros (expected: no clash, no warning):\n${out}${err}")
endif()
