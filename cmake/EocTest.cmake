# eoc_test(NAME SOURCES a_test.cc ... LIBS lib ...)
# One test executable, registered with ctest. Tests run on Qt's offscreen
# platform and find the private PostgreSQL server through EOC_TEST_PG_URL
# (set by scripts/test). Without EOC_BUILD_TESTS nothing is declared; what
# a folder says about its tests beyond eoc_test sits under the same option.
function(eoc_test name)
  if(NOT EOC_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  eoc_target(${name})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;EOC_BUILD_DIR=${CMAKE_BINARY_DIR};EOC_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
    TIMEOUT 600)
endfunction()
