// The plot file: a header naming the variables X and Y and one zone of
// triangles, the coordinates of every node, the corners of every cell.
#pragma once

#include <string_view>

#include "convert/mesh_store.h"

// Writes the whole plot file from the store and closes it; an older file of
// that name is rewritten in place and cut after the new records.
void write_plot_file(const mesh_store& mesh, std::string_view fno);
