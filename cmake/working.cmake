# The working precision: the x87 extended type where the compiler has it (x86-64), else
# the own integer type with the same results. GADEMO_WORKING=soft builds the own type
# anywhere (so it is tested against the hardware on x86-64); x87 insists on the hardware
# type.
#
# The program is for 64-bit machines: the own type computes in 128-bit integers, which
# 32-bit compilers do not have, and the x87 type of a 32-bit x86 compiler is stored in 12
# bytes, not in the 16 the program reads it from.
if(NOT CMAKE_SIZEOF_VOID_P EQUAL 8)
  message(FATAL_ERROR "gademo builds for 64-bit Linux only, and this compiler makes code with "
                      "${CMAKE_SIZEOF_VOID_P}-byte pointers (CMAKE_CXX_FLAGS: '${CMAKE_CXX_FLAGS}')")
endif()
set(GADEMO_WORKING auto CACHE STRING "Working precision: auto, x87 or soft")
set_property(CACHE GADEMO_WORKING PROPERTY STRINGS auto x87 soft)

include(CheckCXXSourceCompiles)
check_cxx_source_compiles("
#include <cfloat>
#if !defined(__x86_64__) || LDBL_MANT_DIG != 64 || LDBL_MAX_EXP != 16384
#error no x87 extended type
#endif
int main() { return 0; }" GADEMO_HAVE_X87)

if(GADEMO_WORKING STREQUAL "auto")
  if(GADEMO_HAVE_X87)
    set(GADEMO_WORKING_SOFT 0)
  else()
    set(GADEMO_WORKING_SOFT 1)
  endif()
elseif(GADEMO_WORKING STREQUAL "x87")
  if(NOT GADEMO_HAVE_X87)
    message(FATAL_ERROR "GADEMO_WORKING=x87: this compiler's long double is not the x87 extended type")
  endif()
  set(GADEMO_WORKING_SOFT 0)
elseif(GADEMO_WORKING STREQUAL "soft")
  set(GADEMO_WORKING_SOFT 1)
else()
  message(FATAL_ERROR "GADEMO_WORKING must be auto, x87 or soft, not '${GADEMO_WORKING}'")
endif()
if(GADEMO_WORKING_SOFT)
  message(STATUS "Working precision: the own 64-bit type")
else()
  message(STATUS "Working precision: the x87 extended type")
endif()

# MPFR (with GMP) decides the logarithms and exponentials the fast path cannot.
find_path(MPFR_INCLUDE_DIR mpfr.h)
find_library(MPFR_LIBRARY mpfr)
find_library(GMP_LIBRARY gmp)
if(NOT MPFR_INCLUDE_DIR OR NOT MPFR_LIBRARY OR NOT GMP_LIBRARY)
  message(FATAL_ERROR "MPFR and GMP are needed (Debian: libmpfr-dev libgmp-dev)")
endif()
add_library(gademo_mpfr INTERFACE)
target_include_directories(gademo_mpfr SYSTEM INTERFACE ${MPFR_INCLUDE_DIR})
target_link_libraries(gademo_mpfr INTERFACE ${MPFR_LIBRARY} ${GMP_LIBRARY})
