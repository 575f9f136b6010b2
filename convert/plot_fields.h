// The two number fields of the plot file.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr std::size_t exponent_field_width = 12;
inline constexpr std::size_t count_width = 8;        // the counts of the zone record
inline constexpr std::size_t node_number_width = 7;  // the corners of a cell

// A binary32 value as sign position, "0.", five digits, "E", and a signed
// two-digit exponent: 0.d1d2d3d4d5 x 10^q, rounded once from the exact
// value to nearest with ties to even. NaN and the infinities have their own
// forms. Writes exactly exponent_field_width characters.
void exponent_field(float v, char* out);

// The same from the standard library's exact conversion (std::to_chars
// with a precision): slower, and none of exponent_field's arithmetic.
// exponent_field falls back on it for near ties and subnormals.
void exponent_field_exact(float v, char* out);

// Three values as one coordinate record's fields: each a blank and an
// exponent field, 3 x 13 in all. One call for the three: a call and its
// loop cost about a tenth of a field.
inline constexpr std::size_t coordinate_fields_width = 3 * (1 + exponent_field_width);
void coordinate_fields(const float v[3], char* out);

// The coordinate records of `count` times three values, one after another
// from `out`: each coordinate_fields and CR LF, coordinate_record_length
// characters. Up to coordinate_records_overrun characters past the last
// record may be stored over: `out` must have room for them.
inline constexpr std::size_t coordinate_record_length = coordinate_fields_width + 2;
inline constexpr std::size_t coordinate_records_overrun = 2;
void coordinate_records(const float* v, std::size_t count, char* out);

// n in decimal, right-justified in `width` characters (at most 16);
// `width` asterisks when it does not fit. No plus sign.
void integer_field(std::int32_t n, std::size_t width, char* out);

// The width of one connectivity record's fields, the corners of a cell:
// corner_fields, in line in the writer's loop, is in convert/corner_fields.h.
inline constexpr std::size_t corner_fields_width = 3 * (1 + node_number_width);

// The same one corner at a time, for every corner: corner_fields' way when
// a corner is negative or has more than seven digits.
void corner_fields_one_by_one(const std::int32_t corner[3], char* out);
