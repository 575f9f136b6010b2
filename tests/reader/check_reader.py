#!/usr/bin/env python3
"""Converts a mesh with the real program and loads the plot file it wrote with
VTK's reader of the format (vtkTecplotReader, from python3-vtk9), then checks
what the reader sees against the input mesh:

  - one zone, with as many points as the node file has nodes and as many
    triangles as the element file has cells;
  - each triangle's point ids equal to the corners in the element file (both
    count from 0; the plot file in between counts from 1);
  - each coordinate equal to the input value rounded to single precision, then
    to five significant digits (ties to even, on the exact binary32 value),
    then read back as single precision, as the reader stores it; z is 0.

The expectation is computed here from the input text with exact decimal and
rational arithmetic, not taken from the program.

The reader runs in a child process under a time limit: a reader that does not
return fails the test. Where the reader has a known limitation, the case says
which one; the test then checks that what happens is exactly that limitation
and records a skip with the reason. The plot file is never changed to suit
the reader.

Usage: check_reader.py PROGRAM SOURCE_DIR CASE
       check_reader.py --list
Exit status 0 passed, 1 failed, 77 skipped.
"""
import json
import math
import os
import shutil
import subprocess
import sys
import tempfile
from decimal import ROUND_HALF_EVEN, Context, Decimal

import make_mesh

SKIP = 77
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "support"))
import target  # noqa: E402
VTK_TRIANGLE = 5
READER_LIMIT = 60      # seconds for one reader call
HANG_LIMIT = 5         # for a case where the reader is known not to return

# Known limitations of the reader, as recorded in a skip.
FIRST_VALUE_DROPPED = ("vtkTecplotReader drops a NaN or +Infinity that is the first value of "
                       "the zone's data (the same tokens are read correctly anywhere else), so "
                       "every later value moves up one place")
NO_RETURN_ON_EMPTY_ZONE = "vtkTecplotReader does not return on a zone with N=0"


# Each case writes ROOT.e and ROOT.n into the work directory.
def fixture(element, node):
    def write(work, root, _source):
        for suffix, text in ((".e", element), (".n", node)):
            with open(os.path.join(work, root + suffix), "w", newline="\n") as f:
                f.write(text)
    return write


def copied(relative_root):
    def write(work, root, source):
        for suffix in (".e", ".n"):
            shutil.copyfile(os.path.join(source, relative_root + suffix),
                            os.path.join(work, root + suffix))
    return write


def generated(nx, ny, seed):
    return lambda work, root, _source: make_mesh.write_mesh(os.path.join(work, root), nx, ny, seed)


ONE_CELL = "1\n0: 0 1 2 -1 -1 -1\n"

CASES = {
    "bundled-example": (copied("examples/plate"), None),
    "two-triangles": (copied("tests/cases/two-triangles/mesh"), None),
    # Node counts leaving remainders 1, 2 and 0 on division by 3, so the last
    # coordinate record holds two, one and three values; then larger meshes,
    # the largest beyond the initial capacities of the mesh store.
    "grid-1x1": (generated(1, 1, 1), None),
    "grid-1x3": (generated(1, 3, 2), None),
    "grid-2x2": (generated(2, 2, 3), None),
    "grid-100x60": (generated(100, 60, 4), None),
    "grid-500x200": (generated(500, 200, 5), None),
    # Signed zero, subnormals, the largest finite values, values halfway
    # between two five-digit values, a rounding that carries into a new
    # decade, and NaN and the infinities where they are not the first value.
    "special-values": (fixture(
        "3\n0: 0 1 2 -1 -1 -1\n1: 3 4 5 -1 -1 -1\n2: 6 5 4 -1 -1 -1\n",
        "7\n0: -0.0 1.4e-45 1\n1: 3.4028235e38 -3.4028235e38 1\n2: 0.99999994 1.03125 1\n"
        "3: 1.09375 123445.0 1\n4: -inf 3.0e-39 1\n5: nan 1e-40 1\n6: inf 123455.0 0\n"),
        None),
    "nodes-without-cells": (fixture("0\n", "3\n0: 0.0 0.0 1\n1: 1.0 0.0 1\n2: 0.0 1.0 1\n"),
                            None),
    "nan-first": (fixture(ONE_CELL, "3\n0: nan 1.0 1\n1: 2.0 3.0 1\n2: 4.0 5.0 1\n"),
                  FIRST_VALUE_DROPPED),
    "infinity-first": (fixture(ONE_CELL, "3\n0: inf 1.0 1\n1: 2.0 3.0 1\n2: 4.0 5.0 1\n"),
                       FIRST_VALUE_DROPPED),
    "empty-mesh": (fixture("0\n", "0\n"), NO_RETURN_ON_EMPTY_ZONE),
}


