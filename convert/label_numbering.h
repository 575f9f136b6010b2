// The mesh generator's numbering of records, for naming a record missing or
// doubled: it labels the records of each file 0:, 1:, 2:, ... in order and
// closes the file with a line of dashes and "Elements: N" or "Nodes: N".
// tri2tec itself never reads the labels; this only compares them with the
// records' places. No file is read here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A record whose label breaks the numbering: the first one, and only where
// the labels followed it until then.
enum class numbering_break {
  missing,  // its label jumps ahead: records are missing before it
  doubled,  // its label is that of an earlier record: a record doubled or out of place
};

struct label_break {
  numbering_break kind;
  std::int64_t record;        // the record whose label breaks it, from 1
  std::int64_t label;         // the number of its label
  std::int64_t other_record;  // doubled: the earlier record of that label; else 0
  std::string text;           // the error: what the label says, and what is wrong before it
  std::string note;           // what tri2tec makes of it; empty where there is nothing to add
};

// Fed each record's label text in order, record k from 1 (the text item as
// read, trailing blanks dropped). The file follows the numbering when its
// first label is 0 followed by a tail (the generator's ":"), and each
// later label is the record's place, from 0, with the same tail, in plain
// digits. A label of another form ends the comparison without a finding:
// such a file was not numbered so.
class label_numbering {
public:
  explicit label_numbering(bool node_file) : nodes_(node_file) {}

  void add(std::string_view label);

  // Every label so far follows the numbering (false before the first).
  bool follows() const { return state_ == state::following; }
  // The first record that breaks a numbering followed until then.
  const std::optional<label_break>& first_break() const { return break_; }

private:
  enum class state { before_first, following, not_numbered, broken };
  bool nodes_;
  state state_ = state::before_first;
  std::int64_t records_ = 0;
  std::string tail_;  // what follows the number in the first label
  std::optional<label_break> break_;
};

// Which of the generator's closing lines `line` is (its line end left out).
enum class closing_line { none, dashes, count };
closing_line generator_closing_line(std::string_view line);

// For a read of the counted records that met the generator's closing lines
// after `records` records: the error that says so, and its note.
struct short_of_count {
  std::string text;
  std::string note;
};
short_of_count records_short_of_count(std::int64_t count, std::int64_t records, bool node_file);
