# cmake -DLIBRARY=FILE -DNAMESPACE=eoc -P CheckNamespaceExports.cmake
# Fails unless every dynamic symbol FILE defines lies in NAMESPACE: a
# function or object NAMESPACE::..., or the type information, virtual table,
# thunk or guard variable of one. The symbol versions' own names, a
# sanitizer's hooks and the linker's section bounds are not ours and are
# left out. Fails too when FILE defines none of NAMESPACE (a listing that
# did not work).
execute_process(COMMAND nm -D --defined-only --demangle ${LIBRARY}
  OUTPUT_VARIABLE listing RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "nm could not read ${LIBRARY}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${listing}")
set(ours 0)
set(strangers "")
foreach(line IN LISTS lines)
  # "ADDRESS TYPE NAME[@@VERSION]"; NAME may hold spaces once demangled.
  if(NOT line MATCHES "^[0-9a-fA-F]* *([A-Za-z]) (.*)$")
    message(FATAL_ERROR "nm printed a line not understood: ${line}")
  endif()
  set(type ${CMAKE_MATCH_1})
  string(REGEX REPLACE "@@?[A-Za-z0-9_.]+$" "" name "${CMAKE_MATCH_2}")
  if(type STREQUAL "A" OR name MATCHES
     "^(__asan|__ubsan|__odr_asan|__sanitizer|__tsan|_init$|_fini$|_edata$|_end$|__bss_start$)")
    continue()
  endif()
  string(REGEX REPLACE
    "^((typeinfo|typeinfo name|vtable|VTT|construction vtable|guard variable) for |(non-virtual |virtual |covariant return )?thunk to )"
    "" bare "${name}")
  if(bare MATCHES "^${NAMESPACE}::")
    math(EXPR ours "${ours} + 1")
  else()
    string(APPEND strangers "\n  ${name}")
  endif()
endforeach()
if(strangers)
  message(FATAL_ERROR "${LIBRARY} exports symbols outside ${NAMESPACE}::${strangers}")
endif()
if(ours EQUAL 0)
  message(FATAL_ERROR "${LIBRARY} exports nothing of ${NAMESPACE}::")
endif()
message(STATUS "${LIBRARY}: ${ours} symbols, all of ${NAMESPACE}::")
