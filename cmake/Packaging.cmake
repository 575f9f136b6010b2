# A Debian package of what `cmake --install --strip` installs (the programs,
# their manual pages and completions, the licence as the copyright file and the changelog) under
# /usr, with the lintian overrides besides. Built by `make package` (cpack).
set(package_doc ${CMAKE_INSTALL_DATADIR}/doc/tri2tec)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${package_doc} RENAME copyright)
find_program(GZIP gzip REQUIRED)
execute_process(COMMAND ${GZIP} -9 -n -c ${CMAKE_CURRENT_LIST_DIR}/changelog
                OUTPUT_FILE ${CMAKE_BINARY_DIR}/changelog.gz
                RESULT_VARIABLE zipped)
if(NOT zipped EQUAL 0)
  message(FATAL_ERROR "gzip could not compress the changelog")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/changelog)
install(FILES ${CMAKE_BINARY_DIR}/changelog.gz DESTINATION ${package_doc})
# The lintian overrides speak to Debian's package checker alone, so they go
# into the package only: added to cpack's staging tree before it is packed.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/AddLintianOverrides.cmake)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tri2tec)
set(CPACK_PACKAGE_VENDOR "tri2tec developers")
set(CPACK_PACKAGE_CONTACT "tri2tec developers <tri2tec@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "convert a two-dimensional triangular mesh into an ASCII plot file")
set(CPACK_PACKAGE_DESCRIPTION
    "tri2tec reads a triangular mesh from an element file and a node file, as the\nEasyMesh mesh generator writes them, and writes one finite-element zone of\ntriangles in the ASCII data format of the Tecplot visualisation program.\ntri2tec-check names each defect of a mesh by file and line.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
