# Installation (executables to bin, compressed manual pages to man1, copyright and
# changelog to the package's doc folder) and a Debian package.
include(GNUInstallDirs)

set(GADEMO_PACKAGE_MAINTAINER "gademo developers <gademo-devel@example.org>" CACHE STRING
    "Maintainer of the Debian package, as \"Name <address>\"")

install(TARGETS gademo garesult RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Every manual page in man/, gzip-compressed at build time (Debian's policy); a page
# added to the folder is picked up at the next build.
find_program(GADEMO_GZIP gzip REQUIRED)
file(GLOB GADEMO_MAN_PAGES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/man/*.1)
set(GADEMO_COMPRESSED_MAN_PAGES)
foreach(page IN LISTS GADEMO_MAN_PAGES)
  get_filename_component(name ${page} NAME)
  set(compressed ${PROJECT_BINARY_DIR}/man/${name}.gz)
  add_custom_command(OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -DIN=${page} -DOUT=${compressed} -DGZIP=${GADEMO_GZIP}
            -P ${PROJECT_SOURCE_DIR}/cmake/gzip_file.cmake
    DEPENDS ${page} ${PROJECT_SOURCE_DIR}/cmake/gzip_file.cmake
    COMMENT "Compressing man/${name}"
    VERBATIM)
  list(APPEND GADEMO_COMPRESSED_MAN_PAGES ${compressed})
endforeach()
add_custom_target(gademo_man_pages ALL DEPENDS ${GADEMO_COMPRESSED_MAN_PAGES})
install(FILES ${GADEMO_COMPRESSED_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The copyright file in Debian's machine-readable format, its licence text taken from
# LICENSE; the changelog of a native package, compressed.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE GADEMO_LICENSE)
string(FIND "${GADEMO_LICENSE}" "Permission is hereby granted" GADEMO_LICENSE_START)
if(GADEMO_LICENSE_START LESS 0)
  message(FATAL_ERROR "LICENSE: the licence text is not where the copyright file expects it")
endif()
string(SUBSTRING "${GADEMO_LICENSE}" ${GADEMO_LICENSE_START} -1 GADEMO_LICENSE)
string(STRIP "${GADEMO_LICENSE}" GADEMO_LICENSE)
string(REGEX REPLACE "\n\n" "\n.\n" GADEMO_LICENSE "${GADEMO_LICENSE}")
string(REGEX REPLACE "\n" "\n " GADEMO_LICENSE "${GADEMO_LICENSE}")
set(GADEMO_COPYRIGHT "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: gademo
Upstream-Contact: ${GADEMO_PACKAGE_MAINTAINER}

Files: *
Copyright: 2026 the gademo developers
License: Expat
 ${GADEMO_LICENSE}
")
set(GADEMO_COPYRIGHT_OLD "")
if(EXISTS ${PROJECT_BINARY_DIR}/doc/copyright)
  file(READ ${PROJECT_BINARY_DIR}/doc/copyright GADEMO_COPYRIGHT_OLD)
endif()
if(NOT GADEMO_COPYRIGHT_OLD STREQUAL GADEMO_COPYRIGHT)
  file(WRITE ${PROJECT_BINARY_DIR}/doc/copyright "${GADEMO_COPYRIGHT}")
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/changelog.in ${PROJECT_BINARY_DIR}/doc/changelog @ONLY)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/doc/changelog.gz
  COMMAND ${CMAKE_COMMAND} -DIN=${PROJECT_BINARY_DIR}/doc/changelog -DOUT=${PROJECT_BINARY_DIR}/doc/changelog.gz
          -DGZIP=${GADEMO_GZIP} -P ${PROJECT_SOURCE_DIR}/cmake/gzip_file.cmake
  DEPENDS ${PROJECT_BINARY_DIR}/doc/changelog ${PROJECT_SOURCE_DIR}/cmake/gzip_file.cmake
  VERBATIM)
add_custom_target(gademo_package_docs ALL DEPENDS ${PROJECT_BINARY_DIR}/doc/changelog.gz)
install(FILES ${PROJECT_BINARY_DIR}/doc/copyright ${PROJECT_BINARY_DIR}/doc/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME gademo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "one-dimensional genetic algorithm demo with results reader and sweep runner")
# Lines of the long description stay under 80 columns.
set(CPACK_PACKAGE_DESCRIPTION
  "gademo evolves a population of 48-bit real numbers toward a goal value, one
experiment after another, and appends two records per experiment to a
results file. garesult reads that file back as a table, CSV or JSON Lines,
summarises repeated runs and plots the convergence shown in a captured
console log. gasweep runs a sweep over settings as many gademo processes.")
set(CPACK_PACKAGE_CONTACT "${GADEMO_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${GADEMO_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
# A cross build packages for its target: the Debian architecture of the toolchain's
# multiarch triplet (aarch64-linux-gnu gives arm64); a native build takes the host's.
if(CMAKE_CROSSCOMPILING AND NOT CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
  find_program(GADEMO_DPKG_ARCHITECTURE dpkg-architecture)
  if(GADEMO_DPKG_ARCHITECTURE AND CMAKE_LIBRARY_ARCHITECTURE)
    execute_process(COMMAND ${GADEMO_DPKG_ARCHITECTURE} -q DEB_HOST_ARCH -t ${CMAKE_LIBRARY_ARCHITECTURE}
                    OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE
                    ERROR_QUIET)
  endif()
  if(NOT CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
    message(WARNING "the Debian architecture of this cross build is unknown: set CPACK_DEBIAN_PACKAGE_ARCHITECTURE")
  endif()
endif()
# GNU parallel runs gasweep's local sweeps; gnuplot draws garesult's PNG plots and
# faketime reproduces a run.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "parallel")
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
