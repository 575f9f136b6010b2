// What a harness does between two runs in one process: the state that a run
// leaves behind (connections, the report already begun) is dropped, and the
// standard connections are entered again.
#pragma once

#include "textio/connection.h"
#include "textio/diagnostics.h"

inline void fresh_run() {
  close_all_connections();
  reset_reports();
  start_standard_connections();
}
