// Reads of many records handed over one at a time, from the items, to a
// function of the read's number: the batch contract (items.h) with batches
// of one record whose columns are the items themselves. Its own file, so
// that the reads' loop is compiled knowing no destination.
#include <algorithm>

#include "textio/free_format.h"

namespace {

// The destination of reads that hand each record to `after` from the
// items: a batch of one record, its columns the items themselves.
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

}  // namespace

void free_format_read_records(int unit, const failure_location& where,
                              std::span<const item_kind> kinds, std::span<const item> items,
                              std::int64_t count, record_done after) {
  each_record to(items, after);
  free_format_read_records(unit, where, kinds, to, count);
}
