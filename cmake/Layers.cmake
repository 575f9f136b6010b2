# The two layers as libraries: textio, the text-record layer, knows nothing of
# the converter; convert builds on it.
#
# textio's own sources see only an include directory that holds textio/
# alone, so `#include "convert/..."` in a textio file fails to compile; a
# path that climbs out of textio/ (`../convert/...`) is caught by the scan
# below before textio is compiled.
#
# The operating-system layer (textio/os.h) is one of several implementations,
# chosen by TRI2TEC_OS: `linux` (the POSIX calls, with pages that move and
# paging hints), `posix` (the POSIX calls alone: macOS, the BSDs, and a check
# of that build on Linux), `windows` (the Win32 calls). Empty: the one for
# the system built for.
set(TRI2TEC_OS "" CACHE STRING
    "The operating-system layer: linux, posix or windows (empty: this system's)")
set_property(CACHE TRI2TEC_OS PROPERTY STRINGS "" linux posix windows)
set(tri2tec_os "${TRI2TEC_OS}")
if("${tri2tec_os}" STREQUAL "")
  if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    set(tri2tec_os linux)
  elseif(WIN32)
    set(tri2tec_os windows)
  else()
    set(tri2tec_os posix)
  endif()
endif()
if(tri2tec_os STREQUAL "linux")
  set(tri2tec_os_sources textio/os_posix.cpp textio/os_names_posix.cpp textio/os_pages_linux.cpp)
elseif(tri2tec_os STREQUAL "posix")
  set(tri2tec_os_sources textio/os_posix.cpp textio/os_names_posix.cpp textio/os_pages_posix.cpp)
elseif(tri2tec_os STREQUAL "windows")
  set(tri2tec_os_sources textio/os_windows.cpp)
else()
  message(FATAL_ERROR "TRI2TEC_OS is ${tri2tec_os}: expected linux, posix or windows")
endif()
message(STATUS "Operating-system layer: ${tri2tec_os}")

add_library(textio STATIC
  textio/os.cpp
  ${tri2tec_os_sources}
  textio/diagnostics.cpp
  textio/connection.cpp
  textio/named_files.cpp
  textio/number_values.cpp
  textio/free_format.cpp
  textio/line_finder.cpp
  textio/memory_pages.cpp
  textio/list_grammar.cpp
  textio/start_up.cpp)
set(textio_include ${CMAKE_BINARY_DIR}/layers/textio)
file(MAKE_DIRECTORY ${textio_include})
file(CREATE_LINK ${PROJECT_SOURCE_DIR}/textio ${textio_include}/textio SYMBOLIC)
target_include_directories(textio PUBLIC ${textio_include})

file(GLOB textio_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/textio/*.h
                                         ${PROJECT_SOURCE_DIR}/textio/*.cpp)
# A guard of a layer: the script cmake/check_NAME.cmake is run over FILES
# whenever one of them changes, and the build of LIBRARY stops where it fails.
function(tri2tec_layer_guard library name comment)
  set(stamp ${CMAKE_BINARY_DIR}/layers/${name}-checked)
  set(script ${PROJECT_SOURCE_DIR}/cmake/check_${name}.cmake)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DSTAMP=${stamp} -P ${script} ${ARGN}
    DEPENDS ${ARGN} ${script}
    COMMENT "${comment}"
    VERBATIM)
  add_custom_target(${name} DEPENDS ${stamp})
  add_dependencies(${library} ${name})
endfunction()

tri2tec_layer_guard(textio textio_includes
  "Checking that textio includes nothing from outside textio/" ${textio_files})


add_library(convert STATIC
  convert/conversion.cpp
  convert/mesh_store.cpp
  convert/mesh_input.cpp
  convert/plot_fields.cpp
  convert/plot_writer.cpp
  convert/root_advice.cpp)
target_include_directories(convert PUBLIC ${PROJECT_SOURCE_DIR})

# convert sees the reader through its public face alone: the build stops
# where a convert file includes the reader's insides.
file(GLOB convert_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/convert/*.h
                                          ${PROJECT_SOURCE_DIR}/convert/*.cpp)
tri2tec_layer_guard(convert convert_includes
  "Checking that convert includes only textio's public headers" ${convert_files})

# What a byte is is said in textio/character_classes.h alone: the build
# stops where another file of either layer compares a byte with a character.
tri2tec_layer_guard(convert bytes
  "Checking that only the class table compares bytes with characters" ${textio_files}
  ${convert_files})
target_link_libraries(convert PUBLIC textio)

# The checker's own work (tri2tec-check), over the converter's readers.
add_library(mesh_check STATIC
  convert/mesh_check.cpp
  convert/mesh_defects.cpp
  convert/check_report.cpp
  convert/orientation.cpp
  convert/label_numbering.cpp
  convert/input_hints.cpp
  convert/plot_precision.cpp)
target_link_libraries(mesh_check PUBLIC convert)
