# What every target of ours is built with, as interface targets linked per
# target rather than flags set for the whole directory tree:
#   eoc_warnings    the warning set (errors when EOC_WERROR is ON; Clang's
#                   thread-safety analysis when EOC_THREAD_SAFETY is ON)
#   eoc_sanitizers  AddressSanitizer + UndefinedBehaviorSanitizer (EOC_SANITIZE)
#                   or ThreadSanitizer (EOC_TSAN)
#   eoc_includes    includes written from the top of the tree:
#                   "eoc01/host/records.h"
#   eoc_version     EOC_VERSION, what `eoc --version` and `eoc-render
#                   --version` print (linked only where it is used)
# eoc_target(NAME) links the three; eoc_test and eoc_fuzzer call it too.
add_library(eoc_warnings INTERFACE)
target_compile_options(eoc_warnings INTERFACE -Wall -Wextra -Wno-missing-field-initializers
  $<$<BOOL:${EOC_WERROR}>:-Werror>)
# Optimised, GCC 12 sees uninitialized members and overlapping copies inside
# libstdc++'s own string code where there are none (strings in initializer
# lists, "x" + std::string): those two stay warnings, never errors.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(eoc_warnings INTERFACE
    $<$<BOOL:${EOC_WERROR}>:-Wno-error=maybe-uninitialized -Wno-error=restrict>)
endif()
# Clang's analysis of what each lock guards (EOC_THREAD_SAFETY, used by
# scripts/clang-build): an access to guarded state without its lock fails.
if(EOC_THREAD_SAFETY)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "EOC_THREAD_SAFETY needs Clang (CXX=clang++)")
  endif()
  target_compile_options(eoc_warnings INTERFACE -Wthread-safety -Werror=thread-safety)
endif()

add_library(eoc_sanitizers INTERFACE)
if(EOC_SANITIZE)
  target_compile_options(eoc_sanitizers INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(eoc_sanitizers INTERFACE -fsanitize=address,undefined)
endif()
if(EOC_TSAN)
  target_compile_options(eoc_sanitizers INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(eoc_sanitizers INTERFACE -fsanitize=thread)
endif()

add_library(eoc_includes INTERFACE)
target_include_directories(eoc_includes INTERFACE ${CMAKE_SOURCE_DIR})

function(eoc_target name)
  target_link_libraries(${name} PRIVATE eoc_warnings eoc_sanitizers eoc_includes)
endfunction()

add_library(eoc_version INTERFACE)
target_compile_definitions(eoc_version INTERFACE EOC_VERSION="${PROJECT_VERSION}")
