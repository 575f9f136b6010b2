# TRI2TEC_SIMD_VARIANTS (`make test` sets it): beside this build, a build of
# each other SIMD choice that the target can build (cmake/Simd.cmake), in
# simd-CHOICE/ of this build directory, made with this build and holding
# only the tests that its code can change (TRI2TEC_SIMD_TESTS_ONLY). Their
# tests are this build's too: one ctest run, one summary, CHOICE/NAME each.
include(ExternalProject)
set(variant_tests "# The tests of the builds of other SIMD choices (cmake/SimdVariants.cmake).\n")
foreach(choice IN LISTS tri2tec_simd_others)
  set(dir ${CMAKE_BINARY_DIR}/simd-${choice})
  set(toolchain)
  if(CMAKE_TOOLCHAIN_FILE)
    set(toolchain -DCMAKE_TOOLCHAIN_FILE:FILEPATH=${CMAKE_TOOLCHAIN_FILE})
  endif()
  ExternalProject_Add(simd_${choice}
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${dir}
    PREFIX ${CMAKE_BINARY_DIR}/simd-${choice}-steps
    CMAKE_CACHE_ARGS
      ${toolchain}
      -DCMAKE_CXX_COMPILER:FILEPATH=${CMAKE_CXX_COMPILER}
      -DCMAKE_CXX_FLAGS:STRING=${CMAKE_CXX_FLAGS}
      -DCMAKE_BUILD_TYPE:STRING=${CMAKE_BUILD_TYPE}
      -DCMAKE_TARGET_MESSAGES:BOOL=OFF
      -DTRI2TEC_OS:STRING=${TRI2TEC_OS}
      -DTRI2TEC_LINK:STRING=${TRI2TEC_LINK}
      -DTRI2TEC_SANITIZE:BOOL=${TRI2TEC_SANITIZE}
      -DTRI2TEC_SIMD:STRING=${choice}
      -DTRI2TEC_TESTS:BOOL=ON
      -DTRI2TEC_SIMD_TESTS_ONLY:BOOL=ON
    INSTALL_COMMAND ""
    BUILD_ALWAYS TRUE)
  # Until that build is configured, its tests are one that fails.
  string(APPEND variant_tests "if(EXISTS \"${dir}/CTestTestfile.cmake\")
  subdirs(\"${dir}\")
else()
  add_test(${choice}/not-built sh -c \"echo 'FAILED: ${dir} is not built: cmake --build ${CMAKE_BINARY_DIR}'; exit 1\")
endif()
")
  message(STATUS "Tests also run for the SIMD choice ${choice}, built in ${dir}")
endforeach()
file(WRITE ${CMAKE_BINARY_DIR}/simd-variant-tests.cmake "${variant_tests}")
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_BINARY_DIR}/simd-variant-tests.cmake)
