# Debian packages of the three install components (`cpack -G DEB` in the
# build folder, or the `package` target):
#   eoc          program: eoc, eoc-render, the module, man pages, README
#   libeochost1  runtime: the host library
#   libeoc-dev   dev:     headers, the .so link, CMake and pkg-config files
# The packages' other dependencies come from the shared objects they hold
# (dpkg-shlibdeps), our own library found in the build's library folder.
set(EOC_PACKAGE_MAINTAINER "eoc maintainers <maintainers@eoc.invalid>"
  CACHE STRING "Maintainer named in the Debian packages")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME eoc)
set(CPACK_PACKAGE_VENDOR "eoc maintainers")
set(CPACK_PACKAGE_CONTACT "${EOC_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL program runtime dev)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${EOC_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_LIBRARY_OUTPUT_DIRECTORY})
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY "=")
# The library's package asks for ldconfig by trigger, as Debian wants, and
# has no maintainer scripts: CPack writes a postinst and a postrm calling
# ldconfig for a library below /usr/lib unless the package brings its own,
# so it is named ones that do not exist (CPack adds only the control files
# it finds). Without a postrm, `dpkg -r` leaves nothing behind.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/triggers
  ${PROJECT_BINARY_DIR}/packaging/no-scripts/postinst ${PROJECT_BINARY_DIR}/packaging/no-scripts/postrm)
file(REMOVE_RECURSE ${PROJECT_BINARY_DIR}/packaging/no-scripts)
# Control files as Debian wants them (0644), whatever the checkout's umask.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# Packages install below /usr only: a package of a tree configured for
# another prefix would put its files there. cpack refuses one (the check
# runs when cpack reads its configuration; a plain install is unaffected).
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/packaging/CPackPrefixCheck.cmake)
file(WRITE ${CPACK_PROJECT_CONFIG_FILE}
"if(CPACK_GENERATOR STREQUAL \"DEB\" AND NOT CPACK_PACKAGING_INSTALL_PREFIX STREQUAL \"/usr\")
  message(FATAL_ERROR \"The Debian packages install below /usr, but this tree is configured \"
    \"with CMAKE_INSTALL_PREFIX=\${CPACK_PACKAGING_INSTALL_PREFIX}: configure it again with \"
    \"-DCMAKE_INSTALL_PREFIX=/usr to build them\")
endif()
")

set(eoc_same_runtime "libeochost1 (= ${PROJECT_VERSION})")
# The program's dependency on the library comes from dpkg-shlibdeps, told
# which package holds it (only a package with binaries runs it, so the dev
# package names it itself).
set(CPACK_EOC_SHLIBS_LOCAL "libeochost 1 ${eoc_same_runtime}")
set(CPACK_EOC_SHLIBS_LOCAL_COMPONENTS program)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/EocDebShlibs.cmake)
# The report layout's faces resolve to Liberation; Qt's own dialogs speak
# Spanish only with its translations.
set(CPACK_DEBIAN_PROGRAM_PACKAGE_RECOMMENDS qt6-translations-l10n)
# One row per package: component, package, section, what it depends on beside
# what dpkg-shlibdeps finds, summary and long description (lines as they
# show, under 80).
set(eoc_deb_program eoc misc fonts-liberation
  "print purchase orders from an SQL database"
  "eoc runs the purchase-order print module EOC01 on an SQLite or PostgreSQL
database: it selects the orders of a company and warehouse and prints the
report ORDEN DE COMPRA to a CUPS printer, into a PDF print file or as
Windows metafile page images. eoc-render turns page images into PNG or PDF.")
set(eoc_deb_runtime libeochost1 libs ""
  "host platform of the EOC01 purchase-order print module"
  "libeochost holds what the print module and its host program share: the
data dictionary over SQLite and PostgreSQL, settings, the report engine,
Windows metafile pages, the Qt preview and printing through CUPS.")
set(eoc_deb_dev libeoc-dev libdevel "${eoc_same_runtime}"
  "development files for embedding the EOC01 print module"
  "Headers of the module's contract and of the host's side of it, the CMake
package (find_package(eoc) gives eoc::eochost) and the pkg-config file
eoc.pc, for a purchasing application that links the host library and loads
the module.")

foreach(component program runtime dev)
  string(TOUPPER ${component} C)
  list(GET eoc_deb_${component} 0 package)
  list(GET eoc_deb_${component} 1 section)
  list(GET eoc_deb_${component} 2 depends)
  list(GET eoc_deb_${component} 3 summary)
  list(GET eoc_deb_${component} 4 description)
  set(CPACK_DEBIAN_${C}_PACKAGE_NAME ${package})
  set(CPACK_DEBIAN_${C}_PACKAGE_SECTION ${section})
  set(CPACK_DEBIAN_${C}_PACKAGE_DEPENDS "${depends}")
  set(CPACK_DEBIAN_${C}_DESCRIPTION "${summary}\n${description}")
  set(CPACK_COMPONENT_${C}_DISPLAY_NAME ${package})
  # Every Debian package carries its copyright and changelog in its own
  # documentation folder.
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${PROJECT_BINARY_DIR}/packaging/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component})
endforeach()

# The changelog, compressed as Debian wants it (no time stamp in the gzip).
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/packaging/changelog.gz
  COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/packaging/changelog > ${PROJECT_BINARY_DIR}/packaging/changelog.gz
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
  VERBATIM)
add_custom_target(eoc_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog.gz)

include(CPack)
