// The items of a free-format read, and where the reads of many records hand
// their values: what a caller hands to the reader, apart from the reader
// itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "textio/fixed_text.h"

enum class item_kind : std::uint8_t { text, integer, real };

// A destination of a read. It keeps what it held when the read gives it no
// value (a null value, or an item after a slash), unless it is required: a
// read that gives a required item no value is refused, as a value of the
// wrong kind would be, once the read is done.
struct item {
  item_kind kind;
  void* destination;
  std::size_t width;      // text items only
  bool required = false;  // numbers only
};

inline item text_item(char* into, std::size_t width) { return {item_kind::text, into, width}; }
inline item text_item(fixed_text& into) { return text_item(into.chars.data(), into.chars.size()); }
inline item integer_item(std::int32_t& into) { return {item_kind::integer, &into, 0}; }
inline item real_item(float& into) { return {item_kind::real, &into, 0}; }
inline item required_integer_item(std::int32_t& into) {
  return {item_kind::integer, &into, 0, true};
}

// The kinds of a record's items, for a caller that knows them when compiled.
template <item_kind... kinds>
struct record_kinds {
  static constexpr item_kind all[] = {kinds...};
};

// One item's values in a batch of records: record i's at `at + i * stride`.
// With no `at` the item's values are read and checked, then dropped.
struct column {
  char* at = nullptr;
  std::size_t stride = 0;
  std::int32_t add = 0;  // integers: added to each value kept, wrapping around
};
inline constexpr std::size_t most_columns = 8;

// Where the reads of many records hand their values: a batch of records
// taken whole goes straight into columns, one per item; a record read by
// the general read fills the items and is handed over by `read`.
class records_destination {
public:
  explicit records_destination(std::span<const item> list) : items(list) {}
  records_destination(const records_destination&) = delete;
  records_destination& operator=(const records_destination&) = delete;

  std::span<const item> items;
  // Asked before record k (from 0) is read, either way: the columns of
  // records from k on, and how many of them they hold (at least one). A
  // failure to make that room ends the run before the record is read.
  virtual std::int64_t room(std::int64_t k, std::span<column, most_columns> into) = 0;
  // Records k to k + n - 1 stand in the columns that room(k) gave.
  // `ends`, where the destination asked for them: where each record's read
  // ended, counted from `from`, the offset in the source of record k.
  virtual void taken(std::int64_t k, std::int64_t n, const std::size_t* ends, std::int64_t from) {
    (void)k, (void)n, (void)ends, (void)from;
  }
  // Record k was read into the items.
  virtual void read(std::int64_t k) = 0;
  // Where the ends of the records taken go: none by default.
  virtual std::size_t* ends() { return nullptr; }

protected:
  ~records_destination() = default;
};
