#!/usr/bin/env python3
"""Installs the built programs the two ways a user gets them, and checks what
lands where.

  prefix   `cmake --install BUILD --prefix TMP --strip` (what `make install
           PREFIX=TMP` runs): TMP/bin/tri2tec and TMP/bin/tri2tec-check are
           stripped (no symbol table, no .comment, smaller than the built
           programs), the first converts the bundled example and the second
           checks the bundled examples,
           TMP/share/man/man1/tri2tec.1.gz and tri2tec-check.1.gz are the
           pages in the sources, compressed, and render with `man --warnings
           -l` (or groff) without a warning and with their sections and exit
           statuses, the completions are those in completion/, and
           TMP/share/doc/tri2tec/copyright is the licence.
  package  cpack builds the Debian package (what `make package` runs): it
           holds the files that the prefix install makes, under /usr, and the
           lintian overrides, its programs are stripped alike and convert and
           check the bundled examples, and lintian reports nothing on it,
           pedantic and informational tags included, but for misspellings
           in the programs' bytes (errors and warnings alone for a sanitized
           build, --sanitized, or a build for another processor, --foreign).
  zip      cpack builds the Windows zip (what `make package TARGET=windows`
           runs): one directory holding exactly tri2tec.exe, tri2tec-check.exe,
           their manual pages as text with their sections and exit statuses,
           the licence, and the example, text files with CR LF line ends; the
           programs unpacked from it convert and check the examples (through
           the target's emulator).

Usage: check_install.py prefix|package|zip CMAKE_OR_CPACK BUILD_DIR SOURCE_DIR [--sanitized|--foreign]
Exit status 0 passed, 1 failed, 77 skipped.
"""
import glob
import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                "support"))
import target  # noqa: E402

SKIP = 77
INSTALLED = ["bin/tri2tec", "bin/tri2tec-check", "share/doc/tri2tec/changelog.gz",
             "share/doc/tri2tec/copyright", "share/man/man1/tri2tec.1.gz",
             "share/man/man1/tri2tec-check.1.gz"]
# Where bash-completion looks for the completion of each command.
COMPLETIONS = ["share/bash-completion/completions/tri2tec",
               "share/bash-completion/completions/tri2tec-check"]
INSTALLED = sorted(INSTALLED + COMPLETIONS)
# Only the package speaks to lintian.
PACKAGED = sorted(INSTALLED + ["share/lintian/overrides/tri2tec"])
# What a stripped program has no use for: the symbols and the toolchain's
# identification strings.
UNNEEDED_SECTIONS = {".symtab", ".strtab", ".comment"}
SECTIONS = ["NAME", "SYNOPSIS", "DESCRIPTION", "INPUT FILES", "OUTPUT FILE",
            "STANDARD OUTPUT", "EXIT STATUS", "DIAGNOSTICS", "FILES", "EXAMPLES", "SEE ALSO"]
CHECK_SECTIONS = ["NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS", "FILES",
                  "EXAMPLES", "SEE ALSO"]


def run(command, **options):
    return subprocess.run(command, capture_output=True, timeout=120, **options)


def converts_example(program, source):
    """Failures of the installed program on the bundled example."""
    case = os.path.join(source, "tests", "cases", "bundled-example")
    work = tempfile.mkdtemp(prefix="tri2tec-installed-")
    try:
        for suffix in (".e", ".n"):
            shutil.copy(os.path.join(case, "plate" + suffix), work)
        result = run(target.command(program) + ["plate"], cwd=work)
        failures = []
        with open(os.path.join(case, "expect.stdout"), "rb") as f:
            if result.returncode != 0 or result.stdout != f.read() or result.stderr:
                failures.append("the installed program printed %r %r, status %d"
                                % (result.stdout, result.stderr, result.returncode))
        with open(os.path.join(case, "expect.plate.tec"), "rb") as f, \
                open(os.path.join(work, "plate.tec"), "rb") as g:
            if f.read() != g.read():
                failures.append("the installed program wrote a different plot file")
        return failures
    finally:
        shutil.rmtree(work, ignore_errors=True)


def checks_examples(program, source):
    """Failures of the installed checker on the bundled examples."""
    work = tempfile.mkdtemp(prefix="tri2tec-check-installed-")
    try:
        for name in ("plate.e", "plate.n", "bad.e", "bad.n"):
            shutil.copy(os.path.join(source, "examples", name), work)
        case = os.path.join(source, "tests", "check-cases", "bundled-bad-example")
        with open(os.path.join(case, "expect.stdout"), "rb") as f:
            expected = b"plate: 8 cells, 9 nodes: no defects\n" + f.read()
        result = run(target.command(program) + ["plate", "bad"], cwd=work)
        if result.returncode != 1 or result.stdout.replace(b"\r\n", b"\n") != expected \
                or result.stderr:
            return ["the installed checker printed %r %r, status %d"
                    % (result.stdout, result.stderr, result.returncode)]
        return []
    finally:
        shutil.rmtree(work, ignore_errors=True)