def binary32(value):
    """The binary32 value nearest to an exact decimal, ties to even, as a float
    (which holds every binary32 value exactly). Integer arithmetic throughout."""
    if value.is_nan():
        return math.nan
    sign = -1.0 if value.is_signed() else 1.0
    if value.is_infinite():
        return sign * math.inf
    n, d = value.copy_abs().as_integer_ratio()  # abs() would round to 28 digits
    if n == 0:
        return sign * 0.0
    e = n.bit_length() - d.bit_length()
    if (n << max(-e, 0)) < (d << max(e, 0)):
        e -= 1                                   # now 2**e <= n/d < 2**(e + 1)
    s = max(e - 23, -149)                        # weight 2**s of the last significand bit
    num, den = (n, d << s) if s >= 0 else (n << -s, d)
    m, r = divmod(num, den)
    if 2 * r > den or (2 * r == den and m % 2 == 1):
        m += 1
    if m.bit_length() + s > 128:                 # m * 2**s >= 2**128
        return sign * math.inf
    return sign * math.ldexp(m, s)


FIVE_DIGITS = Context(prec=5, rounding=ROUND_HALF_EVEN, Emin=-999, Emax=999)


def seen_by_reader(text):
    """What the reader should hold for a coordinate given as text in the node file."""
    stored = binary32(Decimal(text))
    if math.isnan(stored) or math.isinf(stored):
        return stored
    # Decimal(float) is exact; create_decimal rounds it once and keeps the sign of zero.
    written = FIVE_DIGITS.create_decimal(Decimal(stored))
    return binary32(written)


def same(got, want):
    if math.isnan(want):
        return math.isnan(got)
    return got == want and math.copysign(1.0, got) == math.copysign(1.0, want)


def read_mesh(work, root):
    """Corners (from 0) of every cell and the coordinate texts of every node."""
    with open(os.path.join(work, root + ".e")) as f:
        lines = f.read().split("\n")
    cells = [[int(v) for v in line.split()[1:4]] for line in lines[1:1 + int(lines[0])]]
    with open(os.path.join(work, root + ".n")) as f:
        lines = f.read().split("\n")
    nodes = [line.split()[1:3] for line in lines[1:1 + int(lines[0])]]
    return cells, nodes


def vtk_python():
    """An interpreter that has VTK's Python modules, or None."""
    candidates = [sys.executable, "/usr/bin/python3", shutil.which("python3")]
    for python in dict.fromkeys(c for c in candidates if c):
        probe = subprocess.run([python, "-c", "import vtkmodules.vtkIOGeometry"],
                               capture_output=True, timeout=120)
        if probe.returncode == 0:
            return python
    return None


