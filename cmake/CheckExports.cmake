# cmake -DLIBRARY=FILE -DEXPECTED="a;b" -P CheckExports.cmake
# Fails unless the dynamic symbols FILE defines are exactly EXPECTED. The
# symbols a sanitizer build adds to every library (its own hooks) and the
# linker's section bounds are not ours and are left out.
execute_process(COMMAND nm -D --defined-only ${LIBRARY}
  OUTPUT_VARIABLE listing RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "nm could not read ${LIBRARY}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${listing}")
set(found "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^.* " "" name "${line}")
  if(NOT name MATCHES "^(__asan|__ubsan|__odr_asan|__sanitizer|__tsan|_init$|_fini$|_edata$|_end$|__bss_start$)")
    list(APPEND found ${name})
  endif()
endforeach()
list(SORT found)
set(wanted ${EXPECTED})
list(SORT wanted)
if(NOT found STREQUAL wanted)
  message(FATAL_ERROR "${LIBRARY} exports [${found}], not [${wanted}]")
endif()
