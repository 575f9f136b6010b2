# A Debian package of what `cmake --install` installs: the program and its
# manual page, under /usr. Built by `make package` (cpack).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tri2tec)
set(CPACK_PACKAGE_VENDOR "tri2tec developers")
set(CPACK_PACKAGE_CONTACT "tri2tec developers <tri2tec@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "convert a two-dimensional triangular mesh into an ASCII plot file")
set(CPACK_PACKAGE_DESCRIPTION
    "tri2tec reads a triangular mesh from an element file and a node file, as the\nEasyMesh mesh generator writes them, and writes one finite-element zone of\ntriangles in the ASCII data format of the Tecplot visualisation program.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
