#!/usr/bin/env python3
"""Types into an interactive bash on a terminal, Tab and all, and checks the
line that readline makes of each completion, then runs that line: the
program must get one word that names the mesh. Readline, not the completion
function, puts a word in place: after an opening quote it replaces what
follows the quote, and may replace the quote or add a closing one, so only a
real readline shows what a user gets.

Usage: typed_in_bash.py TRI2TEC TRI2TEC_CHECK COMPLETION_DIR
Exit status 0 passed, 1 failed, 77 skipped (no bash).
"""
import os
import pty
import re
import select
import shutil
import sys
import tempfile
import time

ELEMENT = "2\n0: 0 1 2 -1 -1 -1\n1: 0 2 3 -1 -1 -1\n"
NODE = "4\n0: 0.0 0.0 1\n1: 2.5 0.0 1\n2: 2.5 1.25 1\n3: -0.1 1.0 1\n"
ROOTS = ["plate", "my mesh", "my2", "it's", "e!x", "a$b", "o'k m"]

# What is typed (TAB for each Tab), the line readline then holds, and the
# root that running the line must convert or check. Typed on after a Tab,
# the word goes on from what the Tab left.
CASES = [
    ("tri2tec 'my m\t", "tri2tec '\"my mesh\"' ", "my mesh"),
    ("tri2tec 'my\t \t", "tri2tec '\"my mesh\"' ", "my mesh"),
    ("tri2tec 'my2\t", "tri2tec '\"my2\"' ", "my2"),
    ("tri2tec \"my m\t", "tri2tec \"'my mesh'\" ", "my mesh"),
    ("tri2tec \"'my\t \t", "tri2tec \"'my mesh'\" ", "my mesh"),
    ("tri2tec my\\ m\t", "tri2tec \"'my mesh'\" ", "my mesh"),
    ("tri2tec 'it\t", "tri2tec '\"it'\\''s\"' ", "it's"),
    ("tri2tec \"it\t", "tri2tec \"'it''s'\" ", "it's"),
    ("tri2tec it\t", "tri2tec \"it's\" ", "it's"),
    ("tri2tec 'e\t", "tri2tec '\"e!x\"' ", "e!x"),
    ("tri2tec \"e\t", "tri2tec \"'e\"\\!\"x'\" ", "e!x"),
    ("tri2tec e\t", "tri2tec e\\!x ", "e!x"),
    ("tri2tec 'a\t", "tri2tec '\"a$b\"' ", "a$b"),
    ("tri2tec \"a\t", "tri2tec \"'a\\$b'\" ", "a$b"),
    ("tri2tec 'o\t", "tri2tec '\"o'\\''k m\"' ", "o'k m"),
    ("tri2tec \"o\t", "tri2tec \"'o''k m'\" ", "o'k m"),
    ("tri2tec 'pl\t", "tri2tec '\"plate\"' ", "plate"),
    ("tri2tec pl\t", "tri2tec plate ", "plate"),
    ("tri2tec-check 'my m\t", "tri2tec-check 'my mesh' ", "my mesh"),
    ("tri2tec-check \"my m\t", "tri2tec-check \"my mesh\" ", "my mesh"),
    ("tri2tec-check my\\ m\t", "tri2tec-check my\\ mesh ", "my mesh"),
    ("tri2tec-check 'it\t", "tri2tec-check 'it'\\''s' ", "it's"),
    ("tri2tec-check \"it\t", "tri2tec-check \"it's\" ", "it's"),
    ("tri2tec-check 'o\t", "tri2tec-check 'o'\\''k m' ", "o'k m"),
    ("tri2tec-check \"e\t", "tri2tec-check e\\!x ", "e!x"),
    ("tri2tec-check 'a\t", "tri2tec-check 'a$b' ", "a$b"),
]

SHOW = "\x14"  # C-t, bound to write the line readline holds
CLEAR = "\x15"  # C-u, which empties it


