#!/usr/bin/env python3
"""Converts a generated mesh of 540 thousand cells and checks every byte.

The plot file that tri2tec writes is compared, byte for byte, with one
written here by a deliberately plain method that shares nothing with the
program: the decimal coordinates of the node file are rounded to binary32
with whole-number arithmetic on their exact values, and each binary32 value
is rounded to five digits, ties to even, the same way. Slow, but simple
enough to check by eye, and exact. The same mesh with CR LF line ends must
give the same plot file.

Usage: large_mesh_test.py TRI2TEC MAKE_MESH [CELLS]
"""
import math
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "support"))
import target  # noqa: E402


def binary32(text):
    """The nearest binary32 to a decimal text, ties to even: (negative, m, e)
    with the value m * 2**e, m < 2**24, or m == 0 for a zero."""
    negative = text.startswith("-")
    mantissa, _, exponent = text.lstrip("+-").lower().partition("e")
    whole, _, fraction = mantissa.partition(".")
    digits = int(whole + fraction)
    power = int(exponent or "0") - len(fraction)
    if digits == 0:
        return negative, 0, 0
    num, den = (digits * 10**power, 1) if power >= 0 else (digits, 10**-power)

    def quotient(e):  # num / den / 2**e, as whole part and remainder
        n, d = (num << -e, den) if e < 0 else (num, den << e)
        return divmod(n, d) + (d,)

    e = num.bit_length() - den.bit_length() - 23
    while True:
        m, r, d = quotient(e)
        if m < 2**23:
            e -= 1
        elif m >= 2**24:
            e += 1
        else:
            break
    if e < -149:  # below the normal range: the step is 2**-149
        e = -149
        m, r, d = quotient(e)
    if 2 * r > d or (2 * r == d and m % 2 == 1):
        m += 1
        if m == 2**24:
            m, e = 2**23, e + 1
    assert e + 24 <= 128, "no coordinate of a generated mesh is that large"
    return negative, m, e


def exponent_field(negative, m, e):
    """0.ddddd E+qq for m * 2**e, five digits rounded once, ties to even."""
    sign = "-" if negative else " "
    if m == 0:
        return sign + "0.00000E+00"
    num, den = (m << e, 1) if e >= 0 else (m, 1 << -e)
    q = math.floor(math.log10(m) + e * math.log10(2)) + 1  # a guess, then made exact

    def at_least(p):  # m * 2**e >= 10**p
        return num >= den * 10**p if p >= 0 else num * 10**-p >= den

    while at_least(q):
        q += 1
    while not at_least(q - 1):
        q -= 1
    n, d = (num * 10 ** (5 - q), den) if q <= 5 else (num, den * 10 ** (q - 5))
    digits, r = divmod(n, d)
    if 2 * r > d or (2 * r == d and digits % 2 == 1):
        digits += 1
        if digits == 100000:
            digits, q = 10000, q + 1
    return "%s0.%05dE%s%02d" % (sign, digits, "-" if q < 0 else "+", abs(q))


def integer_field(n, width):
    text = str(n)
    return text.rjust(width) if len(text) <= width else "*" * width


def expected_plot(root):
    with open(root + ".e") as f:
        lines = f.read().split("\n")
    ncell = int(lines[0])
    cells = [[int(v) + 1 for v in line.split()[1:4]] for line in lines[1:ncell + 1]]
    with open(root + ".n") as f:
        lines = f.read().split("\n")
    nnode = int(lines[0])
    values = [v for line in lines[1:nnode + 1] for v in line.split()[1:3]]

    records = [' VARIABLES= "X", "Y" ',
               " ZONE E=" + integer_field(ncell, 8) + " N=" + integer_field(nnode, 8)
               + " F=FEPOINT ET=triangle"]
    fields = [" " + exponent_field(*binary32(v)) for v in values]
    records += ["".join(fields[i:i + 3]) for i in range(0, len(fields), 3)]
    records += ["".join(" " + integer_field(c, 7) for c in cell) for cell in cells]
    return ncell, nnode, "".join(r + "\r\n" for r in records).encode("ascii")


def main():
    tri2tec, make_mesh = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    cells = sys.argv[3] if len(sys.argv) > 3 else "540000"
    work = tempfile.mkdtemp(prefix="tri2tec-large-")
    try:
        subprocess.run(target.command(make_mesh) + [cells, "big"], cwd=work, check=True, stdout=subprocess.DEVNULL)
        run = subprocess.run(target.command(tri2tec) + ["big"], cwd=work, capture_output=True, timeout=300)
        ncell, nnode, want = expected_plot(os.path.join(work, "big"))
        if run.returncode != 0 or run.stderr:
            print("FAILED: status %d, stderr %r" % (run.returncode, run.stderr[:500]))
            return 1
        with open(os.path.join(work, "big.tec"), "rb") as f:
            got = f.read()

        failures = []
        want_stdout = ("  \r\n  # of cells : %11d\r\n  # of nodes : %11d\r\n"
                       % (ncell, nnode)).encode()
        if run.stdout != want_stdout:
            failures.append("stdout %r, expected %r" % (run.stdout, want_stdout))
        if got != want:
            got_lines, want_lines = got.split(b"\r\n"), want.split(b"\r\n")
            at = next((i for i, (g, w) in enumerate(zip(got_lines, want_lines)) if g != w),
                      min(len(got_lines), len(want_lines)))
            failures.append("plot file differs (%d bytes, expected %d), first at record %d:\n"
                            "  got:      %r\n  expected: %r"
                            % (len(got), len(want), at + 1,
                               got_lines[at] if at < len(got_lines) else b"(none)",
                               want_lines[at] if at < len(want_lines) else b"(none)"))
        # The same mesh with CR LF line ends gives the same plot file.
        for name in ("big.e", "big.n"):
            path = os.path.join(work, name)
            with open(path, "rb") as f:
                data = f.read()
            with open(path, "wb") as f:
                f.write(data.replace(b"\n", b"\r\n"))
        os.remove(os.path.join(work, "big.tec"))
        again = subprocess.run(target.command(tri2tec) + ["big"], cwd=work, capture_output=True, timeout=300)
        with open(os.path.join(work, "big.tec"), "rb") as f:
            if again.returncode != 0 or again.stdout != run.stdout or f.read() != got:
                failures.append("with CR LF line ends: status %d, or another plot file"
                                % again.returncode)
        if failures:
            print("FAILED:\n" + "\n".join(failures))
            return 1
        print("%d cells, %d nodes, %d bytes: identical" % (ncell, nnode, len(got)))
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
