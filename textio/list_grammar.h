// The list grammar: one free-format read by the general rules, from any
// source and any record. See list_grammar.cpp.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "textio/connection.h"
#include "textio/diagnostics.h"
#include "textio/items.h"

// Reads `items` from `in`, which stands at the start of a record; every
// failure ends the run, reported at `where`. Returns where the slash that
// completed the read ended, in the buffer, if a slash did.
std::optional<std::size_t> read_list(connection& in, const failure_location& where,
                                     std::span<const item> items);