def section_names(program):
    """The ELF section names of program, as readelf lists them, or None."""
    result = run(["readelf", "-S", "-W", program])
    if result.returncode != 0:
        return None
    return set(re.findall(r"^\s*\[\s*\d+\]\s+(\S+)", result.stdout.decode(), re.M))


def stripped_failures(program, build):
    """Failures of an installed program to be stripped, against the built one."""
    if not shutil.which("readelf"):
        return ["readelf (binutils) is missing, so the sections cannot be checked"]
    built = os.path.join(build, os.path.basename(program))
    names = section_names(program)
    failures = []
    if names is None or ".text" not in names:
        failures.append("readelf lists no sections of %s" % program)
    elif names & UNNEEDED_SECTIONS:
        failures.append("%s still has %s" % (program, sorted(names & UNNEEDED_SECTIONS)))
    if ".symtab" in (section_names(built) or set()) and \
            os.path.getsize(program) >= os.path.getsize(built):
        failures.append("%s has %d bytes, not fewer than the built program's %d"
                        % (program, os.path.getsize(program), os.path.getsize(built)))
    return failures


def rendered(page):
    """The page as man (or else groff) renders it, with any warnings, or None."""
    env = dict(os.environ, MANPAGER="cat", PAGER="cat", MANWIDTH="80", LC_ALL="C.UTF-8")
    if shutil.which("man"):
        result = run(["man", "--warnings", "-l", page], env=env)
        return ("man --warnings -l", result.stdout.decode(), result.stderr.decode(),
                result.returncode)
    if shutil.which("groff"):
        result = run(["groff", "-man", "-ww", "-Tutf8", "-P-cbou"], input=source_of(page),
                     env=env)
        return "groff", result.stdout.decode(), result.stderr.decode(), result.returncode
    return None


def source_of(page):
    """The page's roff text, uncompressed."""
    with open(page, "rb") as f:
        data = f.read()
    return gzip.decompress(data) if page.endswith(".gz") else data


def page_failures(page, checker=False):
    shown = rendered(page)
    if shown is None:
        return None
    tool, text, warnings, status = shown
    failures = []
    if status != 0 or warnings:
        failures.append("%s ended with status %d: %s" % (tool, status, warnings))
    if shutil.which("groff"):
        lint = run(["groff", "-man", "-ww", "-z"], input=source_of(page))
        if lint.returncode != 0 or lint.stderr:
            failures.append("groff warns: %s" % lint.stderr.decode())
    return failures + text_failures(tool, text, checker)


# What each page must show: its sections in order, its name line, and the
# exit statuses listed in order from its EXIT STATUS section up to the next.
PAGES = {
    False: (SECTIONS, r"tri2tec\s+-\s+convert", "DIAGNOSTICS", ["0", "1", "2", "3", "4"]),
    True: (CHECK_SECTIONS, r"tri2tec-check\s+-\s+name", "FILES", ["0", "1", "2"]),
}


def text_failures(tool, text, checker=False):
    """Failures of the page (the checker's, with CHECKER) as TOOL rendered it into TEXT."""
    sections, name_line, after_statuses, statuses_expected = PAGES[checker]
    failures = []
    headings = [line for line in text.splitlines() if re.match(r"[A-Z][A-Z ]+$", line)]
    if headings != sections:
        failures.append("%s shows the sections %s, expected %s" % (tool, headings, sections))
    if not re.search(name_line, text):
        failures.append("%s shows no name line" % tool)
    section = text.split("\nEXIT STATUS\n", 1)[-1].split("\n%s\n" % after_statuses, 1)[0]
    statuses = re.findall(r"^ {7}([0-9])\s", section, re.M)
    if statuses != statuses_expected:
        failures.append("%s: the EXIT STATUS section lists %s" % (tool, statuses))
    return failures


