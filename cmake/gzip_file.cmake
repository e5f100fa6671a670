# cmake -DIN=file -DOUT=file.gz -DGZIP=/bin/gzip -P gzip_file.cmake
# Compresses IN into OUT at the highest level, without a name or time stamp in the
# header, so that the same input always gives the same bytes.
get_filename_component(folder "${OUT}" DIRECTORY)
file(MAKE_DIRECTORY "${folder}")
execute_process(COMMAND "${GZIP}" -9 -n -c INPUT_FILE "${IN}" OUTPUT_FILE "${OUT}.tmp" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE "${OUT}.tmp")
  message(FATAL_ERROR "gzip ${IN}: ${status}")
endif()
file(RENAME "${OUT}.tmp" "${OUT}")
