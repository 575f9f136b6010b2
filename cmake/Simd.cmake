# The SIMD code that the build holds, chosen when it is configured: TRI2TEC_SIMD
# empty builds what the target has (on x86-64 the SSE2 code, and the record
# lane's AVX2 code, which runs where the processor has AVX2, chosen once at
# start-up; the portable code elsewhere); `portable` builds no code written
# for an instruction set, the portable twins everywhere (the plot fields'
# lanes as the compiler's own vectors); `sse2` the SSE2 code alone; `avx2` the
# same as the default on x86-64. Every choice writes the same bytes; `make
# test` runs the tests of each choice but the default one in a build of its
# own (cmake/SimdVariants.cmake).
#
# A choice other than the default is given to every file as one definition,
# TRI2TEC_SIMD_<CHOICE>, that the code of each instruction set tests: the
# SSE2 code stands where the target has SSE2 and TRI2TEC_SIMD_PORTABLE is
# not defined. The default build defines nothing.
include(CheckCXXSourceCompiles)
set(TRI2TEC_SIMD "" CACHE STRING
    "The SIMD code built: portable, sse2 or avx2 (empty: what the target has)")
set_property(CACHE TRI2TEC_SIMD PROPERTY STRINGS "" portable sse2 avx2)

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
# AVX2 in functions marked for it, beside the SSE2 code, and the question
# whether the processor has it.
check_cxx_source_compiles("#include <immintrin.h>
__attribute__((target(\"avx2\"))) int f() { return _mm256_movemask_epi8(_mm256_set1_epi8(1)); }
int main() { return __builtin_cpu_supports(\"avx2\") ? f() : 0; }" TRI2TEC_TARGET_HAS_AVX2)
if(TRI2TEC_TARGET_HAS_SSE2 AND TRI2TEC_TARGET_HAS_AVX2)
  list(APPEND tri2tec_simd_choices avx2)
  set(tri2tec_simd_default avx2)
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
