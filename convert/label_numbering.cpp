/*
 * Compares each record's label with the record's place in the file and words the first mismatch,
 * and separately recognises the lines that close a generated file. Labels arrive one at a time
 * through add, whose state starts before the first label and ends for good in either not_numbered
 * or broken, so a single break is kept. The closing-line functions share none of that state: the
 * checker classifies a refused line with one and, on a match, has the other word the error and its
 * note.
 */
#include "convert/label_numbering.h"

#include "convert/counted.h"
#include "textio/character_classes.h"

namespace {

// A label as the generator writes it: a number in plain digits (no sign, no
// leading zero) and a tail.
struct numbered_label {
  bool numbered = false;
  std::int64_t number = 0;
  std::string_view tail;
};

// A default result, with numbered false, stands for any other form: "12:" gives 12 and the tail
// ":", while "07:", "-1:" and ":" are not numbered. The tail views the caller's text, so it must
// be copied to outlive it.
numbered_label read_label(std::string_view label) {
  constexpr std::size_t most_digits = 18;  // every such number fits in 64 bits
  std::size_t digits = 0;
  while (digits < label.size() && chars::is_digit(label[digits])) ++digits;
  if (digits == 0 || digits > most_digits) return {};
  if (digits > 1 && chars::digit_value(label[0]) == 0) return {};
  numbered_label l{true, 0, label.substr(digits)};
  for (std::size_t i = 0; i < digits; ++i) l.number = l.number * 10 + chars::digit_value(label[i]);
  return l;
}

// A line without the blanks and TABs around it, and without the CR of a
// CR LF line end.
std::string_view trimmed_line(std::string_view line) {
  while (!line.empty() && (chars::is_blank(line.back()) || chars::is_cr(line.back())))
    line.remove_suffix(1);
  while (!line.empty() && chars::is_blank(line.front())) line.remove_prefix(1);
  return line;
}

}  // namespace

void label_numbering::add(std::string_view label) {
  ++records_;
  // Both states are final, so later labels can neither replace the first break nor start the
  // numbering afresh.
  if (state_ == state::not_numbered || state_ == state::broken) return;
  const numbered_label l = read_label(label);
  if (state_ == state::before_first) {
    state_ = l.numbered && l.number == 0 ? state::following : state::not_numbered;
    tail_ = l.tail;
    return;
  }
  // Tested before the number, so a label of another form ends the comparison quietly instead of
  // being reported as a break.
  if (!l.numbered || l.tail != tail_) {
    state_ = state::not_numbered;
    return;
  }
  const std::int64_t due = records_ - 1;  // the generator counts from 0
  if (l.number == due) return;
  state_ = state::broken;

  const std::string noun = nodes_ ? "node" : "cell";
  const std::string record = noun + " record " + std::to_string(records_);
  const auto as_label = [&](std::int64_t n) { return std::to_string(n) + tail_; };
  label_break b{};
  b.record = records_;
  b.label = l.number;
  if (l.number > due) {
    b.kind = numbering_break::missing;
    // With labels 0:, 1:, 4: the third record has 2 due, so last is 3 and nodes 2 to 3 are named
    // missing; with 3: instead, last equals due and one record is named.
    const std::int64_t last = l.number - 1;
    b.text = record + " has the label " + as_label(l.number) + " where " + as_label(due) +
             " was due: " +
             (last == due ? "the record of " + noun + " " + std::to_string(due) + " is"
                          : "the records of " + noun + "s " + std::to_string(due) + " to " +
                                std::to_string(last) + " are") +
             " missing before this line";
  } else {
    b.kind = numbering_break::doubled;
    // Every earlier label matched its place, so label n stood on record n + 1. After 0:, 1:, 2: a
    // second 2: directly repeats record 3, while a 1: there repeats record 2 and may also be out
    // of place.
    b.other_record = l.number + 1;
    b.text = record + " repeats the label " + as_label(l.number) + " of " + noun + " record " +
             std::to_string(b.other_record) + ": a record is doubled" +
             (l.number + 1 == due ? "" : " or out of place") + " at this line";
  }
  // The cells name nodes by their number, which tri2tec takes from the
  // node's place: a node lost or doubled moves every later one.
  if (nodes_)
    b.note =
        "tri2tec numbers the nodes by their place in the file and never reads the labels: "
        "from this line on, cells that name node " +
        std::to_string(due) + " get the node labelled " + as_label(l.number) +
        ", and so on for every later node";
  break_ = std::move(b);
}

closing_line generator_closing_line(std::string_view line) {
  constexpr std::size_t fewest_dashes = 8;
  constexpr std::string_view count_words[] = {"Elements:", "Nodes:"};
  line = trimmed_line(line);
  // The length test also keeps an empty line, which has no character to fail the loop, from
  // passing as dashes.
  if (line.size() >= fewest_dashes) {
    bool dashes = true;
    for (const char c : line) dashes = dashes && chars::is_minus(c);
    if (dashes) return closing_line::dashes;
  }
  for (const std::string_view word : count_words) {
    if (!line.starts_with(word)) continue;
    const std::string_view number = trimmed_line(line.substr(word.size()));
    // A word with no number after it is no closing line. The digits are only tested, never
    // converted, so their length does not matter.
    bool digits = !number.empty();
    for (const char c : number) digits = digits && chars::is_digit(c);
    if (digits) return closing_line::count;
  }
  return closing_line::none;
}

// Relies on the caller having met a closing line; records is the number read before it, one less
// than the refused record's number.
short_of_count records_short_of_count(std::int64_t count, std::int64_t records, bool node_file) {
  const std::string noun = node_file ? "node" : "cell";
  return {"the count says " + counted(count, noun, noun + "s") + ", but " +
              counted(records, "record stands", "records stand") +
              " before the generator's closing lines",
          "tri2tec reads as many records as the count says, and took the closing lines for a " +
              noun +
              " record: a record was deleted, or the count is too large; make the "
              "count " +
              std::to_string(records) + ", or put the missing records back"};
}
