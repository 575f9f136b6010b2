// For tests and fuzz targets only: whether the record lane takes the records
// it can (free_format.h). Nothing in the program calls this, so nothing a
// user gives the program (arguments, files, standard input, the
// environment) can switch the lane off.
#pragma once

void use_record_lane(bool on);