class Shell:
    def __init__(self, cwd, path):
        environment = {"PATH": path, "HOME": cwd, "TERM": "dumb", "PS1": "$ ", "PS2": "> ",
                       "INPUTRC": "/dev/null", "LC_ALL": "C"}
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.chdir(cwd)
            os.execve(shutil.which("bash", path=path),
                      ["bash", "--norc", "--noprofile", "-i"], environment)
        self.seen = ""

    def send(self, text):
        os.write(self.fd, text.encode())

    def wait_for(self, pattern, seconds=20):
        """The first match of pattern in what the terminal shows next, and
        what it showed before it."""
        end = time.monotonic() + seconds
        while True:
            found = re.search(pattern, self.seen, re.S)
            if found:
                before, self.seen = self.seen[:found.start()], self.seen[found.end():]
                return found, before
            left = end - time.monotonic()
            if left <= 0 or not select.select([self.fd], [], [], left)[0]:
                raise TimeoutError("waited for %r; the terminal shows %r" % (pattern, self.seen))
            try:
                data = os.read(self.fd, 65536)
            except OSError:
                data = b""
            if not data:
                raise TimeoutError("bash ended; it showed %r" % self.seen)
            self.seen += data.decode("utf-8", "replace").replace("\r", "")

    def run(self, command):
        """Runs command: its exit status and what the terminal showed."""
        self.send(command + "; echo @@status$?@@\n")
        found, shown = self.wait_for(r"@@status(\d+)@@")
        return int(found.group(1)), shown

    def close(self):
        self.send("exit\n")
        try:
            os.waitpid(self.pid, 0)
        finally:
            os.close(self.fd)


def main():
    programs = {"tri2tec": os.path.abspath(sys.argv[1]),
                "tri2tec-check": os.path.abspath(sys.argv[2])}
    completions = os.path.abspath(sys.argv[3])
    if not shutil.which("bash"):
        print("SKIPPED: bash is not installed")
        return 77
    failures = []
    work = tempfile.mkdtemp(prefix="tri2tec-typed-")
    shell = None
    try:
        meshes = os.path.join(work, "meshes")
        path = os.path.join(work, "bin")
        os.mkdir(meshes)
        os.mkdir(path)
        for name, program in programs.items():
            os.symlink(program, os.path.join(path, name))
        for root in ROOTS:
            with open(os.path.join(meshes, root + ".e"), "w") as f:
                f.write(ELEMENT)
            with open(os.path.join(meshes, root + ".n"), "w") as f:
                f.write(NODE)
        shell = Shell(meshes, path + ":" + os.environ.get("PATH", "/usr/bin:/bin"))
        status, _ = shell.run("bind -x '\"\\C-t\": printf \"@@line[%%s]@@\\n\" \"$READLINE_LINE\"'"
                           " && . %s/tri2tec && . %s/tri2tec-check"
                           % (completions, completions))
        if status != 0:
            print("FAILED: bash could not load the completions")
            return 1
        for typed, line, root in CASES:
            shell.send(typed + SHOW)
            got = shell.wait_for(r"@@line\[(.*?)\]@@\n")[0].group(1)
            shell.send(CLEAR)
            if got != line:
                failures.append("typed %r: readline made %r, expected %r" % (typed, got, line))
                continue
            plot = os.path.join(meshes, root + ".tec")
            if os.path.exists(plot):
                os.remove(plot)
            status, shown = shell.run(line.rstrip())
            if line.startswith("tri2tec-check "):
                converted = status == 0 and "%s: 2 cells, 4 nodes: no defects" % root in shown
            else:
                converted = (status == 0 and os.path.exists(plot)
                             and "# of cells :           2" in shown)
            if not converted:
                failures.append("%r (typed %r) did not %s %r: status %d" % (
                    line, typed, "check" if line.startswith("tri2tec-check") else "convert",
                    root, status))
    except TimeoutError as e:
        failures.append(str(e))
    finally:
        if shell:
            shell.close()
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        print("FAILED:\n" + "\n".join(failures))
        return 1
    print("%d completions typed in bash, each run as one word" % len(CASES))
    return 0


if __name__ == "__main__":
    sys.exit(main())
