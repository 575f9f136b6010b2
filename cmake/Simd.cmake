# The SIMD code that the build holds, chosen when it is configured and never
# at run time: TRI2TEC_SIMD empty builds what the target has (SSE2 on
# x86-64, the portable code elsewhere); `portable` builds no SIMD code at
# all, the portable twins everywhere; `sse2` the SSE2 code. Every choice
# writes the same bytes; `make test` runs the tests of each choice but the
# default one in a build of its own (cmake/SimdVariants.cmake).
#
# A choice other than the default is given to every file as one definition,
# TRI2TEC_SIMD_<CHOICE>, that the code of each instruction set tests: the
# SSE2 code stands where the target has SSE2 and TRI2TEC_SIMD_PORTABLE is
# not defined. The default build defines nothing.
include(CheckCXXSourceCompiles)
set(TRI2TEC_SIMD "" CACHE STRING
    "The SIMD code built: portable or sse2 (empty: what the target has)")
set_property(CACHE TRI2TEC_SIMD PROPERTY STRINGS "" portable sse2)

check_cxx_source_compiles("#ifndef __SSE2__
#error no SSE2
#endif
int main() { return 0; }" TRI2TEC_TARGET_HAS_SSE2)
# The choices this target can build, and the one an empty TRI2TEC_SIMD makes.
set(tri2tec_simd_choices portable)
set(tri2tec_simd_default portable)
if(TRI2TEC_TARGET_HAS_SSE2)
  list(APPEND tri2tec_simd_choices sse2)
  set(tri2tec_simd_default sse2)
endif()

set(tri2tec_simd "${TRI2TEC_SIMD}")
if("${tri2tec_simd}" STREQUAL "")
  set(tri2tec_simd ${tri2tec_simd_default})
elseif(NOT tri2tec_simd IN_LIST tri2tec_simd_choices)
  string(REPLACE ";" ", " choices "${tri2tec_simd_choices}")
  message(FATAL_ERROR "TRI2TEC_SIMD is ${tri2tec_simd}: this target can build ${choices}")
else()
  string(TOUPPER "${tri2tec_simd}" choice)
  target_compile_definitions(textio PUBLIC TRI2TEC_SIMD_${choice})
endif()
message(STATUS "SIMD code: ${tri2tec_simd}")

# The choices whose tests a build of their own runs beside this build's.
set(tri2tec_simd_others ${tri2tec_simd_choices})
list(REMOVE_ITEM tri2tec_simd_others ${tri2tec_simd})
