// The two mesh input files: the element file (cells and their corner nodes)
// and the node file (nodes and their coordinates), read into the mesh store.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "convert/mesh_store.h"

// Reads the count record and that many cell records; corners are stored
// counted from 1. Opens and closes the file itself.
void read_element_file(mesh_store& mesh, std::string_view fne);

// Reads the count record and that many node records into the coordinates.
void read_node_file(mesh_store& mesh, std::string_view fnn);

// Where the reads of a file ended, for a program that points at the lines of
// records (tri2tec-check): the offset in the file where the connection stood
// after the count record and after each record, appended as each read is
// done. Entry k - 1 is then where record k's read began, and the last one
// where the records after the counted ones begin.
using read_ends = std::vector<std::int64_t>;

// Each record's label as it was read, without its trailing blanks: record k
// counted from 1. The labels are otherwise dropped.
using label_seen = std::function<void(std::int64_t record, std::string_view label)>;

// The same reads, noting where each ended in `ends` and handing each
// record's label to `labels` (if given). They read exactly as the ones
// above, through the same calls of the reader.
void read_element_file(mesh_store& mesh, std::string_view fne, read_ends& ends,
                       const label_seen& labels = {});
void read_node_file(mesh_store& mesh, std::string_view fnn, read_ends& ends,
                    const label_seen& labels = {});
