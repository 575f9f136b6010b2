#!/usr/bin/env python3
"""Writes ROOT.e and ROOT.n: a square plate with a round hole in its middle,
in the mesh generator's layout, for the README's picture of a larger mesh.

Rings of nodes go from the hole's circle (radius 0.4) out to the plate's
edge (the square from -1 to 1), closer together near the hole; each ring
has the same number of nodes, and each quadrilateral between two rings is
split into two triangles, the diagonal alternating. With the default 64
nodes a ring and 9 rings of quadrilaterals the mesh has 1,152 cells and
640 nodes. The records are written by tests/reader/make_mesh.py.

Usage: plate_with_hole.py ROOT [AROUND RINGS]
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "reader"))
import make_mesh  # noqa: E402

HOLE = 0.4


def plate(around, rings):
    """Nodes (x, y, marker) and cells (three corners, counter-clockwise)."""
    nodes = []
    for j in range(rings + 1):
        # A power above one: the rings closest together at the hole.
        t = (j / rings) ** 1.5
        for i in range(around):
            angle = 2 * math.pi * i / around
            c, s = math.cos(angle), math.sin(angle)
            edge = 1 / max(abs(c), abs(s))  # where this direction meets the square
            r = HOLE + t * (edge - HOLE)
            nodes.append((r * c, r * s, 1 if j in (0, rings) else 0))
    cells = []
    for j in range(rings):
        for i in range(around):
            a, b = j * around + i, j * around + (i + 1) % around
            c, d = b + around, a + around
            cells += [(a, c, b), (a, d, c)] if (i + j) % 2 == 0 else [(a, d, b), (b, d, c)]
    return nodes, cells


def main():
    if len(sys.argv) not in (2, 4):
        sys.exit(__doc__)
    around, rings = (int(sys.argv[2]), int(sys.argv[3])) if len(sys.argv) == 4 else (64, 9)
    make_mesh.write_records(sys.argv[1], *plate(around, rings))


if __name__ == "__main__":
    main()
