# The record lane, in textio: its public face and choice at start-up, and one
# implementation for each instruction set (each file compiles to nothing
# where its set is absent; the AVX2 one marks its own functions for AVX2).
target_sources(textio PRIVATE
  textio/record_lane.cpp
  textio/record_lane_portable.cpp
  textio/record_lane_sse2.cpp
  textio/record_lane_avx2.cpp)
