// The program's way out of the process.
#include <cstdlib>

#include "textio/diagnostics.h"

void end_process(int status) { std::exit(status); }