def lintian_complaints(package, lenient):
    """lintian's tags on the package, pedantic and informational ones too, or
    None without lintian. Overrides shipped in the package are honoured; each
    gives its reason. A sanitized build's program is linked dynamically and
    unoptimised, which informational tags note (hardening, the static
    linking's override unused), and another processor's C library brings
    strings that the informational tags read as misspellings: for those
    (`lenient`) only errors and warnings count."""
    if not shutil.which("lintian"):
        return None
    if lenient:
        levels, shown = ["--fail-on", "error,warning"], ("E: ", "W: ")
    else:
        # Not the misspellings in the programs: GCC copies a text of known
        # length as 16-byte constants and its last bytes as stores of their
        # own, so a text in the binary may end inside a word ("one nam" for
        # "one name"), where the source holds it whole; every text the
        # programs write is compared byte for byte by the cases.
        levels = ["--pedantic", "--display-info", "--fail-on", "error,warning,info,pedantic",
                  "--suppress-tags", "spelling-error-in-binary"]
        shown = ("E: ", "W: ", "I: ", "P: ")
    result = run(["lintian"] + levels + ["--tag-display-limit", "0", package])
    tags = [line for line in result.stdout.decode().splitlines() if line.startswith(shown)]
    if result.returncode != 0 or tags:
        return ["lintian (status %d): %s%s" % (result.returncode, "\n".join(tags),
                                               result.stderr.decode())]
    return []


def check_prefix(cmake, build, source, _lenient):
    prefix = tempfile.mkdtemp(prefix="tri2tec-prefix-")
    try:
        result = run([cmake, "--install", build, "--prefix", prefix, "--strip"])
        if result.returncode != 0:
            print("FAILED: cmake --install: %s" % result.stderr.decode())
            return 1
        program = os.path.join(prefix, "bin", "tri2tec")
        checker = os.path.join(prefix, "bin", "tri2tec-check")
        page = os.path.join(prefix, "share", "man", "man1", "tri2tec.1.gz")
        check_page = os.path.join(prefix, "share", "man", "man1", "tri2tec-check.1.gz")
        failures = []
        files = sorted(os.path.relpath(os.path.join(d, f), prefix)
                       for d, _, names in os.walk(prefix) for f in names)
        if files != INSTALLED:
            failures.append("installed %s, expected %s" % (files, INSTALLED))
        if not os.access(program, os.X_OK):
            failures.append("no executable bin/tri2tec")
        else:
            failures += stripped_failures(program, build)
            failures += converts_example(program, source)
        if not os.access(checker, os.X_OK):
            failures.append("no executable bin/tri2tec-check")
        else:
            failures += stripped_failures(checker, build)
            failures += checks_examples(checker, source)
        for name in ("tri2tec.1", "tri2tec-check.1"):
            installed = os.path.join(prefix, "share", "man", "man1", name + ".gz")
            with open(os.path.join(source, "man", name), "rb") as f:
                if not os.path.isfile(installed) or source_of(installed) != f.read():
                    failures.append("share/man/man1/%s.gz is not the page in man/" % name)
        for completion in COMPLETIONS:
            with open(os.path.join(source, "completion", os.path.basename(completion)), "rb") as f:
                path = os.path.join(prefix, completion)
                if not os.path.isfile(path) or open(path, "rb").read() != f.read():
                    failures.append("%s is not the completion in completion/" % completion)
        with open(os.path.join(source, "LICENSE"), "rb") as f:
            copyright_file = os.path.join(prefix, "share", "doc", "tri2tec", "copyright")
            if not os.path.isfile(copyright_file) or open(copyright_file, "rb").read() != f.read():
                failures.append("share/doc/tri2tec/copyright is not LICENSE")
        from_page = page_failures(page) if os.path.isfile(page) else []
        if from_page is not None and os.path.isfile(check_page):
            from_page += page_failures(check_page, checker=True)
        if failures or from_page:
            print("FAILED:\n" + "\n".join(failures + (from_page or [])))
            return 1
        if from_page is None:
            print("SKIPPED: neither man nor groff is installed to render the page")
            return SKIP
        return 0
    finally:
        shutil.rmtree(prefix, ignore_errors=True)


