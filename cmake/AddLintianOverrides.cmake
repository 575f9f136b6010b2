# Run by cpack on its staging tree (CPACK_PRE_BUILD_SCRIPTS): the lintian
# overrides, which only the Debian package has, where lintian looks for them.
# file(COPY_FILE) leaves DESTDIR, which cpack sets, out of the path.
set(overrides ${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/share/lintian/overrides)
file(MAKE_DIRECTORY ${overrides})
file(COPY_FILE ${CMAKE_CURRENT_LIST_DIR}/lintian-overrides ${overrides}/tri2tec ONLY_IF_DIFFERENT)
