#include "convert/conversion.h"
#include "textio/start_up.h"

int main(int argc, char** argv) { run_conversion(start_up(argc, argv)); }
