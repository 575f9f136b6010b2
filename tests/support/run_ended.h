// In the test and fuzz builds the end of a run is an exception, so that a
// harness can look at how a run ended and go on with the next case.
#pragma once

struct run_ended {
  int status;
};
