#!/usr/bin/python3
"""Draws a mesh as its plot file shows it: loads the plot file with VTK's
reader of the format and draws the triangles with matplotlib, on equal axes
(a round hole stays round). Node numbers and cell numbers, in italics, are
drawn where they fit on the page: all of them on a small mesh, none on a
large one. Both count from 0, as the mesh files do (the generator's labels,
the corners and neighbours of the element file) and as tri2tec-check names
nodes; the plot file's own corners count from 1. Up to 200 cells, the
cells of even number and those of odd number are shaded apart, which sets
each cell off from the next in the file's order; the shading means nothing
else.

MESH is a root name (ROOT, for ROOT.e and ROOT.n) or a plot file (a name
ending in .tec). Given a root, the plot file is made first where it is
missing or older than ROOT.e or ROOT.n, by running PROGRAM (tri2tec from the
path unless given) in the mesh's directory with the root name typed at its
prompt, so that the name may hold blanks, quotes or slashes. The picture is
written to PNG_FILE, by default ROOT.png beside the mesh.

Needs Debian's python3-vtk9 and python3-matplotlib, so it runs on Debian's
own interpreter, /usr/bin/python3.
Usage: mesh_picture.py [--program PROGRAM] MESH [PNG_FILE]
"""
import io
import os
import re
import subprocess
import sys

import matplotlib

matplotlib.use("Agg")  # no display needed
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402
from matplotlib.colors import ListedColormap  # noqa: E402
from matplotlib.tri import Triangulation  # noqa: E402
from PIL import Image  # noqa: E402  (matplotlib's own dependency)
from vtkmodules.util.numpy_support import vtk_to_numpy  # noqa: E402
from vtkmodules.vtkIOGeometry import vtkTecplotReader  # noqa: E402

EDGE = "#2c3e50"
NODE = "#c0392b"
FONT = 8  # points, for node and cell numbers
WIDTH = 6.4  # inches, the page's width
DPI = 100
MOST_LABELS = 1500  # beyond this many, no number is read on a page of this size


def fail(text, status=1):
    sys.stderr.write("mesh_picture.py: %s\n" % text)
    sys.exit(status)


def plot_file_of(root, program):
    """The plot file of ROOT, made or remade by the program where needed."""
    folder, name = os.path.split(root)
    # tri2tec cuts each file name to 32 characters.
    plot = os.path.join(folder, (name + ".tec")[:32])
    inputs = [root + ".e", root + ".n"]
    for path in inputs:
        if not os.path.exists(path):
            fail("%s does not exist" % path)
    if os.path.exists(plot) and all(os.path.getmtime(plot) >= os.path.getmtime(p) for p in inputs):
        return plot
    if os.sep in program:
        program = os.path.abspath(program)
    try:
        run = subprocess.run([program], cwd=folder or ".", input=name + "\n", capture_output=True,
                             text=True, errors="replace")
    except OSError as e:
        fail("cannot run %s: %s" % (program, e.strerror))
    if run.returncode != 0:
        # The prompt is the first console line; what follows, and the report, say why.
        console = run.stdout.split("\n", 1)[1] if "\n" in run.stdout else ""
        console = console if console.strip() else ""
        fail("%s could not convert %s (exit status %d):\n%s%s"
             % (program, root, run.returncode, run.stderr, console), run.returncode)
    return plot


def counts(plot):
    """Cells and nodes that the plot file's zone record gives."""
    try:
        with open(plot, "rb") as f:
            head = f.read(200).decode("ascii", "replace")
    except OSError as e:
        fail("cannot read %s: %s" % (plot, e.strerror))
    zone = re.search(r"ZONE E= *(-?\d+) N= *(-?\d+)", head)
    if not zone:
        fail("%s is not a plot file of tri2tec (no ZONE record)" % plot)
    return int(zone.group(1)), int(zone.group(2))


def load(plot):
    """Node coordinates (N by 2) and cells' corners from 0 (M by 3), as VTK loads them."""
    reader = vtkTecplotReader()
    reader.SetFileName(plot)
    reader.Update()
    grid = reader.GetOutput().GetBlock(0)
    points = vtk_to_numpy(grid.GetPoints().GetData())[:, :2].astype(float)
    corners = vtk_to_numpy(grid.GetCells().GetConnectivityArray()).reshape(-1, 3)
    return points, corners.astype(np.int64)


