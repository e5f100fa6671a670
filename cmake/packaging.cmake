# Installation (executables to bin, manual pages to man1) and a Debian package.
include(GNUInstallDirs)

install(TARGETS gademo garesult RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES man/gademo.1 man/garesult.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME gademo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "genetic algorithm demonstration in one dimension, with a results reader")
set(CPACK_PACKAGE_DESCRIPTION
  "gademo evolves a population of 48-bit real numbers toward a goal value, one experiment after another, and appends two records per experiment to a results file. garesult reads that file back as a table, CSV or JSON Lines, summarises repeated runs and plots the convergence shown in a captured console log.")
set(CPACK_PACKAGE_CONTACT "gademo maintainers <gademo@localhost>")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "gnuplot-nox | gnuplot, faketime")
# The package's dependencies come from the libraries the executables link, when the
# Debian tool that finds them is there.
find_program(GADEMO_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(GADEMO_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
endif()

include(CPack)
