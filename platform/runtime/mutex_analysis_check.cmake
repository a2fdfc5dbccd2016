# cmake -DTOP=SOURCE_DIR -DCLANGXX=clang++ -P mutex_analysis_check.cmake
# Compiles each case of mutex_analysis_cases.cc alone with Clang's
# thread-safety analysis as errors, and fails unless each use that touches
# guarded state (or waits) without its lock is refused and each correct one
# compiles: the annotations must make the compiler check, not only document.
set(cases
  reads_under_a_lock=compiles
  reads_without_the_lock=refused
  writes_after_the_lock_ended=refused
  locks_and_unlocks_by_hand=compiles
  unlocks_what_it_does_not_hold=refused
  calls_what_requires_the_lock=refused
  asserts_it_holds_the_lock=compiles
  waits_without_the_lock=refused
  waits_with_a_predicate=compiles
  predicate_without_requires=refused
  waits_with_a_timeout=compiles
  times_out_without_the_lock=refused
)
set(problems "")
foreach(c IN LISTS cases)
  string(REGEX REPLACE "=.*" "" name "${c}")
  string(REGEX REPLACE ".*=" "" expected "${c}")
  execute_process(
    COMMAND ${CLANGXX} -std=c++20 -fsyntax-only -Wall -Wthread-safety -Werror -DCASE_${name}
            -I${TOP} -I${TOP}/include ${TOP}/platform/runtime/mutex_analysis_cases.cc
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(expected STREQUAL "compiles" AND NOT status EQUAL 0)
    list(APPEND problems "${name}: expected to compile, refused:\n${err}")
  elseif(expected STREQUAL "refused" AND status EQUAL 0)
    list(APPEND problems "${name}: expected the analysis to refuse it, compiled")
  elseif(expected STREQUAL "refused" AND NOT err MATCHES "thread-safety")
    list(APPEND problems "${name}: refused, but not by the analysis:\n${err}")
  endif()
endforeach()
list(LENGTH cases n)
if(problems)
  list(JOIN problems "\n" text)
  message(FATAL_ERROR "${text}")
endif()
message(STATUS "mutex analysis: ${n} cases as expected")
