/*
 * Throws the exit status as run_ended instead of ending the process.
 */
#include "tests/support/run_ended.h"
#include "textio/diagnostics.h"

void end_process(int status) { throw run_ended{status}; }
