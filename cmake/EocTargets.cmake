# What every target of ours is built with, as interface targets linked per
# target rather than flags set for the whole directory tree:
#   eoc_warnings    the warning set (errors when EOC_WERROR is ON; Clang's
#                   thread-safety analysis when EOC_THREAD_SAFETY is ON)
#   eoc_sanitizers  AddressSanitizer + UndefinedBehaviorSanitizer (EOC_SANITIZE)
#                   or ThreadSanitizer (EOC_TSAN)
#   eoc_includes    includes written from the top of the tree:
#                   "eoc/records.h"
#   eoc_version     EOC_VERSION, what `eoc --version` and `eoc-render
#                   --version` print (linked only where it is used)
# eoc_target(NAME [SEES FOLDER...]) links the first two and the includes;
# eoc_test and eoc_fuzzer call it too. With SEES, the target sees only
# include/ and the named top folders of the tree (through an include root
# of links made for it in the build tree), so that the module and the host
# program cannot include the platform's own headers.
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
target_include_directories(eoc_includes INTERFACE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/include)

function(eoc_target name)
  cmake_parse_arguments(E "" "" "SEES" ${ARGN})
  target_link_libraries(${name} PRIVATE eoc_warnings eoc_sanitizers)
  if(NOT E_SEES)
    target_link_libraries(${name} PRIVATE eoc_includes)
    return()
  endif()
  set(root ${CMAKE_BINARY_DIR}/include_roots/${name})
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root})
  foreach(folder IN LISTS E_SEES)
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  endforeach()
  target_include_directories(${name} PRIVATE ${root} ${CMAKE_SOURCE_DIR}/include)
endfunction()

# Our libraries show other binaries only what is marked EOC_API
# (include/eoc/export.h).
function(eoc_hidden_symbols name)
  set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
endfunction()

add_library(eoc_version INTERFACE)
target_compile_definitions(eoc_version INTERFACE EOC_VERSION="${PROJECT_VERSION}")

# The host refuses a module that users other than its owner may write, or
# that lies in a folder they may write: whatever the umask, a built one is
# neither.
function(eoc_module_permissions name)
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND chmod go-w $<TARGET_FILE:${name}> $<TARGET_FILE_DIR:${name}>)
endfunction()
