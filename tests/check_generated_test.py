#!/usr/bin/env python3
"""Checks generated meshes as the generator writes them: no defects.

A mesh of CELLS cells with reals of 16 digits, and one with reals of 7 (as a
generator writing %e does, where jittered nodes come closest), each ending in
the generator's two comment lines: tri2tec-check finds no defect, not a
warning, and exits with status 0. Both roots in one call, so that the
summary of each is shown.

Usage: check_generated_test.py TRI2TEC_CHECK MAKE_MESH [CELLS]
"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "support"))
import target  # noqa: E402


def main():
    check, make_mesh = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    cells = int(sys.argv[3]) if len(sys.argv) > 3 else 100000
    work = tempfile.mkdtemp(prefix="check-generated-")
    try:
        expected = b""
        for root, digits in (("g16", "16"), ("g7", "7")):
            made = subprocess.run(target.command(make_mesh) + [str(cells), root, digits], cwd=work, check=True,
                                  capture_output=True).stdout.split()
            expected += b"%s: %s cells, %s nodes: no defects\n" % (root.encode(), made[0], made[1])
        run = subprocess.run(target.command(check) + ["g16", "g7"], cwd=work, capture_output=True)
        if run.returncode != 0 or run.stdout != expected or run.stderr:
            print("FAILED: status %d\nstdout %r\nexpected %r\nstderr %r"
                  % (run.returncode, run.stdout[:2000], expected, run.stderr[:2000]))
            return 1
        print(expected.decode(), end="")
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
