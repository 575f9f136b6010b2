// Lines of a file found from byte offsets: the reader counts no lines, so
// the line of a value it names by its offset is found afterwards, by
// counting the line ends (LF) before it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// An offset whose line is asked for. With `first_value`, the line is that
// of the first byte from the offset on that is no blank, TAB, CR or LF (a
// read begins where the record before it ended, and passes over blank
// lines). An offset at or past the file's end is on its last line: the
// line of its last byte that is not the LF that ends it.
struct line_query {
  std::int64_t offset = 0;
  bool first_value = false;
  std::int64_t line = 0;  // counted from 1; filled by find_lines
};

// Fills the line of each query (in any order) in one pass over the file,
// which ends at the last query. False when the file cannot be opened or read.
bool find_lines(const std::string& path, std::vector<line_query*> queries);

// Hands each line from offset `rest` on (the start of a line) to
// `each_line`, with its offset and without its line end (LF, or CR LF); the
// bytes before it are passed over unread where the file can seek. False
// when the file cannot be opened or read.
bool lines_from(const std::string& path, std::int64_t rest,
                const std::function<void(std::int64_t offset, std::string_view text)>& each_line);
