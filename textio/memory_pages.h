// Pages of memory for tables that grow, as the system gives them: fresh
// pages zero-filled, and moved rather than copied where the system can move
// them. Every call goes to the operating-system layer.
#pragma once

#include <cstddef>
#include <string>

namespace pages {

// Fresh pages, zero-filled, readable and writable; nullptr with errno set
// when there are none.
void* map(std::size_t bytes);
void unmap(void* at, std::size_t bytes);
// The pages at `at` made `new_bytes` long with their contents: into the
// mapped room at `into`, which they replace, or, with `into` null, wherever
// the system puts them. nullptr with errno set on failure, the pages left
// as they were.
void* move(void* at, std::size_t bytes, std::size_t new_bytes, void* into);
// Hints that a system without the feature ignores: large pages, and every
// page of [at, at + bytes) in place now rather than at its first write.
void ask_for_large(void* at, std::size_t bytes);
void put_in_place(void* at, std::size_t bytes);
// The system's text for why the last of these calls failed.
std::string failure_text();

}  // namespace pages
