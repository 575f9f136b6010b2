// Runs a piece of the program as a whole run would: with fresh standard
// connections, catching the end of the run and what it wrote on standard error.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "tests/support/fresh_run.h"
#include "tests/support/run_ended.h"

struct run_outcome {
  bool ended = false;  // the run ended (otherwise the call returned)
  int status = -1;
  std::string report;  // what reached standard error
};

template <class F>
run_outcome run_capturing(F&& body) {
  run_outcome out;
  testing::internal::CaptureStderr();
  try {
    std::forward<F>(body)();
  } catch (const run_ended& e) {
    out.ended = true;
    out.status = e.status;
  }
  out.report = testing::internal::GetCapturedStderr();
  fresh_run();
  return out;
}
