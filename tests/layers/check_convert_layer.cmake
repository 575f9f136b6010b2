# cmake -DSOURCE=DIR -DWORK=DIR -P check_convert_layer.cmake
# The guard that keeps convert on the reader's public face, tried on probe
# files: the scan must refuse an include of the reader's insides, and let a
# public header through.
set(scan ${SOURCE}/cmake/check_convert_includes.cmake)
file(REMOVE_RECURSE ${WORK})
set(failures "")

# probe file | include line | scan must refuse it
set(cases
  "probe.cpp|#include \"textio/number_values.h\"|yes"
  "probe.cpp|#include \"textio/list_grammar.h\"|yes"
  "probe.cpp|  #  include \"textio/char_source.h\"|yes"
  "probe.cpp|#include \"textio/record_lane.h\"|yes"
  "probe.cpp|#include \"textio/reader_hooks.h\"|yes"
  "probe.cpp|#include \"textio/os.h\"|yes"
  "probe.cpp|#include \"textio/free_format.h\"|no"
  "probe.cpp|#include \"textio/line_finder.h\"|no"
  "probe.cpp|#include \"textio/character_classes.h\"|no"
  "probe.cpp|#include \"textio/memory_pages.h\"|no"
  "probe.cpp|#include \"convert/mesh_store.h\"|no"
  "probe.cpp|#include <vector>|no")
set(layer convert)
set(refusal "convert may include only textio's public")
set(tail "")
include(${CMAKE_CURRENT_LIST_DIR}/probe_scan.cmake)

file(REMOVE_RECURSE ${WORK})
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
