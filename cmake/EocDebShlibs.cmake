# Run by cpack (CPACK_PRE_BUILD_SCRIPTS) once the components are staged,
# before the DEB generator runs dpkg-shlibdeps in each staging folder.
# dpkg-shlibdeps takes a library's package from debian/shlibs.local first:
# there the program's package learns that libeochost.so.1 is libeochost1 of
# this very version, whether or not a libeochost1 is installed on the
# building machine (an installed one would add it a second time). The DEB
# generator removes debian/ again after dpkg-shlibdeps.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
foreach(component IN LISTS CPACK_EOC_SHLIBS_LOCAL_COMPONENTS)
  file(WRITE "${CPACK_TEMPORARY_DIRECTORY}/${component}/debian/shlibs.local" "${CPACK_EOC_SHLIBS_LOCAL}\n")
endforeach()
