// The list grammar's entry points with the items' kinds looked up in the
// list, and its failures. The grammar itself is in list_grammar.h.
#include "textio/list_grammar.h"

#include <cstdio>
#include <new>
#include <string>

namespace list_grammar {

namespace {
const char* kind_name(item_kind kind) {
  switch (kind) {
  case item_kind::text: return "CHARACTER";
  case item_kind::integer: return "INTEGER";
  case item_kind::real: return "REAL";
  }
  return "";
}
}  // namespace

void fail_numbered(const failure_location& where, const char* format, std::int32_t item_number,
                   std::int64_t offset) {
  char text[160];
  std::snprintf(text, sizeof text, format, item_number);
  fail_run_at(where, text, offset);
}

void fail_repeated_kind(const failure_location& where, item_kind repeated, item_kind wanted,
                        std::int32_t item_number, std::int64_t offset) {
  char text[160];
  std::snprintf(text, sizeof text, "Read type %s where %s was expected for item %d",
                kind_name(repeated), kind_name(wanted), item_number);
  fail_run_at(where, text, offset);
}

}  // namespace list_grammar

std::optional<std::size_t> read_list(connection& in, const failure_location& where,
                                     std::span<const item> items) {
  try {
    token_stream s(in, where);
    list_grammar::reader reader(s, items);
    reader.read(list_grammar::listed_kinds{});
    return reader.slash_end();
  } catch (const std::bad_alloc&) {
    fail_out_of_memory();
  }
}

void read_lists(connection& in, const failure_location& where, std::span<const item> items,
                std::int64_t count, record_done after) {
  try {
    list_grammar::read_records(in, where, items, list_grammar::listed_kinds{}, count, after);
  } catch (const std::bad_alloc&) {
    fail_out_of_memory();
  }
}
