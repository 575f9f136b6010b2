// Private to the plot writer and the tests of the fields: corner_fields, in
// line in the writer's loop, where a call, and the loading of the constants
// on every call, would cost about a fifth of the record. Every other includer
// wants convert/plot_fields.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "convert/field_lanes.h"
#include "convert/plot_fields.h"

// The fields of four corners below 2^23, in lanes 0 to 3 of n, each a blank
// and seven characters: the blank is the eighth digit's place, a leading zero
// like the others. Corners 0 and 1 come out in the halves of `first`, corners
// 2 and 3 in `second`.
inline void four_corner_fields(lanes::u32x4 n, lanes::u8x16& first, lanes::u8x16& second) {
  lanes::eight_digits(n, first, second);
  first = lanes::blank_leading_zeros(first);
  second = lanes::blank_leading_zeros(second);
}

// The corners of a cell as one connectivity record's fields: each a blank
// and n in node_number_width characters (as integer_field), 3 x 8 in all.
inline void corner_fields(const std::int32_t corner[3], char* out) {
  static_assert(1 + node_number_width == 8, "a corner is one word");
  std::uint64_t two;
  std::memcpy(&two, corner, 8);
  const lanes::i32x4 n = lanes::i32x4(lanes::u64x2{two, std::uint32_t(corner[2])});
  // From 0 to 2^23 - 1, the nodes of any mesh the store holds today: all
  // three at once.
  if (!lanes::any_negative(lanes::i32x4(lanes::u32x4(n) >> 23) > 0)) {
    lanes::u8x16 first, third;
    four_corner_fields(lanes::u32x4(n), first, third);
    std::memcpy(out, &first, 16);
    lanes::store_half(out + 16, third, 0);
    return;
  }
  corner_fields_one_by_one(corner, out);
}

// The connectivity records of `count` cells, one after another from `out`:
// each the corner fields of a cell and CR LF, connectivity_record_length
// characters. Four cells at a time where all twelve corners are below 2^23:
// twelve corners fill three sets of four lanes, where a record at a time
// leaves one lane of four idle.
inline constexpr std::size_t connectivity_record_length = corner_fields_width + 2;

inline void connectivity_record(const std::int32_t corner[3], char* out) {
  corner_fields(corner, out);
  std::memcpy(out + corner_fields_width, "\r\n", 2);
}

inline void connectivity_records(const std::int32_t* corner, std::size_t count, char* out) {
  constexpr std::size_t length = connectivity_record_length;
  static_assert(length == 26, "the stores below place the fields");
  for (; count >= 4; count -= 4, corner += 12, out += 4 * length) {
    using lanes::u32x4;
    const u32x4 a = lanes::load<u32x4>(corner), b = lanes::load<u32x4>(corner + 4),
                c = lanes::load<u32x4>(corner + 8);
    // One test for all twelve corners; the rest take the way of a record at
    // a time.
    if (lanes::any_negative(lanes::i32x4((a | b | c) >> 23) > 0)) {
      for (std::size_t k = 0; k < 4; ++k) connectivity_record(corner + 3 * k, out + k * length);
      continue;
    }
    // Corner i of the four cells goes to 8 i + 2 (i / 3): the fields of a
    // cell, then its line end.
    lanes::u8x16 f01, f23, f45, f67, f89, f1011;
    four_corner_fields(a, f01, f23);
    four_corner_fields(b, f45, f67);
    four_corner_fields(c, f89, f1011);
    const auto store = [&](std::size_t at, lanes::u8x16 two) { std::memcpy(out + at, &two, 16); };
    const auto store_apart = [&](std::size_t at, lanes::u8x16 two) {  // a line end between the two
      lanes::store_half(out + at, two, 0);
      lanes::store_half(out + at + 10, two, 1);
    };
    store(0, f01);
    store_apart(16, f23);
    store(34, f45);
    store(52, f67);
    store_apart(68, f89);
    store(86, f1011);
    const auto line_end = [&](std::size_t at) { std::memcpy(out + at, "\r\n", 2); };
    line_end(24);
    line_end(50);
    line_end(76);
    line_end(102);
  }
  for (; count > 0; --count, corner += 3, out += length) connectivity_record(corner, out);
}
