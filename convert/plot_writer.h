// The plot file: a header naming the variables X and Y and one zone of
// triangles, the coordinates of every node, the corners of every cell.
#pragma once

#include <span>
#include <string_view>

#include "convert/mesh_store.h"
#include "textio/named_files.h"

// Writes the whole plot file from the store and closes it; an older file of
// that name is rewritten in place and cut after the new records. A name that
// denotes one of the `inputs` is refused at the open, and nothing is written.
void write_plot_file(const mesh_store& mesh, std::string_view fno,
                     std::span<const input_file> inputs);