def drawable(points, corners):
    """The cells that can be drawn: corners among the nodes, coordinates finite."""
    inside = np.all((corners >= 0) & (corners < len(points)), axis=1)
    finite = np.all(np.isfinite(points), axis=1)
    ok = inside.copy()
    ok[inside] = np.all(finite[corners[inside]], axis=1)
    if not ok.all():
        left = np.count_nonzero(~ok)
        sys.stderr.write("mesh_picture.py: %d %s left out: a corner beyond the nodes or a "
                         "coordinate that is not finite (tri2tec-check names them)\n"
                         % (left, "cell" if left == 1 else "cells"))
    return corners[ok], np.flatnonzero(ok)


def page(points, title):
    """A figure and equal axes that fit the mesh, laid out, and how many
    points of the page a unit of the mesh takes."""
    lo, hi = points.min(axis=0), points.max(axis=0)
    span = np.where(hi - lo > 0, hi - lo, 1.0)
    shape = min(max(span[1] / span[0], 0.3), 1.6)
    figure = plt.figure(figsize=(WIDTH, (WIDTH - 1.0) * shape + 1.3), dpi=DPI,
                        layout="constrained")
    axes = figure.add_subplot()
    margin = 0.04 * span.max()
    axes.set_xlim(lo[0] - margin, hi[0] + margin)
    axes.set_ylim(lo[1] - margin, hi[1] + margin)
    axes.set_aspect("equal")
    axes.set_xlabel("X")
    axes.set_ylabel("Y")
    axes.set_title(title, fontsize=10, wrap=True)
    figure.canvas.draw()  # lays the page out, so that sizes on it are known
    (x0, _), (x1, _) = axes.transData.transform([(0.0, 0.0), (1.0, 0.0)])
    return figure, axes, (x1 - x0) * 72.0 / DPI


def label_width(count):
    """Points that the widest number up to count takes at FONT."""
    return 0.62 * FONT * len(str(count))


def numbers_that_fit(points, corners, shortest, used, cells, scale):
    """Which nodes and cells get their numbers, and the cells' incentres: a
    node's number goes beside it where its shortest edge (in points of the
    page) leaves room, a cell's at its incentre where its incircle holds the
    number; none of a kind where fewer than half would fit."""
    x, y = points[:, 0], points[:, 1]
    node_fits = used & (shortest >= label_width(len(points)) + 12)
    a = np.hypot(*(points[corners[:, 1]] - points[corners[:, 2]]).T)
    b = np.hypot(*(points[corners[:, 2]] - points[corners[:, 0]]).T)
    c = np.hypot(*(points[corners[:, 0]] - points[corners[:, 1]]).T)
    perimeter = a + b + c
    area = 0.5 * np.abs(x[corners[:, 1]] * (y[corners[:, 2]] - y[corners[:, 0]])
                        + x[corners[:, 2]] * (y[corners[:, 0]] - y[corners[:, 1]])
                        + x[corners[:, 0]] * (y[corners[:, 1]] - y[corners[:, 2]]))
    with np.errstate(invalid="ignore", divide="ignore"):
        incircle = np.where(perimeter > 0, 4 * area / perimeter, 0) * scale
        weights = np.stack([a, b, c], axis=1) / perimeter[:, None]
    incentres = np.einsum("kc,kcd->kd", weights, points[corners])
    cell_fits = incircle >= 1.15 * np.hypot(label_width(cells), FONT)
    # A few numbers here and there would name nothing one looks for.
    if np.count_nonzero(node_fits) < 0.5 * np.count_nonzero(used):
        node_fits[:] = False
    if np.count_nonzero(cell_fits) < 0.5 * len(corners):
        cell_fits[:] = False
    if np.count_nonzero(node_fits) + np.count_nonzero(cell_fits) > MOST_LABELS:
        node_fits[:] = False
        cell_fits[:] = False
    return node_fits, cell_fits, incentres


