/*
 * Forwards each page request unchanged to the operating-system layer and keeps no record of
 * mappings, so callers must hold each address and size.
 */
#include "textio/memory_pages.h"

#include <cerrno>

#include "textio/os.h"

namespace pages {

void* map(std::size_t bytes) { return os::map_pages(bytes); }
void unmap(void* at, std::size_t bytes) { os::unmap_pages(at, bytes); }
void* move(void* at, std::size_t bytes, std::size_t new_bytes, void* into) {
  return os::move_pages(at, bytes, new_bytes, into);
}
void ask_for_large(void* at, std::size_t bytes) { os::ask_for_large_pages(at, bytes); }
void put_in_place(void* at, std::size_t bytes) { os::put_pages_in_place(at, bytes); }
// Reads errno as it stands now, so call it before anything else can overwrite it.
std::string failure_text() { return os::error_text(errno); }

}  // namespace pages
