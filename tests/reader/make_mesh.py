#!/usr/bin/env python3
"""Writes a deterministic triangular mesh as ROOT.e and ROOT.n.

A grid of NX by NY squares, each split into two triangles (the diagonal
alternates from square to square), with the inner nodes moved by a
pseudo-random fraction of the spacing, so that coordinates are no round
numbers and their signs and decades vary. The records follow the mesh
generator's own layout: the count alone on the first line, then

  ROOT.e  label: three corners (from 0), three neighbours (-1 on the
          boundary), three sides, circumcentre x and y, material marker
  ROOT.n  label: x and y, boundary marker

and two comment lines after the last record, which no count covers.

Usage: make_mesh.py ROOT NX NY [SEED]
"""
import random
import sys


def grid(nx, ny, seed):
    """Nodes (x, y, marker) and cells (three corners, counter-clockwise)."""
    rng = random.Random(seed)
    h = 1.0 / max(nx, ny)
    # An origin off the grid lines puts nodes on both sides of zero and
    # close to it, so the exponents written vary.
    x0, y0 = -0.37 * nx * h, -0.61 * ny * h
    scale = 10.0 ** rng.randint(-3, 4)
    nodes = []
    for j in range(ny + 1):
        for i in range(nx + 1):
            boundary = i in (0, nx) or j in (0, ny)
            dx = 0.0 if boundary else rng.uniform(-0.2, 0.2) * h
            dy = 0.0 if boundary else rng.uniform(-0.2, 0.2) * h
            nodes.append(((x0 + i * h + dx) * scale, (y0 + j * h + dy) * scale,
                          1 if boundary else 0))
    cells = []
    for j in range(ny):
        for i in range(nx):
            a = j * (nx + 1) + i
            b, c, d = a + 1, a + nx + 2, a + nx + 1
            if (i + j) % 2 == 0:
                cells += [(a, b, c), (a, c, d)]
            else:
                cells += [(a, b, d), (b, c, d)]
    return nodes, cells


def neighbours_and_sides(cells, count):
    """For each cell and corner: the cell across the opposite side (-1 at the
    boundary) and the number of that side, sides numbered as first met."""
    across = [[-1, -1, -1] for _ in cells]
    side = [[0, 0, 0] for _ in cells]
    first = {}  # side key -> (side number, cell, corner) of its first cell
    for k, corners in enumerate(cells):
        for m in range(3):
            p, q = corners[(m + 1) % 3], corners[(m + 2) % 3]
            key = min(p, q) * count + max(p, q)
            seen = first.get(key)
            if seen is None:
                first[key] = (len(first), k, m)
                side[k][m] = len(first) - 1
            else:
                number, other, corner = seen
                side[k][m] = number
                across[k][m], across[other][corner] = other, k
    return across, side


def circumcentre(p, q, r):
    ax, ay = p
    bx, by = q
    cx, cy = r
    d = 2.0 * (ax * (by - cy) + bx * (cy - ay) + cx * (ay - by))
    a2, b2, c2 = ax * ax + ay * ay, bx * bx + by * by, cx * cx + cy * cy
    return ((a2 * (by - cy) + b2 * (cy - ay) + c2 * (ay - by)) / d,
            (a2 * (cx - bx) + b2 * (ax - cx) + c2 * (bx - ax)) / d)


def write_mesh(root, nx, ny, seed=1):
    write_records(root, *grid(nx, ny, seed))


def write_records(root, nodes, cells):
    """ROOT.e and ROOT.n of nodes (x, y, marker) and cells (three corners,
    from 0), in the generator's layout."""
    rule = "-" * 64 + "\n"
    with open(root + ".e", "w", newline="\n") as f:
        f.write("%d\n" % len(cells))
        across, side = neighbours_and_sides(cells, len(nodes))
        for k, (i, j, m) in enumerate(cells):
            xc, yc = circumcentre(nodes[i][:2], nodes[j][:2], nodes[m][:2])
            f.write("%4d: %4d %4d %4d  %4d %4d %4d  %4d %4d %4d  %18.15e %18.15e  %4d\n"
                    % (k, i, j, m, *across[k], *side[k], xc, yc, 0))
        f.write(rule + "  Elements: %d\n" % len(cells))
    with open(root + ".n", "w", newline="\n") as f:
        f.write("%d\n" % len(nodes))
        for k, (x, y, marker) in enumerate(nodes):
            f.write("%4d:  %18.15e %18.15e  %d\n" % (k, x, y, marker))
        f.write(rule + "  Nodes: %d\n" % len(nodes))


if __name__ == "__main__":
    if len(sys.argv) not in (4, 5):
        sys.exit(__doc__)
    write_mesh(sys.argv[1], int(sys.argv[2]), int(sys.argv[3]),
               int(sys.argv[4]) if len(sys.argv) == 5 else 1)
