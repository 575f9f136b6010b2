#!/usr/bin/env python3
"""Loads a plot file with VTK's reader of the format and prints, as JSON, what
the reader made of it: the number of blocks (one per zone) and, for the first
block, its points, its cell types and the point ids of each cell.

Runs in a process of its own, so that the caller can put a time limit on a
reader that never returns. Usage: vtk_dump.py PLOT_FILE
"""
import json
import sys

from vtkmodules.vtkIOGeometry import vtkTecplotReader


def main():
    reader = vtkTecplotReader()
    reader.SetFileName(sys.argv[1])
    reader.Update()
    blocks = reader.GetOutput()
    seen = {"blocks": blocks.GetNumberOfBlocks()}
    grid = blocks.GetBlock(0) if seen["blocks"] else None
    if grid is not None:
        seen["points"] = [grid.GetPoint(i) for i in range(grid.GetNumberOfPoints())]
        seen["types"] = sorted({grid.GetCellType(i) for i in range(grid.GetNumberOfCells())})
        # The flat arrays, not a cell object per cell: large meshes stay quick.
        cells = grid.GetCells()
        ids, offsets = cells.GetConnectivityArray(), cells.GetOffsetsArray()
        flat = [ids.GetValue(i) for i in range(ids.GetNumberOfValues())]
        bounds = [offsets.GetValue(i) for i in range(offsets.GetNumberOfValues())]
        seen["cells"] = [flat[a:b] for a, b in zip(bounds, bounds[1:])]
    sys.stdout.write(json.dumps(seen))  # one write: the caller reads a pipe


if __name__ == "__main__":
    main()
