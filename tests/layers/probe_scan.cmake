# Included by the guards' tests, with these set: `scan` (the guard's
# script), `layer` (the folder of the layer under WORK whose files it
# scans), `refusal` (what the guard's message says) and `cases`, each
# "probe file|line|scan must refuse it", the line written into a file of its
# own in that folder, followed by `tail` and a line end. Appends what the
# guard let through or refused wrongly to `failures`.
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 name)
  list(GET parts 1 line)
  list(GET parts 2 refused)
  file(REMOVE_RECURSE ${WORK}/${layer})
  file(MAKE_DIRECTORY ${WORK}/${layer})
  file(WRITE ${WORK}/${layer}/${name} "${line}${tail}\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DSTAMP=${WORK}/stamp -P ${scan} ${WORK}/${layer}/${name}
                  RESULT_VARIABLE status ERROR_VARIABLE said)
  if(refused AND (status EQUAL 0 OR NOT said MATCHES "${refusal}"))
    string(APPEND failures "the scan let through, in ${name}: ${line}\n")
  elseif(NOT refused AND NOT status EQUAL 0)
    string(APPEND failures "the scan refused, in ${name}: ${line}\n${said}\n")
  endif()
endforeach()
