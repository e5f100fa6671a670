# CLI11 (header-only, Debian's libcli11-dev), the option parser of the companion tools.
# The program itself uses nothing beyond the standard library. The imported target is
# global so that every tool's folder sees the one made here.
find_package(CLI11 CONFIG QUIET GLOBAL)
if(NOT TARGET CLI11::CLI11)
  find_path(CLI11_INCLUDE_DIR CLI/CLI.hpp)
  if(NOT CLI11_INCLUDE_DIR)
    message(FATAL_ERROR "the tools garesult and gasweep need CLI11: install the package libcli11-dev")
  endif()
  add_library(CLI11::CLI11 INTERFACE IMPORTED GLOBAL)
  target_include_directories(CLI11::CLI11 SYSTEM INTERFACE ${CLI11_INCLUDE_DIR})
endif()
