# What `cmake --install` puts where (GNUInstallDirs), in three components:
#   program  bin/eoc, bin/eoc-render, the module LIBDIR/eoc/libeoc01.so (the
#            module folder the host library looks in beside itself), the man
#            pages and README.md
#   runtime  LIBDIR/libeochost.so.1*
#   dev      the public headers include/eoc/, the libeochost.so link, the
#            CMake package (find_package(eoc): eoc::eochost) and eoc.pc
include(CMakePackageConfigHelpers)

set(EOC_MODULE_DIR ${CMAKE_INSTALL_LIBDIR}/eoc)
# The host refuses a module in a folder others may write: the folders an
# install makes are its owner's to write, whatever the umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
    GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(EOC_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/eoc)

# Installed programs find the host library relative to themselves, so a tree
# installed under any prefix runs where it lies; in a folder the dynamic
# linker searches anyway (/usr/lib/...) they carry no RUNPATH at all.
list(FIND CMAKE_CXX_IMPLICIT_LINK_DIRECTORIES "${CMAKE_INSTALL_FULL_LIBDIR}" eoc_libdir_is_system)
if(eoc_libdir_is_system EQUAL -1)
  file(RELATIVE_PATH eoc_bin_to_lib ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
  set_target_properties(eoc eoc-render PROPERTIES INSTALL_RPATH "$ORIGIN/${eoc_bin_to_lib}")
  set_target_properties(eoc01 PROPERTIES INSTALL_RPATH "$ORIGIN/..")
endif()

# A host built against the installed library needs C++20 for its headers.
set_property(TARGET eochost APPEND PROPERTY INTERFACE_COMPILE_FEATURES cxx_std_20)

install(TARGETS eoc eoc-render RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
install(TARGETS eoc01 LIBRARY DESTINATION ${EOC_MODULE_DIR} COMPONENT program NAMELINK_SKIP)
install(TARGETS eochost EXPORT eocTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT dev
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
# The headers are listed one by one (cmake/EocHeaders.cmake): what an
# embedder may include is chosen, not whatever lies in the folder.
include(${PROJECT_SOURCE_DIR}/cmake/EocHeaders.cmake)
foreach(header IN LISTS EOC_INSTALLED_HEADERS)
  cmake_path(GET header PARENT_PATH folder)
  cmake_path(RELATIVE_PATH folder BASE_DIRECTORY include)
  install(FILES ${PROJECT_SOURCE_DIR}/${header} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${folder}
    COMPONENT dev)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/README.md TYPE DOC COMPONENT program)

# find_package(eoc) gives the imported target eoc::eochost.
install(EXPORT eocTargets NAMESPACE eoc:: DESTINATION ${EOC_CMAKE_DIR} COMPONENT dev)
configure_package_config_file(${PROJECT_SOURCE_DIR}/packaging/eocConfig.cmake.in
  ${PROJECT_BINARY_DIR}/packaging/eocConfig.cmake INSTALL_DESTINATION ${EOC_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/packaging/eocConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/packaging/eocConfig.cmake
  ${PROJECT_BINARY_DIR}/packaging/eocConfigVersion.cmake
  DESTINATION ${EOC_CMAKE_DIR} COMPONENT dev)

# pkg-config --cflags --libs eoc. Its prefix is the one installed into
# (cmake --install --prefix may differ from the configured one), so the
# file is finished at install time; LIBDIR and INCLUDEDIR follow it when
# relative.
foreach(dir LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    set(EOC_PC_${dir} "${CMAKE_INSTALL_${dir}}")
  else()
    set(EOC_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
# A program linked against a library outside the dynamic linker's own
# folders does not find it at run time without a run path: for such a
# prefix Libs carries -Wl,-rpath,${libdir}; in /usr/lib/... it carries none.
set(EOC_PC_PREFIX "@eoc_installed_prefix@")
set(EOC_PC_RPATH "@eoc_pc_rpath@")
set(eoc_pc_template ${PROJECT_BINARY_DIR}/packaging/eoc.pc.in)
set(eoc_pc ${PROJECT_BINARY_DIR}/packaging/eoc.pc)
configure_file(${PROJECT_SOURCE_DIR}/packaging/eoc.pc.in ${eoc_pc_template} @ONLY)
install(CODE "set(eoc_installed_prefix \"\${CMAKE_INSTALL_PREFIX}\")
set(eoc_libdir \"${CMAKE_INSTALL_LIBDIR}\")
if(NOT IS_ABSOLUTE \"\${eoc_libdir}\")
  set(eoc_libdir \"\${CMAKE_INSTALL_PREFIX}/\${eoc_libdir}\")
endif()
cmake_path(NORMAL_PATH eoc_libdir)
string(REGEX REPLACE \"/$\" \"\" eoc_libdir \"\${eoc_libdir}\")
set(eoc_pc_rpath \" -Wl,-rpath,\\\${libdir}\")
foreach(dir ${CMAKE_CXX_IMPLICIT_LINK_DIRECTORIES})
  if(\"\${eoc_libdir}\" STREQUAL \"\${dir}\")
    set(eoc_pc_rpath \"\")
  endif()
endforeach()
configure_file(\"${eoc_pc_template}\" \"${eoc_pc}\" @ONLY)" COMPONENT dev)
install(FILES ${eoc_pc} DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)

# Man pages: scdoc sources in docs/man/, turned into roff and installed
# compressed (without a time stamp, so a package build is reproducible).
if(EOC_MAN)
  find_program(EOC_SCDOC scdoc)
  find_program(EOC_GZIP gzip)
  if(NOT EOC_SCDOC OR NOT EOC_GZIP)
    message(FATAL_ERROR "The man pages need scdoc and gzip (apt-get install scdoc), "
                        "or configure with -DEOC_MAN=OFF")
  endif()
  set(eoc_man_pages)
  foreach(page eoc.1 eoc-render.1)
    set(source ${PROJECT_SOURCE_DIR}/docs/man/${page}.scd)
    set(page_gz ${PROJECT_BINARY_DIR}/man/${page}.gz)
    add_custom_command(OUTPUT ${page_gz}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
      COMMAND ${EOC_SCDOC} < ${source} > ${PROJECT_BINARY_DIR}/man/${page}
      COMMAND ${EOC_GZIP} -9nf ${PROJECT_BINARY_DIR}/man/${page}
      DEPENDS ${source}
      COMMENT "Man page ${page}"
      VERBATIM)
    list(APPEND eoc_man_pages ${page_gz})
  endforeach()
  add_custom_target(eoc_man ALL DEPENDS ${eoc_man_pages})
  install(FILES ${eoc_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT program)
endif()

if(EOC_BUILD_TESTS)
  add_test(NAME headers_test COMMAND ${CMAKE_COMMAND} -DTOP=${PROJECT_SOURCE_DIR}
                                     -P ${PROJECT_SOURCE_DIR}/cmake/CheckHeaders.cmake)
  add_test(NAME headers_own_macros_test
    COMMAND ${CMAKE_COMMAND} -DTOP=${PROJECT_SOURCE_DIR} -DOUT=${PROJECT_BINARY_DIR}/headers_own_macros
            -DCXX=${CMAKE_CXX_COMPILER} -DCXX_ID=${CMAKE_CXX_COMPILER_ID}
            -P ${PROJECT_SOURCE_DIR}/cmake/CheckHeaderMacros.cmake)
  # The rule scripts/packages holds libeochost to against the last release.
  find_program(EOC_ABIDIFF abidiff)
  if(EOC_ABIDIFF)
    add_test(NAME abi_check_test COMMAND bash ${PROJECT_SOURCE_DIR}/packaging/abi_check_test.sh)
  endif()
endif()

# What the install puts where, checked from a temporary prefix.
if(EOC_BUILD_TESTS AND EOC_MAN)
  add_test(NAME install_test
    COMMAND bash ${PROJECT_SOURCE_DIR}/packaging/install_test.sh ${PROJECT_BINARY_DIR}
            ${CMAKE_INSTALL_LIBDIR})
endif()
