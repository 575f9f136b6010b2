#!/usr/bin/env python3
"""Writes the fuzz targets' seed inputs from the mesh files of the test cases.

Usage: seed_corpus.py   (from anywhere; rewrites tests/fuzz/corpus/*/seed-*)
"""
import glob
import os

HERE = os.path.dirname(os.path.abspath(__file__))
CASES = os.path.join(HERE, "..", "cases")
CHECK_CASES = os.path.join(HERE, "..", "check-cases")

TEXT_32 = 93  # kind byte of a text item of width 32: 93 % 3 == 0, 1 + 93 // 3 == 32
INTEGER = 1
REAL = 2


def free_format_input(kinds, chunk, content):
    return bytes([len(kinds) - 1]) + bytes(kinds) + bytes([chunk - 1]) + content


# The first byte's top bits ask the reference target for the records that the
# converter reads through the grammar compiled for their kinds.
CELL_SHAPE = 0x80
NODE_SHAPE = 0x40


def reference_input(kinds, buffer, chunk, stale, content, shape=0):
    return (bytes([shape | (len(kinds) - 1)]) + bytes(kinds) + bytes([buffer - 1, chunk - 1, stale]) +
            content)


def conversion_input(element, node, node_missing=False, older=False, chunk=1):
    flags = (1 if node_missing else 0) | (2 if older else 0) | ((chunk - 1) << 2)
    return bytes([flags, len(element) & 255, len(element) >> 8]) + element + node


written = set()


def write(target, name, data):
    if (target, data) in written:  # many cases share the two-triangles files
        return
    written.add((target, data))
    directory = os.path.join(HERE, "corpus", target)
    os.makedirs(directory, exist_ok=True)
    with open(os.path.join(directory, "seed-" + name), "wb") as f:
        f.write(data)


def main():
    paths = sorted(glob.glob(os.path.join(CASES, "*", "*.e")))
    # The plain meshes first, so that a file that other cases copy is named
    # after its own case.
    plain = ("bundled-example", "two-triangles")
    paths.sort(key=lambda p: os.path.basename(os.path.dirname(p)) not in plain)
    for path in paths:
        case = os.path.basename(os.path.dirname(path))
        node_path = path[:-2] + ".n"
        with open(path, "rb") as f:
            element = f.read()
        node = b""
        if os.path.exists(node_path):
            with open(node_path, "rb") as f:
                node = f.read()
        if len(element) > 65535:
            continue
        # The element file read as cell records, the node file as node records.
        write("free_format", case + "-cells", free_format_input(
            [TEXT_32] + [INTEGER] * 6, 7, element))
        if node:
            write("free_format", case + "-nodes", free_format_input(
                [TEXT_32, REAL, REAL, INTEGER], 3, node))
        # The same records against the reference reader, through a buffer of
        # 7 bytes over reads of 3 with stale LF bytes, and a full one.
        write("reference", case + "-cells", reference_input(
            [TEXT_32] + [INTEGER] * 6, 7, 3, 10, element, CELL_SHAPE))
        if node:
            write("reference", case + "-nodes", reference_input(
                [TEXT_32, REAL, REAL, INTEGER], 128, 128, 10, node, NODE_SHAPE))
        write("conversion", case, conversion_input(element, node, node_missing=not node))
        write("conversion", case + "-older-plot", conversion_input(
            element, node, node_missing=not node, older=True, chunk=5))


def check_meshes():
    """The meshes of the checker's cases, for the checker's target."""
    for path in sorted(glob.glob(os.path.join(CHECK_CASES, "*", "*.e"))):
        if os.path.isdir(path):
            continue
        case = os.path.basename(os.path.dirname(path))
        node_path = path[:-2] + ".n"
        with open(path, "rb") as f:
            element = f.read()
        node = b""
        if os.path.exists(node_path):
            with open(node_path, "rb") as f:
                node = f.read()
        if len(element) > 65535:
            continue
        write("check", case, conversion_input(element, node, node_missing=not node, chunk=7))


def arguments():
    """Each case's argument, read as one text item by the reference target."""
    for path in sorted(glob.glob(os.path.join(CASES, "*", "args"))):
        case = os.path.basename(os.path.dirname(path))
        with open(path, "rb") as f:
            first = f.read().split(b"\n")[0]
        write("reference", case + "-argument", reference_input([TEXT_32], 128, 128, 10, first))


if __name__ == "__main__":
    main()
    arguments()
    check_meshes()
