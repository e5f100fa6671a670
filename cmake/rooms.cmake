# The program and its tools are built in rooms: one folder of src/ or tools/ and one
# library each, stacked in layers. A room sees the headers of its own folder and of the
# rooms it links, and no others, so an include of a room above it fails the build instead
# of closing a circle.
#
# Every room's include root is a folder of its own in the build tree that holds a single
# link, named like the room, to the room's source folder: "engine/selection.hpp" is found
# through the engine room's root, and only there.

set(GADEMO_ROOM_ROOTS ${PROJECT_BINARY_DIR}/rooms)

function(gademo_room_root room folder out)
  set(root ${GADEMO_ROOM_ROOTS}/${room})
  if(NOT EXISTS ${root}/${room})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${folder} ${root}/${room} SYMBOLIC)
  endif()
  set(${out} ${root} PARENT_SCOPE)
endfunction()

# gademo_room(TARGET name ROOM folder [IN src|tools] [SOURCES files...] [LINKS targets...])
# The room's folder lies in src/ unless IN says tools. A room without sources (only
# headers) becomes an interface library.
function(gademo_room)
  cmake_parse_arguments(R "" "TARGET;ROOM;IN" "SOURCES;LINKS" ${ARGN})
  if(NOT R_IN)
    set(R_IN src)
  endif()
  set(folder ${PROJECT_SOURCE_DIR}/${R_IN}/${R_ROOM})
  gademo_room_root(${R_ROOM} ${folder} root)
  if(R_SOURCES)
    list(TRANSFORM R_SOURCES PREPEND ${folder}/)
    add_library(${R_TARGET} STATIC ${R_SOURCES})
    target_include_directories(${R_TARGET} PUBLIC ${root})
    target_link_libraries(${R_TARGET} PUBLIC ${R_LINKS} PRIVATE gademo_warnings)
  else()
    add_library(${R_TARGET} INTERFACE)
    target_include_directories(${R_TARGET} INTERFACE ${root})
    target_link_libraries(${R_TARGET} INTERFACE ${R_LINKS})
  endif()
endfunction()

# The layers, bottom up. The trace switch is a compile-time constant of the diagnostics
# room, so it and every room above it are built twice: plain and traced.
include(${PROJECT_SOURCE_DIR}/cmake/working.cmake)
gademo_room(TARGET gademo_numeric ROOM numeric
  SOURCES real.cpp number_text.cpp number_syntax.cpp random.cpp runtime_error.cpp soft_extended.cpp soft_extended_long_double.cpp
          lnexp.cpp)
target_compile_definitions(gademo_numeric PUBLIC GADEMO_WORKING_SOFT=${GADEMO_WORKING_SOFT})
target_link_libraries(gademo_numeric PRIVATE gademo_mpfr)
gademo_room(TARGET gademo_console ROOM console
  SOURCES console.cpp LINKS gademo_numeric)
gademo_room(TARGET gademo_records ROOM records
  SOURCES record.cpp lookup.cpp lock.cpp LINKS gademo_numeric)
gademo_room(TARGET gademo_state ROOM state
  LINKS gademo_numeric)

foreach(variant IN ITEMS "" "_traced")
  gademo_room(TARGET gademo_diagnostics${variant} ROOM diagnostics
    SOURCES traces.cpp LINKS gademo_state gademo_console)
  gademo_room(TARGET gademo_engine${variant} ROOM engine
    SOURCES chromosome.cpp selection.cpp breeding.cpp LINKS gademo_diagnostics${variant})
  gademo_room(TARGET gademo_driver${variant} ROOM driver
    SOURCES params.cpp experiment.cpp results_file.cpp seeds.cpp clock_record.cpp trajectory.cpp notice.cpp LINKS gademo_engine${variant} gademo_records)
  target_compile_definitions(gademo_driver${variant} PRIVATE GADEMO_VERSION="${PROJECT_VERSION}")
endforeach()
target_compile_definitions(gademo_diagnostics PUBLIC GADEMO_DEBUG=0)
target_compile_definitions(gademo_diagnostics_traced PUBLIC GADEMO_DEBUG=1)

# The whole program below main.cpp, for the executables, the tests and the benchmarks.
add_library(gademo_core INTERFACE)
target_link_libraries(gademo_core INTERFACE gademo_driver)
add_library(gademo_core_traced INTERFACE)
target_link_libraries(gademo_core_traced INTERFACE gademo_driver_traced)
