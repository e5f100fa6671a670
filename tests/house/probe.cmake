# Builds one include probe and checks the outcome: "refused" must fail on the header
# itself (not on anything else), "compiles" must build.
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY_DIR} --target ${TARGET}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(EXPECT STREQUAL "refused")
  if(status EQUAL 0)
    message(FATAL_ERROR "${TARGET}: the include of ${HEADER} compiled, but its room lies above")
  endif()
  string(FIND "${out}" "${HEADER}: No such file or directory" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${TARGET}: the build failed for another reason:\n${out}")
  endif()
elseif(NOT status EQUAL 0)
  message(FATAL_ERROR "${TARGET}: the include of ${HEADER} from below did not compile:\n${out}")
endif()