def draw(points, corners, numbers, title, output):
    figure, axes, scale = page(points, title + "; what is numbered")
    x, y = points[:, 0], points[:, 1]
    mesh = Triangulation(x, y, corners)
    edges = mesh.edges
    length = np.hypot(x[edges[:, 0]] - x[edges[:, 1]], y[edges[:, 0]] - y[edges[:, 1]]) * scale
    typical = float(np.median(length)) if len(length) else 0.0

    if len(corners) <= 200:
        shade = ListedColormap(["#f4f6f7", "#f9c8c4"])
        axes.tripcolor(mesh, facecolors=numbers % 2, cmap=shade, edgecolors="none")
    else:  # alternating shades would only be noise
        axes.tripcolor(mesh, facecolors=np.zeros(len(corners)),
                       cmap=ListedColormap(["#dde7f0"]), edgecolors="none")
    outlined = typical >= 1.5  # below, the lines would merge into a texture
    if outlined:
        axes.triplot(mesh, color=EDGE, linewidth=min(max(0.04 * typical, 0.1), 1.0))

    # Each node's shortest edge, in points of the page.
    shortest = np.full(len(points), np.inf)
    np.minimum.at(shortest, edges[:, 0], length)
    np.minimum.at(shortest, edges[:, 1], length)
    used = np.isfinite(shortest)
    # Markers only where even the short edges leave room for them.
    short = float(np.percentile(shortest[used], 5))
    if short >= 12:
        axes.plot(x[used], y[used], "o", color=NODE, markersize=min(5.0, 0.2 * short))

    node_fits, cell_fits, incentres = numbers_that_fit(points, corners, shortest, used,
                                                       numbers.max() + 1, scale)
    for n in np.flatnonzero(node_fits):
        axes.annotate(str(n), (x[n], y[n]), textcoords="offset points", xytext=(4, 3),
                      fontsize=FONT, color=NODE)
    for k in np.flatnonzero(cell_fits):
        axes.text(incentres[k, 0], incentres[k, 1], str(numbers[k]), ha="center",
                  va="center", fontsize=FONT, color=EDGE, fontstyle="italic")

    said = []
    if node_fits.any():
        said.append("node numbers" + ("" if node_fits[used].all() else " where they fit"))
    if cell_fits.any():
        said.append("cell numbers in italics" + ("" if cell_fits.all() else " where they fit"))
    if said:
        said[-1] += ", from 0"
    else:
        said.append("numbers too small to read here" if outlined else
                    "cells too small to outline here")
    axes.set_title(title + "; " + ", ".join(said), fontsize=10, wrap=True)
    save(figure, output)


def save(figure, output):
    """The page as a PNG of few colours, which a mesh's lines need and which
    keeps the file small."""
    drawn = io.BytesIO()
    figure.savefig(drawn, format="png")
    drawn.seek(0)
    image = Image.open(drawn).convert("RGB")
    # No software version or date in the file, so that it changes only with the mesh.
    image.quantize(colors=64, method=Image.Quantize.MEDIANCUT,
                   dither=Image.Dither.NONE).save(output, format="png", optimize=True)


def main():
    args = sys.argv[1:]
    program = "tri2tec"
    if args[:1] == ["--program"] and len(args) >= 2:
        program, args = args[1], args[2:]
    if len(args) not in (1, 2) or args[0].startswith("-"):
        sys.exit(__doc__)
    mesh = args[0]
    if mesh.endswith(".tec"):
        plot, root = mesh, mesh[:-len(".tec")]
    else:
        root = mesh[:-len(".e")] if mesh.endswith(".e") and not os.path.exists(mesh + ".e") else mesh
        plot = plot_file_of(root, program)
    output = args[1] if len(args) == 2 else root + ".png"
    cells, nodes = counts(plot)
    if cells <= 0 or nodes <= 0:
        fail("%s holds %d cells and %d nodes: nothing to draw" % (plot, cells, nodes))
    points, corners = load(plot)
    corners, numbers = drawable(points, corners)
    if len(corners) == 0:
        fail("%s holds no cell that can be drawn" % plot)
    title = "%s: %s cells, %s nodes\n%s as VTK's reader loads it" % (
        os.path.basename(root), format(cells, ","), format(nodes, ","), os.path.basename(plot))
    draw(points, corners, numbers, title, output)


if __name__ == "__main__":
    main()
