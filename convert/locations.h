// Location numbers of the conversion's operations that can fail: with its
// source file, a location number is what the first line of a run-time
// failure report names. Defined here once, for the code that reports and
// for the tests that expect the reports. [LOCATIONS]
#pragma once

namespace locations {

namespace conversion {
inline constexpr const char* source = "convert/conversion.cpp";
inline constexpr int root_line = 11;      // the root name read from standard input
inline constexpr int root_argument = 13;  // the root name read from the command line
inline constexpr int root_name = 14;      // the derived file names, which must differ
inline constexpr int console = 0;         // console output, which never fails
}  // namespace conversion

namespace mesh_input {
inline constexpr const char* source = "convert/mesh_input.cpp";
inline constexpr int open_element = 28;
inline constexpr int element_count = 29;
inline constexpr int cell_record = 33;  // also the growth of the cell-to-node table
inline constexpr int close_element = 39;
inline constexpr int open_node = 47;
inline constexpr int node_count = 48;
inline constexpr int node_record = 50;  // also the growth of the coordinate table
inline constexpr int close_node = 52;
}  // namespace mesh_input

namespace plot_writer {
inline constexpr const char* source = "convert/plot_writer.cpp";
inline constexpr int open = 71;
inline constexpr int header = 72;  // also cutting away the rest of an older file
inline constexpr int coordinates = 73;
inline constexpr int connectivity = 74;
inline constexpr int close = 75;
}  // namespace plot_writer

}  // namespace locations
