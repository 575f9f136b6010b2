// Reads of many records handed over one at a time, from the items, to a
// function of the read's number: the batch contract (textio/items.h) with
// batches of one record whose columns are the items themselves, for the
// tests, fuzz targets and micro-benchmarks that look at each record as it
// is read.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <span>

#include "textio/free_format.h"

// What follows each read: a function of the read's number (from 0).
using record_done = std::function<void(std::int64_t)>;

class each_record final : public records_destination {
public:
  each_record(std::span<const item> list, const record_done& after)
      : records_destination(list), after_(after) {}
  std::int64_t room(std::int64_t, std::span<column, most_columns> into) override {
    for (std::size_t j = 0; j < std::min(items.size(), most_columns); ++j)
      into[j] = {static_cast<char*>(items[j].destination), 0, 0};
    return 1;
  }
  void taken(std::int64_t k, std::int64_t, const std::size_t*, std::int64_t) override { after_(k); }
  void read(std::int64_t k) override { after_(k); }

private:
  const record_done& after_;
};

// `count` reads of the same items from connection `unit`, each exactly as
// free_format_read would make it; after read k, `after(k)` takes the values
// out of the items. Where `kinds`, given when compiled, are the items'
// kinds, the record lane may take a record whose bytes are held.
inline void free_format_read_records(int unit, const failure_location& where,
                                     std::span<const item_kind> kinds, std::span<const item> items,
                                     std::int64_t count, const record_done& after) {
  each_record to(items, after);
  free_format_read_records(unit, where, kinds, to, count);
}
inline void free_format_read_records(int unit, const failure_location& where,
                                     std::span<const item> items, std::int64_t count,
                                     const record_done& after) {
  free_format_read_records(unit, where, {}, items, count, after);
}
template <item_kind... kinds>
void free_format_read_records(int unit, const failure_location& where, record_kinds<kinds...>,
                              std::span<const item> items, std::int64_t count,
                              const record_done& after) {
  free_format_read_records(unit, where, record_kinds<kinds...>::all, items, count, after);
}
