#!/usr/bin/env python3
"""tri2tec-check on a clean mesh whose node file goes on with a long tail
that no record reads: 2 GiB of NUL bytes (a sparse file, which costs no
disk) and 256 MiB of one letter, neither with a line end. The report is the
clean mesh's, and the checker's peak memory stays of the order of the
conversion's, which never reads the tail.

Usage: check_tail_test.py TIMED TRI2TEC_CHECK TRI2TEC EXAMPLES_DIR [--sanitized]
Exit status 0 passed, 1 failed, 77 skipped.
"""
import os
import shutil
import subprocess
import sys
import tempfile

SKIP = 77
TAILS = [("2 GiB of NUL bytes", 2 << 30, None), ("256 MiB of the letter a", 256 << 20, b"a")]


def peak_kib(timed, argv, cwd):
    """Runs argv from the small launcher `timed` (bench/timed.cpp), whose
    own peak is no larger than the program's; returns (status, stdout,
    stderr, peak KiB)."""
    out_path = os.path.join(cwd, "stdout")
    run = subprocess.run([timed, out_path] + argv, cwd=cwd, capture_output=True, timeout=120)
    seconds, peak, status, _ = run.stdout.split()
    with open(out_path, "rb") as f:
        out = f.read()
    os.remove(out_path)
    return int(status), out, run.stderr, int(peak)


def main():
    timed, check, convert, examples = (os.path.abspath(a) for a in sys.argv[1:5])
    if "--sanitized" in sys.argv[5:]:
        print("SKIPPED: the sanitizers' own memory hides the checker's")
        return SKIP
    work = tempfile.mkdtemp(prefix="tri2tec-check-tail-")
    failures = []
    try:
        for name in ("plate.e", "plate.n"):
            shutil.copy(os.path.join(examples, name), work)
        status, out, err, converted = peak_kib(timed, [convert, "plate"], work)
        if status != 0:
            failures.append("tri2tec plate ended with status %d: %r" % (status, err))
        clean = open(os.path.join(work, "plate.n"), "rb").read()
        for what, size, letter in TAILS:
            with open(os.path.join(work, "plate.n"), "r+b") as f:
                f.truncate(len(clean))
                f.seek(len(clean))
                if letter is None:
                    f.truncate(len(clean) + size)  # a hole: NUL bytes on no disk
                else:
                    block = letter * (1 << 20)
                    for _ in range(size >> 20):
                        f.write(block)
            status, out, err, checked = peak_kib(timed, [check, "plate"], work)
            print("%s: checker %d KiB at most, conversion %d KiB" % (what, checked, converted))
            if (status, out, err) != (0, b"plate: 8 cells, 9 nodes: no defects\n", b""):
                failures.append("%s: status %d, stdout %r, stderr %r" % (what, status, out, err))
            if checked > 3 * converted + 4096:
                failures.append("%s: the checker's peak of %d KiB is beyond the conversion's %d "
                                "KiB, three times over and 4 MiB" % (what, checked, converted))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for f in failures:
        print("FAILED: " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
