#!/usr/bin/env python3
"""Converts a generated mesh with the program under test and with a reference
build of it (this machine's own, with the Linux layer), and checks that both
runs print, report and write the same bytes: the same program on another
processor or with another operating-system layer gives the same plot file.

Usage: same_plot_test.py PROGRAM REFERENCE_PROGRAM REFERENCE_MAKE_MESH CELLS
The program under test runs through the target's emulator (support/target.py).
"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "support"))
import target  # noqa: E402


def converted(command, work):
    """Standard output, standard error, exit status and plot file of a run in WORK."""
    plot = os.path.join(work, "mesh.tec")
    if os.path.exists(plot):
        os.remove(plot)
    run = subprocess.run(command + ["mesh"], cwd=work, capture_output=True, timeout=600)
    with open(plot, "rb") as f:
        return run.stdout, run.stderr, run.returncode, f.read()


def main():
    program, reference, make_mesh, cells = sys.argv[1:5]
    work = tempfile.mkdtemp(prefix="tri2tec-same-plot-")
    try:
        subprocess.run([os.path.abspath(make_mesh), cells, "mesh"], cwd=work, check=True,
                       stdout=subprocess.DEVNULL)
        want = converted([os.path.abspath(reference)], work)
        got = converted(target.command(os.path.abspath(program)), work)
        if want[2] != 0 or not want[3]:
            print("FAILED: the reference program ended with status %d: %r" % (want[2], want[1]))
            return 1
        failures = []
        for what, g, w in zip(("stdout", "stderr", "exit status"), got, want):
            if g != w:
                failures.append("%s %r, the reference's %r" % (what, g, w))
        if got[3] != want[3]:
            at = next((i for i, (g, w) in enumerate(zip(got[3], want[3])) if g != w),
                      min(len(got[3]), len(want[3])))
            failures.append("plot file of %d bytes differs from the reference's %d at byte %d"
                            % (len(got[3]), len(want[3]), at))
        if failures:
            print("FAILED on %s:\n%s" % (target.name(), "\n".join(failures)))
            return 1
        print("%s: %d plot-file bytes the same as the reference's" % (target.name(), len(got[3])))
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
