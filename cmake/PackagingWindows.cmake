# The Windows zip, made by `make package TARGET=windows` (cpack): in one
# directory tri2tec.exe and tri2tec-check.exe, their manual pages rendered
# as plain text (tri2tec.txt, tri2tec-check.txt), the licence (LICENSE.txt)
# and the bundled example (example\plate.e, plate.n and the plate.tec they
# give). Text files get CR LF line ends, which every Windows editor shows.
find_program(GROFF groff)
if(GROFF)
  # Plain characters: no overstriking for bold or underline, no colours.
  set(manual_texts)
  foreach(page tri2tec tri2tec-check)
    add_custom_command(
      OUTPUT ${CMAKE_BINARY_DIR}/${page}.txt
      COMMAND ${GROFF} -man -Tascii -P-cbou ${PROJECT_SOURCE_DIR}/man/${page}.1
              > ${CMAKE_BINARY_DIR}/${page}-lf.txt
      COMMAND ${CMAKE_COMMAND} -DFROM=${CMAKE_BINARY_DIR}/${page}-lf.txt
              -DTO=${CMAKE_BINARY_DIR}/${page}.txt -P ${PROJECT_SOURCE_DIR}/cmake/crlf.cmake
      DEPENDS ${PROJECT_SOURCE_DIR}/man/${page}.1 ${PROJECT_SOURCE_DIR}/cmake/crlf.cmake
      COMMENT "Rendering the manual page ${page}.1 as text"
      VERBATIM)
    list(APPEND manual_texts ${CMAKE_BINARY_DIR}/${page}.txt)
  endforeach()
  add_custom_target(manual_text ALL DEPENDS ${manual_texts})
else()
  tri2tec_missing("make package needs groff to render the manual page" groff-base)
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -DFROM=${PROJECT_SOURCE_DIR}/LICENSE
                -DTO=${CMAKE_BINARY_DIR}/LICENSE.txt -P ${PROJECT_SOURCE_DIR}/cmake/crlf.cmake)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)

install(TARGETS tri2tec tri2tec-check RUNTIME DESTINATION .)
install(FILES ${CMAKE_BINARY_DIR}/tri2tec.txt ${CMAKE_BINARY_DIR}/tri2tec-check.txt
              ${CMAKE_BINARY_DIR}/LICENSE.txt DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/examples/plate.e ${PROJECT_SOURCE_DIR}/examples/plate.n
              ${PROJECT_SOURCE_DIR}/examples/plate.tec
        DESTINATION example)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME tri2tec)
set(CPACK_PACKAGE_VENDOR "tri2tec developers")
set(CPACK_SYSTEM_NAME windows-x86_64)
set(CPACK_STRIP_FILES ON)
include(CPack)
