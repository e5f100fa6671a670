# Configures the project for 32-bit x86 into SCRATCH: it must stop, saying why.
file(REMOVE_RECURSE ${SCRATCH})
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${SCRATCH} -DGADEMO_TESTS=OFF
                        -DCMAKE_CXX_FLAGS=-m32 -DCMAKE_TRY_COMPILE_TARGET_TYPE=STATIC_LIBRARY
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
file(REMOVE_RECURSE ${SCRATCH})
if(status EQUAL 0)
  message(FATAL_ERROR "a configuration for 32-bit x86 went through:\n${out}")
endif()
string(REGEX REPLACE "[ \n]+" " " flat "${out}")
string(FIND "${flat}" "gademo builds for 64-bit Linux only, and this compiler makes code with 4-byte pointers" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the configuration for 32-bit x86 failed, but not with the refusal:\n${out}")
endif()
