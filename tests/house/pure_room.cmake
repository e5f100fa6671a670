# Fails when a source of FOLDER includes a stream or file header, C's standard I/O, or a
# header of another room of the tools (or of the program): a pure room computes and
# returns plain values.
file(GLOB sources ${FOLDER}/*.hpp ${FOLDER}/*.cpp)
get_filename_component(room ${FOLDER} NAME)
foreach(source IN LISTS sources)
  file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS includes)
    if(line MATCHES "<(iostream|istream|ostream|fstream|sstream|cstdio|stdio\\.h|streambuf|iomanip|filesystem|unistd\\.h|fcntl\\.h)>")
      message(SEND_ERROR "${source}: ${line}: the ${room} room prints and reads nothing")
    elseif(line MATCHES "\"([a-z_]+)/" AND NOT CMAKE_MATCH_1 STREQUAL room)
      message(SEND_ERROR "${source}: ${line}: the ${room} room includes no other room")
    endif()
  endforeach()
endforeach()
