// Fresh pages as every POSIX system gives them, for the paging table of
// each (os_pages_linux.cpp, os_pages_posix.cpp). Callers outside textio/os
// go through `os::paging`.
#pragma once

#include <cstddef>

namespace os::posix {

// Zero-filled, readable and writable; nullptr with errno set when there are none.
void* map_fresh(std::size_t bytes);
void unmap(void* at, std::size_t bytes);

}  // namespace os::posix