def check_package(cpack, build, source, lenient):
    if not shutil.which("dpkg-deb"):
        print("SKIPPED: dpkg-deb is not installed")
        return SKIP
    out = tempfile.mkdtemp(prefix="tri2tec-package-")
    try:
        result = run([cpack, "--config", os.path.join(build, "CPackConfig.cmake"), "-B", out])
        packages = glob.glob(os.path.join(out, "*.deb"))
        if result.returncode != 0 or len(packages) != 1:
            print("FAILED: cpack made %s\n%s%s" % (packages, result.stdout.decode(),
                                                   result.stderr.decode()))
            return 1
        failures = []
        listing = run(["dpkg-deb", "-c", packages[0]]).stdout.decode()
        files = sorted(line.split()[-1] for line in listing.splitlines() if line[0] == "-")
        if files != ["./usr/" + f for f in PACKAGED]:
            failures.append("the package holds %s" % files)
        name = run(["dpkg-deb", "-f", packages[0], "Package"]).stdout.decode().strip()
        if name != "tri2tec":
            failures.append("the package is named %r" % name)
        root = os.path.join(out, "root")
        run(["dpkg-deb", "-x", packages[0], root])
        program = os.path.join(root, "usr", "bin", "tri2tec")
        failures += stripped_failures(program, build)
        failures += converts_example(program, source)
        checker = os.path.join(root, "usr", "bin", "tri2tec-check")
        failures += stripped_failures(checker, build)
        failures += checks_examples(checker, source)
        complaints = lintian_complaints(packages[0], lenient)
        if complaints is None:
            if os.environ.get("CI"):
                # CI installs lintian; a skip there would hide a broken install.
                failures.append("lintian is missing although CI installs it")
        else:
            failures += complaints
        if failures:
            print("FAILED:\n" + "\n".join(failures))
            return 1
        if complaints is None:
            print("SKIPPED: lintian is not installed (Debian: lintian)")
            return SKIP
        return 0
    finally:
        shutil.rmtree(out, ignore_errors=True)


ZIPPED = ["LICENSE.txt", "example/plate.e", "example/plate.n", "example/plate.tec",
          "tri2tec-check.exe", "tri2tec-check.txt", "tri2tec.exe", "tri2tec.txt"]


def check_zip(cpack, build, source):
    out = tempfile.mkdtemp(prefix="tri2tec-zip-")
    try:
        result = run([cpack, "--config", os.path.join(build, "CPackConfig.cmake"), "-B", out])
        packages = glob.glob(os.path.join(out, "*.zip"))
        if result.returncode != 0 or len(packages) != 1:
            print("FAILED: cpack made %s\n%s%s" % (packages, result.stdout.decode(),
                                                   result.stderr.decode()))
            return 1
        failures = []
        with zipfile.ZipFile(packages[0]) as z:
            names = sorted(n for n in z.namelist() if not n.endswith("/"))
            top = os.path.basename(packages[0])[:-len(".zip")] + "/"
            if names != [top + n for n in ZIPPED]:
                failures.append("the zip holds %s, expected %s under %s" % (names, ZIPPED, top))
            z.extractall(out)
        root = os.path.join(out, top)
        for name in ("tri2tec.txt", "tri2tec-check.txt", "LICENSE.txt"):
            path = os.path.join(root, name)
            data = open(path, "rb").read() if os.path.isfile(path) else b""
            if not data or data.count(b"\n") != data.count(b"\r\n"):
                failures.append("%s has lines that do not end in CR LF" % name)
        with open(os.path.join(source, "LICENSE"), "rb") as f:
            path = os.path.join(root, "LICENSE.txt")
            if not os.path.isfile(path) or \
                    open(path, "rb").read().replace(b"\r\n", b"\n") != f.read():
                failures.append("LICENSE.txt is not LICENSE")
        page = os.path.join(root, "tri2tec.txt")
        if os.path.isfile(page):
            text = open(page, "rb").read().decode("ascii", "replace").replace("\r\n", "\n")
            failures += text_failures("tri2tec.txt", text)
        page = os.path.join(root, "tri2tec-check.txt")
        if os.path.isfile(page):
            text = open(page, "rb").read().decode("ascii", "replace").replace("\r\n", "\n")
            failures += text_failures("tri2tec-check.txt", text, checker=True)
        for name in ("plate.e", "plate.n", "plate.tec"):
            with open(os.path.join(source, "examples", name), "rb") as f:
                path = os.path.join(root, "example", name)
                if not os.path.isfile(path) or open(path, "rb").read() != f.read():
                    failures.append("example/%s is not examples/%s" % (name, name))
        failures += converts_example(os.path.join(root, "tri2tec.exe"), source)
        failures += checks_examples(os.path.join(root, "tri2tec-check.exe"), source)
        if failures:
            print("FAILED:\n" + "\n".join(failures))
            return 1
        return 0
    finally:
        shutil.rmtree(out, ignore_errors=True)


if __name__ == "__main__":
    mode, tool, build_dir, source_dir = sys.argv[1:5]
    lenient = "--sanitized" in sys.argv[5:] or "--foreign" in sys.argv[5:]
    if mode == "zip":
        sys.exit(check_zip(tool, build_dir, source_dir))
    check = {"prefix": check_prefix, "package": check_package}[mode]
    sys.exit(check(tool, build_dir, source_dir, lenient))
