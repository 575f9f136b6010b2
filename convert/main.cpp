#include <new>

#include "convert/conversion.h"
#include "textio/diagnostics.h"
#include "textio/start_up.h"

int main(int argc, char** argv) {
  try {
    run_conversion(start_up(argc, argv));
  } catch (const std::bad_alloc&) {
    // A small fixed-size request (a name, a console line) that cannot be met.
    fail_out_of_memory();
  }
}
