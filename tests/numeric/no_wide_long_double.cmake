# The program computes with no long double wider than the x87's: where that type is done
# in software (binary128 on arm64), a constant converted or a value compared while the
# program runs would call the library's routines for it. The program's listing must name
# none of them: the software arithmetic of that type (__multf3, __floatunditf, __letf2, ...)
# and the C library's functions of it.
execute_process(COMMAND ${OBJDUMP} -d ${PROGRAM} RESULT_VARIABLE status OUTPUT_VARIABLE listing ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -d ${PROGRAM} failed: ${errors}")
endif()
string(REGEX MATCHALL "<__[a-z]*t[fc][a-z0-9]*(@plt)?>" routines "${listing}")
string(REGEX MATCHALL "<(frexpl|ldexpl|logl|expl|powl|sqrtl|fabsl|nextafterl|nexttowardl|strtold)(@plt)?>" functions
       "${listing}")
set(found ${routines} ${functions})
if(found)
  list(REMOVE_DUPLICATES found)
  list(JOIN found " " named)
  message(FATAL_ERROR "${PROGRAM} calls routines of a long double wider than the x87's: ${named}")
endif()
