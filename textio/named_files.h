// Files by name: the existence test, and connecting a file under a number.
#pragma once

#include <string_view>

#include "textio/diagnostics.h"

// True when a file of the trimmed name exists (of any kind, a directory
// included). Never fails and opens nothing.
bool test_existence(std::string_view name);

// Opens the file of the trimmed name, creating it (0600) when missing and
// never shortening it, with the widest access the system grants, and enters
// it under `number`. Returns only on success.
void connect_file(int number, std::string_view name, const failure_location& where);

// Writes out and closes connection `number`; nothing at all when it is not
// connected. A failure to store written bytes is reported at `where`.
void disconnect_file(int number, const failure_location& where);
