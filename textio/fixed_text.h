// Texts of 32 characters, blank-filled on the right: the root name, the file
// names and every text item of a read.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "textio/character_classes.h"

inline constexpr std::size_t text_width = 32;

// Only the blank (32) is trailing padding; a tab or any other character is text.
inline std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && chars::is_fill(text.back())) text.remove_suffix(1);
  return text;
}

// Stores `text` into `width` characters: cut when longer, blank-filled when shorter.
inline void store_text(char* into, std::size_t width, std::string_view text) {
  const std::size_t n = std::min(width, text.size());
  std::copy_n(text.data(), n, into);
  std::fill(into + n, into + width, chars::fill);
}
// The same for a width known when compiled, where `width` bytes may be read
// from the text's start whatever its size (a value in a buffer): each
// character chosen alike, with no branch on the size, which compilers make
// into a few vector instructions (byte-wide tests: the width below 256).
template <std::size_t width>
requires(width < 256) [[gnu::always_inline]] inline void store_text(char* __restrict into,
                                                                  const char* __restrict from,
                                                                  std::size_t size) {
  const auto n = std::uint8_t(std::min(size, width));
  for (std::uint8_t k = 0; k < width; ++k) {
    const char c = from[k];
    into[k] = k < n ? c : chars::fill;
  }
}

struct fixed_text {
  std::array<char, text_width> chars;

  fixed_text() { chars.fill(::chars::fill); }
  explicit fixed_text(std::string_view text) { assign(text); }

  void assign(std::string_view text) { store_text(chars.data(), chars.size(), text); }
  std::string_view view() const { return {chars.data(), chars.size()}; }
  std::string_view trimmed() const { return trim_blanks(view()); }
  bool blank() const { return trimmed().empty(); }
  friend bool operator==(const fixed_text&, const fixed_text&) = default;
};
