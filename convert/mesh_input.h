// The two mesh input files: the element file (cells and their corner nodes)
// and the node file (nodes and their coordinates), read into the mesh store.
#pragma once

#include <string_view>

#include "convert/mesh_store.h"

// Reads the count record and that many cell records; corners are stored
// counted from 1. Opens and closes the file itself.
void read_element_file(mesh_store& mesh, std::string_view fne);

// Reads the count record and that many node records into the coordinates.
void read_node_file(mesh_store& mesh, std::string_view fnn);
