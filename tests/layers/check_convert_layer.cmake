# cmake -DSOURCE=DIR -DWORK=DIR -P check_convert_layer.cmake
# The guard that keeps convert on the reader's public face, tried on probe
# files: the scan must refuse an include of the reader's insides, and let a
# public header through.
set(scan ${SOURCE}/cmake/check_convert_includes.cmake)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/convert)
set(failures "")

# include line | scan must refuse it
set(cases
  "#include \"textio/number_values.h\"|yes"
  "#include \"textio/list_grammar.h\"|yes"
  "  #  include \"textio/char_source.h\"|yes"
  "#include \"textio/record_lane.h\"|yes"
  "#include \"textio/reader_hooks.h\"|yes"
  "#include \"textio/free_format.h\"|no"
  "#include \"textio/memory_pages.h\"|no"
  "#include \"convert/mesh_store.h\"|no"
  "#include <vector>|no")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 line)
  list(GET parts 1 refused)
  file(WRITE ${WORK}/convert/probe.cpp "${line}\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DSTAMP=${WORK}/stamp -P ${scan} ${WORK}/convert/probe.cpp
                  RESULT_VARIABLE status ERROR_VARIABLE said)
  if(refused AND (status EQUAL 0 OR NOT said MATCHES "convert may include only textio's public"))
    string(APPEND failures "the scan let through: ${line}\n")
  elseif(NOT refused AND NOT status EQUAL 0)
    string(APPEND failures "the scan refused: ${line}\n${said}\n")
  endif()
endforeach()

file(REMOVE_RECURSE ${WORK})
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