def compare(seen, cells, nodes):
    """Differences between what the reader saw and the input mesh."""
    if seen["blocks"] != 1 or "points" not in seen:
        return ["the reader found %d zones, expected one" % seen["blocks"]]
    failures = []
    points = seen["points"]
    if len(points) != len(nodes):
        failures.append("%d points, expected %d" % (len(points), len(nodes)))
    if len(seen["cells"]) != len(cells):
        failures.append("%d cells, expected %d" % (len(seen["cells"]), len(cells)))
    if seen["types"] != ([VTK_TRIANGLE] if cells else []):
        failures.append("cell types %s, expected triangles only (%d)"
                        % (seen["types"], VTK_TRIANGLE))
    wrong = [(k, got, want) for k, (got, want) in enumerate(zip(seen["cells"], cells))
             if got != want]
    for k, got, want in wrong[:5]:
        failures.append("cell %d has point ids %s, expected %s" % (k, got, want))
    wrong = []
    for k, (point, texts) in enumerate(zip(points, nodes)):
        want = [seen_by_reader(t) for t in texts] + [0.0]
        if not all(same(g, w) for g, w in zip(point, want)):
            wrong.append((k, point, want, texts))
    for k, point, want, texts in wrong[:5]:
        failures.append("point %d is %r, expected %r (node file: %s)"
                        % (k, point, want, " ".join(texts)))
    if len(wrong) > 5:
        failures.append("... %d points differ in all" % len(wrong))
    return failures


def shows_first_value_dropped(seen, cells, nodes):
    """True when the reader's coordinates are exactly those of the plot file
    with its first value removed (the first node number taking the last place)."""
    if seen["blocks"] != 1 or len(seen.get("points", [])) != len(nodes) or not cells:
        return False
    values = [seen_by_reader(t) for texts in nodes for t in texts][1:] + [cells[0][0] + 1.0]
    got = [c for point in seen["points"] for c in point[:2]]
    return all(same(g, w) for g, w in zip(got, values))


def main():
    if sys.argv[1:] == ["--list"]:
        print(";".join(CASES), end="")
        return 0
    program, source, name = os.path.abspath(sys.argv[1]), sys.argv[2], sys.argv[3]
    write_input, limitation = CASES[name]

    python = vtk_python()
    if python is None:
        if os.environ.get("CI"):
            # CI installs the reader; a skip there would hide a broken install.
            print("FAILED: VTK's Python modules are missing although CI installs python3-vtk9")
            return 1
        print("SKIPPED: VTK's Python modules are not installed (Debian: python3-vtk9)")
        return SKIP

    work = tempfile.mkdtemp(prefix="tri2tec-reader-")
    try:
        root = "mesh"
        write_input(work, root, source)
        run = subprocess.run(target.command(program) + [root], cwd=work, capture_output=True, timeout=120)
        if run.returncode != 0 or run.stderr:
            print("FAILED: the program ended with status %d: %r" % (run.returncode, run.stderr))
            return 1
        plot = os.path.join(work, root + ".tec")
        with open(plot, "rb") as f:
            data = f.read()
        if not data.endswith(b"\r\n") or data.count(b"\n") != data.count(b"\r\n"):
            print("FAILED: the plot file's records do not all end in CR LF")
            return 1
        cells, nodes = read_mesh(work, root)

        limit = HANG_LIMIT if limitation == NO_RETURN_ON_EMPTY_ZONE else READER_LIMIT
        try:
            dump = subprocess.run([python, os.path.join(HERE, "vtk_dump.py"), plot],
                                  capture_output=True, timeout=limit)
        except subprocess.TimeoutExpired:
            if limitation == NO_RETURN_ON_EMPTY_ZONE:
                print("SKIPPED: known reader limitation: %s (killed after %d seconds)"
                      % (limitation, limit))
                return SKIP
            print("FAILED: the reader did not return within %d seconds" % limit)
            return 1
        if dump.returncode != 0:
            print("FAILED: the reader ended with status %d\n%s"
                  % (dump.returncode, dump.stderr.decode(errors="replace")))
            return 1
        seen = json.loads(dump.stdout)

        failures = compare(seen, cells, nodes)
        if failures and limitation == FIRST_VALUE_DROPPED \
                and shows_first_value_dropped(seen, cells, nodes):
            print("SKIPPED: known reader limitation: %s" % limitation)
            return SKIP
        if failures:
            print("FAILED: %s\n%s" % (name, "\n".join(failures)))
            return 1
        print("%s: the reader sees %d points and %d triangles as written"
              % (name, len(nodes), len(cells)))
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
