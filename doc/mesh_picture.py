#!/usr/bin/env python3
"""Draws a mesh as a plot file shows it: loads the plot file with VTK's reader
of the format and draws the triangles with matplotlib, each node marked with
its number as the plot file counts it (from 1) and each cell with its number.

Needs Debian's python3-vtk9 and python3-matplotlib.
Usage: mesh_picture.py PLOT_FILE PNG_FILE
"""
import os
import sys

import matplotlib

matplotlib.use("Agg")  # no display needed
import matplotlib.pyplot as plt  # noqa: E402
from matplotlib.tri import Triangulation  # noqa: E402
from vtkmodules.vtkIOGeometry import vtkTecplotReader  # noqa: E402


def load(path):
    reader = vtkTecplotReader()
    reader.SetFileName(path)
    reader.Update()
    grid = reader.GetOutput().GetBlock(0)
    points = [grid.GetPoint(i)[:2] for i in range(grid.GetNumberOfPoints())]
    cells = []
    for k in range(grid.GetNumberOfCells()):
        cell = grid.GetCell(k)
        cells.append([cell.GetPointId(i) for i in range(cell.GetNumberOfPoints())])
    return points, cells


def draw(points, cells, title, output):
    x = [p[0] for p in points]
    y = [p[1] for p in points]
    mesh = Triangulation(x, y, cells)
    figure, axes = plt.subplots(figsize=(6.4, 3.9), dpi=100)
    axes.tripcolor(mesh, facecolors=[k % 2 for k in range(len(cells))],
                   cmap="Pastel1", edgecolors="none", alpha=0.7)
    axes.triplot(mesh, color="#2c3e50", linewidth=1.2)
    axes.plot(x, y, "o", color="#c0392b", markersize=5)
    for n, (px, py) in enumerate(points, start=1):
        axes.annotate(str(n), (px, py), textcoords="offset points", xytext=(5, 4),
                      fontsize=9, color="#c0392b")
    for k, corners in enumerate(cells, start=1):
        cx = sum(x[i] for i in corners) / 3
        cy = sum(y[i] for i in corners) / 3
        axes.text(cx, cy, str(k), ha="center", va="center", fontsize=9, color="#2c3e50",
                  fontstyle="italic")
    axes.set_aspect("equal")
    axes.margins(0.08)
    axes.set_xlabel("X")
    axes.set_ylabel("Y")
    axes.set_title(title, fontsize=10)
    figure.tight_layout()
    # No software version or date in the file, so that it changes only with the mesh.
    figure.savefig(output, metadata={"Software": None})


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    plot_file, output = sys.argv[1], sys.argv[2]
    points, cells = load(plot_file)
    title = "%s as loaded by VTK: %d cells, %d nodes (cell numbers in italics)" % (
        os.path.basename(plot_file), len(cells), len(points))
    draw(points, cells, title, output)


if __name__ == "__main__":
    main()
