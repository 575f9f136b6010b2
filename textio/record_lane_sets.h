// The record lane's implementations, one for each instruction set this
// build has, behind one small table of entry points. record_lane.cpp picks
// one once at start-up; the tests and the micro-benchmarks run each of them.
#pragma once

#include <array>
#include <span>

#include "textio/record_lane.h"

namespace record_lane {

// A window of 64 bytes, bit i for byte i: the bytes a value may hold
// (record_lane_cut.h), the blanks, and the digits.
struct window {
  std::uint64_t plain, blank, digit;
};

// A layout's kinds and the way to take its records.
struct way {
  std::span<const item_kind> kinds;
  take records;
};

struct lane {
  const char* name;
  std::array<way, 2> ways;
  // The set's own steps (record_lane_cut.h), for the tests of each.
  window (*classify)(const char*);
  std::size_t (*find_lf)(const char*, std::size_t, std::size_t, std::size_t);
  void (*label)(char*, const char*, std::size_t);
};

// Each is null where this build leaves the implementation out; the AVX2 one
// is null too where the processor lacks what it needs.
const lane* portable_lane();
const lane* sse2_lane();
const lane* avx2_lane();

}  // namespace record_lane
