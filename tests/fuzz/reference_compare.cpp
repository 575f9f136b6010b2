/*
 * Runs the same content through the free-format reader and through a reference reader, and
 * describes the first difference found, or gives an empty string when they agree. Both sides start
 * from destinations filled with the same byte, and their items are compared as raw bytes after
 * each read, along with where the file stands and how the run ends. The file side works on memory
 * files, with a counting function hooked into the system read, and puts the hook and the record
 * lane switch back after each run. Those are process-wide state, so runs must follow one another
 * and not overlap.
 */
#include "tests/fuzz/reference_compare.h"

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/fuzz/memory_files.h"
#include "tests/support/each_record.h"
#include "tests/support/fresh_run.h"
#include "tests/support/reference_reader.h"
#include "tests/support/run_ended.h"
#include "textio/connection.h"
#include "textio/free_format.h"
#include "textio/named_files.h"
#include "textio/os.h"
#include "textio/reader_hooks.h"

namespace reference_check {
namespace {

// The connection number must be the one passed to connect_file below. The line and name reach only
// the report's location line, which message_of drops before messages are compared.
constexpr failure_location from_file{33, "ref", 1};
constexpr failure_location from_text{13, "ref", no_connection};
constexpr std::size_t most_items = 8;

// Destinations that keep their bytes from read to read, as the converter's do.
struct places {
  // The items hold raw pointers into these strings, so the strings must not be resized, and the
  // vector must not grow, once the items are built.
  std::vector<std::string> bytes;
  std::vector<item> items;
  explicit places(const item_list& list) {
    for (std::size_t i = 0; i < list.kinds.size(); ++i)
      bytes.emplace_back(list.kinds[i] == item_kind::text ? list.widths[i] : 4, char(0x5a));
    // A second loop is needed: growing the vector can move the strings, and a short string keeps
    // its characters inside itself, so pointers taken during the first loop could dangle.
    for (std::size_t i = 0; i < list.kinds.size(); ++i)
      items.push_back({list.kinds[i], bytes[i].data(), list.widths[i]});
  }
  // Joins the destinations with no separators. Sizes are fixed by the item list, so equal
  // snapshots mean equal items, including filler bytes of items that a read left alone.
  std::string snapshot() const {
    std::string all;
    for (const std::string& b : bytes) all += b;
    return all;
  }
};

// An initializer list cannot be built at run time: one instance per length.
template <std::size_t... i>
void file_read(const item* its, std::index_sequence<i...>) {
  free_format_read(1, from_file, {its[i]...});
}
template <std::size_t... i>
text_read_end text_read(std::string_view text, const item* its, std::index_sequence<i...>) {
  return free_format_read(text, from_text, {its[i]...});
}
template <std::size_t n>
void file_read_n(const item* its) {
  file_read(its, std::make_index_sequence<n>{});
}
template <std::size_t n>
text_read_end text_read_n(std::string_view text, const item* its) {
  return text_read(text, its, std::make_index_sequence<n>{});
}
// Entry k reads k + 1 items, so callers index with the item count less one. A list must therefore
// hold 1 to 8 items; nothing here checks it.
constexpr void (*file_reads[most_items])(const item*) = {
    file_read_n<1>, file_read_n<2>, file_read_n<3>, file_read_n<4>,
    file_read_n<5>, file_read_n<6>, file_read_n<7>, file_read_n<8>};
constexpr text_read_end (*text_reads[most_items])(std::string_view, const item*) = {
    text_read_n<1>, text_read_n<2>, text_read_n<3>, text_read_n<4>,
    text_read_n<5>, text_read_n<6>, text_read_n<7>, text_read_n<8>};

// Bytes that the system reads delivered: where the file stands is that,
// less what the buffer holds unread.
long (*unwatched_read)(int, void*, std::size_t) = nullptr;
std::size_t delivered = 0;
long counted_read(int fd, void* into, std::size_t size) {
  const long n = unwatched_read(fd, into, size);
  // A return of zero or less delivers nothing and is not added. Standard input is left out because
  // the count stands for a position in the file.
  if (n > 0 && fd != os::stdin_fd) delivered += std::size_t(n);
  return n;
}

// One read's result: the items' bytes, where the file stood after it.
struct after_read {
  std::string values;
  // Stays 0, with at_end false, where positions are not compared, so that the defaulted equality
  // still works.
  std::size_t position = 0;
  bool at_end = false;
  friend bool operator==(const after_read&, const after_read&) = default;
};

struct run {
  std::vector<after_read> reads;
  std::string failure;  // the message, or empty when no read failed
};

std::string visible(const std::string& bytes) {
  std::string out;
  for (const char byte : bytes) {
    // Through unsigned char, so that a byte such as 0xEF prints as \xef and not as a sign-extended
    // value.
    const auto c = static_cast<unsigned char>(byte);
    char hex[8];
    if (c >= 32 && c < 127) {
      out += char(c);
    } else {
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  return out;
}

// The message line of the report, without its prefix.
std::string message_of(const std::string& report) {
  const std::size_t first = report.find('\n');
  const std::string prefix = "Runtime error: ";
  // A report without the prefix at the start of its second line is returned whole in parentheses,
  // so it shows up as a difference. A normal one ending in "Runtime error: End of file" and LF
  // gives "End of file".
  if (first == std::string::npos || report.compare(first + 1, prefix.size(), prefix) != 0)
    return "(report: " + visible(report) + ")";
  std::string m = report.substr(first + 1 + prefix.size());
  if (!m.empty() && m.back() == '\n') m.pop_back();
  return m;
}

// Many reads in one call: a cell or node record's items through the grammar
// compiled for their kinds (unless switched off), any other list with the
// kinds looked up.
void read_many(std::span<const item> items, const item_list& list, std::int64_t count,
               record_done after) {
  constexpr item_kind t = item_kind::text, i = item_kind::integer, r = item_kind::real;
  if (list.kinds == std::vector<item_kind>{t, i, i, i, i, i, i})
    free_format_read_records(1, from_file, record_kinds<t, i, i, i, i, i, i>{}, items, count,
                             after);
  else if (list.kinds == std::vector<item_kind>{t, r, r, i})
    free_format_read_records(1, from_file, record_kinds<t, r, r, i>{}, items, count, after);
  else
    free_format_read_records(1, from_file, items, count, after);
}

// With `count` (many per call only), exactly that many reads in one call.
run real_file_reads(const std::string& content, const item_list& list, const reading& how,
                    std::size_t count = 0) {
  memory_files::state& fs = memory_files::reset();
  fs.files["ref.e"] = content;
  fs.chunk = how.chunk;
  // Saved after the memory files are in place, so that the hook wraps their read, and before the
  // connection is made, so that no delivered byte goes uncounted.
  unwatched_read = os::calls.read;
  os::calls.read = counted_read;
  delivered = 0;
  fresh_run();
  use_record_lane(how.known_kinds);
  places p(list);
  run r;
  try {
    connect_file(1, "ref.e", from_file);
    connection& in = *find_connection(1);
    in.reset_buffer(how.buffer, how.stale);
    // With 6 bytes delivered and 2 still unread in the buffer, the file stands at 4.
    const auto position = [&] { return delivered - in.unread_size(); };
    // Every read takes at least one character or fails.
    const std::size_t most = count > 0 ? count : content.size() + 2;
    if (how.many_per_call) {
      read_many(p.items, list, std::int64_t(most), [&](std::int64_t) {
        // No position is taken inside the call; the reference run is asked for zeros to match.
        r.reads.push_back({p.snapshot(), 0, false});
      });
      if (count > 0) {
        // The reads asked for, and not one more: the file stands where the
        // last of them left it.
        r.reads.back().position = position();
        r.reads.back().at_end = in.source_ended();
        // Leaves by the same way out as a failed read; status 0 is turned into an empty failure
        // below.
        throw run_ended{0};
      }
    } else {
      for (std::size_t k = 0; k < most; ++k) {
        file_reads[p.items.size() - 1](p.items.data());
        r.reads.push_back({p.snapshot(), position(), in.source_ended()});
      }
    }
    r.failure = "(no failure after a read for every character)";
  } catch (const run_ended& e) {
    r.failure = e.status == 0                   ? ""
                : e.status == status_run_failed ? message_of(fs.err)
                                                : "(status " + std::to_string(e.status) + ")";
  }
  // Without this the next run would save counted_read as the function to forward to, and it would
  // call itself without end.
  os::calls.read = unwatched_read;
  use_record_lane(true);
  return r;
}

// One source serves all the reads, so each goes on where the last stopped. The list behind `every`
// gets true positions even when the returned run has zeros.
run reference_file_reads(const std::string& content, const item_list& list, bool positions,
                         std::vector<after_read>* every = nullptr) {
  places p(list);
  reference::source from{content};
  run r;
  for (std::size_t k = 0; k < content.size() + 2; ++k) {
    const reference::outcome o = reference::read(from, p.items);
    if (o.failed) {
      r.failure = o.message;
      return r;
    }
    r.reads.push_back({p.snapshot(), positions ? from.at : 0, positions && from.ended});
    if (every) every->push_back({p.snapshot(), from.at, from.ended});
  }
  r.failure = "(no failure after a read for every character)";
  return r;
}

// A cell record's list gives "t32 i i i i i i ": texts carry their width, numbers only their kind.
std::string describe(const item_list& list) {
  std::string d;
  for (std::size_t i = 0; i < list.kinds.size(); ++i) {
    if (list.kinds[i] == item_kind::text)
      d.append("t").append(std::to_string(list.widths[i])).append(" ");
    else
      d.append(list.kinds[i] == item_kind::integer ? "i " : "r ");
  }
  return d;
}

}  // namespace

std::string compare_file(const std::string& content, const item_list& list, const reading& how) {
  const run real = real_file_reads(content, list, how);
  const run ref = reference_file_reads(content, list, !how.many_per_call);
  // Reads made by both sides are compared first, so a wrong value is reported at the read where it
  // appears and not as a later difference in count or message.
  const std::size_t n = std::min(real.reads.size(), ref.reads.size());
  std::string where = "file \"" + visible(content.substr(0, 200)) + "\", items " + describe(list) +
                      ", buffer " + std::to_string(how.buffer) + ", chunk " +
                      std::to_string(how.chunk) +
                      (how.known_kinds ? ", record lane on" : ", record lane off") +
                      (how.many_per_call ? ", many per call" : "") + ": ";
  for (std::size_t k = 0; k < n; ++k) {
    const after_read& a = real.reads[k];
    const after_read& b = ref.reads[k];
    if (a.values != b.values)
      return where + "read " + std::to_string(k + 1) + " values \"" + visible(a.values) +
             "\", reference \"" + visible(b.values) + "\"";
    if (a.position != b.position || a.at_end != b.at_end)
      return where + "read " + std::to_string(k + 1) + " ends at " + std::to_string(a.position) +
             (a.at_end ? " (at end)" : "") + ", reference at " + std::to_string(b.position) +
             (b.at_end ? " (at end)" : "");
  }
  if (real.reads.size() != ref.reads.size() || real.failure != ref.failure)
    return where + std::to_string(real.reads.size()) + " reads, then " + real.failure +
           "; reference " + std::to_string(ref.reads.size()) + " reads, then " + ref.failure;
  if (!how.many_per_call || ref.reads.empty()) return {};
  // As many reads in one call as the reference makes before its run ends,
  // and one fewer: all of them, and not one more.
  std::vector<after_read> every;
  reference_file_reads(content, list, true, &every);
  // With 5 good reads this tries 5 and then 4; with 1 it tries just 1. It must stop before 0,
  // which real_file_reads takes as no count given.
  for (std::size_t count = every.size(); count >= 1 && count + 2 > every.size(); --count) {
    const run exact = real_file_reads(content, list, how, count);
    // The size test comes before back(), which needs at least one read. The last comparison covers
    // values, position and end of file together.
    if (!exact.failure.empty() || exact.reads.size() != count ||
        exact.reads.back() != every[count - 1])
      return where + std::to_string(count) +
             " reads asked for: " + std::to_string(exact.reads.size()) + " read, ending at " +
             (exact.reads.empty() ? std::string("-")
                                  : std::to_string(exact.reads.back().position)) +
             (exact.failure.empty() ? "" : ", then " + exact.failure) + "; reference ending at " +
             std::to_string(every[count - 1].position);
  }
  return {};
}

std::string compare_text(const std::string& text, const item_list& list) {
  memory_files::state& fs = memory_files::reset();
  fresh_run();
  places real(list);
  text_read_end end;
  std::string real_failure;
  try {
    end = text_reads[real.items.size() - 1](text, real.items.data());
  } catch (const run_ended&) {
    real_failure = message_of(fs.err);
  }
  places ref(list);
  reference::source from{text, true};
  const reference::outcome o = reference::read(from, ref.items);
  const std::string where =
      "text \"" + visible(text.substr(0, 200)) + "\", items " + describe(list) + ": ";
  // Both messages are empty when neither side failed, so this also catches a failure on one side
  // alone.
  if (real_failure != o.message)
    return where + "failure \"" + real_failure + "\", reference \"" + o.message + "\"";
  // Both failed with the same message here. The items' bytes are not compared after a failure, and
  // `end` was never assigned.
  if (o.failed) return {};
  if (real.snapshot() != ref.snapshot())
    return where + "values \"" + visible(real.snapshot()) + "\", reference \"" +
           visible(ref.snapshot()) + "\"";
  // The rest after the slash is a view into `text`, so the pointer difference is an offset: for
  // "/mesh" it is 1 if the view starts at the m.
  const std::size_t real_after =
      end.at_slash ? std::size_t(end.after_slash.data() - text.data()) : 0;
  // The reference's offset is capped at the text's length, so one past the end counts as the end.
  if (end.at_slash != o.at_slash ||
      (o.at_slash && real_after != std::min(o.after_slash, text.size())))
    return where + "slash " + (end.at_slash ? std::to_string(real_after) : "none") +
           ", reference " + (o.at_slash ? std::to_string(o.after_slash) : "none");
  return {};
}

}  // namespace reference_check
