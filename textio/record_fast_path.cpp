// The record fast path's entry points with the items' kinds looked up in the
// list. The path itself is in record_fast_path.h.
#include "textio/record_fast_path.h"

#if defined(TRI2TEC_NO_RECORD_FAST_PATH)
bool record_fast_path_on = false;
#else
bool record_fast_path_on = true;
#endif

bool read_plain_record(connection& in, std::span<const item> items) {
  if (!plain_records::usable(in, items)) return false;
  plain_records::converted values[plain_records::most_items];
  std::string_view texts[plain_records::most_items];
  plain_records::window w(in);
  const plain_records::listed_kinds kinds{items};
  const std::size_t next = plain_records::read_record(in, w, kinds, in.next, values, texts);
  if (next == 0) return false;
  plain_records::store(items, kinds, values, texts);
  in.next = next;
  return true;
}

std::int64_t read_plain_records(connection& in, std::span<const item> items, std::int64_t first,
                                std::int64_t most, record_done after) {
  if (!plain_records::usable(in, items)) return 0;
  return plain_records::read_records(in, items, plain_records::listed_kinds{items}, first, most,
                                     after);
}
