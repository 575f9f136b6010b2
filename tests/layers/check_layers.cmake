# cmake -DSOURCE=DIR -DCXX=COMPILER -DINCLUDE=DIR -DWORK=DIR -P check_layers.cmake
# The two guards that keep textio from including convert, tried on probe
# files: the scan must refuse an include from outside textio/, by either
# spelling, and let a textio include through; and a compile with the include
# directory that textio's sources get must not find a convert header.
set(scan ${SOURCE}/cmake/check_textio_includes.cmake)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/textio)
set(failures "")

# probe file | include line | scan must refuse it
set(cases
  "probe.cpp|#include \"convert/conversion.h\"|yes"
  "probe.cpp|#include \"../convert/conversion.h\"|yes"
  "probe.cpp|  #  include \"tests/support/run_ended.h\"|yes"
  "probe.cpp|#include \"textio/os.h\"|no"
  "probe.cpp|#include <vector>|no")
set(layer textio)
set(refusal "textio may include only textio/ headers")
set(tail "")
include(${CMAKE_CURRENT_LIST_DIR}/probe_scan.cmake)

file(WRITE ${WORK}/textio/probe.cpp "#include \"convert/conversion.h\"\n")
execute_process(COMMAND ${CXX} -std=c++20 -fsyntax-only -I${INCLUDE} ${WORK}/textio/probe.cpp
                RESULT_VARIABLE status ERROR_VARIABLE said)
if(status EQUAL 0 OR NOT said MATCHES "convert/conversion.h")
  string(APPEND failures "textio's include directory reaches convert/: ${said}\n")
endif()
file(WRITE ${WORK}/textio/probe.cpp "#include \"textio/os.h\"\n")
execute_process(COMMAND ${CXX} -std=c++20 -fsyntax-only -I${INCLUDE} ${WORK}/textio/probe.cpp
                RESULT_VARIABLE status ERROR_VARIABLE said)
if(NOT status EQUAL 0)
  string(APPEND failures "textio's include directory does not reach textio/: ${said}\n")
endif()

file(REMOVE_RECURSE ${WORK})
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
