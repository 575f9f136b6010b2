#!/usr/bin/env python3
"""Runs the sessions that README.md shows and compares what a terminal shows.

A session is a fenced code block whose first line is a command after "$ ":

  $ tri2tec ROOT            the program on the meshes in examples/
  $ tri2tec ROOT; echo $?   the same, then its exit status on a line
  $ make run                what `make run` prints of the program: the lines
                            after a line "..." (CMake's own), from
                            `tri2tec plate` in examples/
  $ for ...                 a bash command line that runs the program (a
                            loop over the meshes), tri2tec on its path
  $ tri2tec-check ...       the checker, on the meshes in examples/

and the lines after the command are what the terminal shows. Each runs in a
copy of examples/ with standard output and standard error on one terminal
(a pseudo-terminal), so that the lines come in the order a user sees them;
the carriage returns that the program and the terminal write are left out,
as the README's lines cannot show them. The README must hold at least the
two sessions a new user meets: `make run` and one that ends in an error; and
its first commands, the set-up that a new user types, must be `make run` and
`make test`, alone in the first block of commands.

Usage: check_readme.py PROGRAM CHECKER SOURCE_DIR
Exit status 0 passed, 1 failed.
"""
import os
import pty
import re
import shlex
import shutil
import subprocess
import sys
import tempfile


def sessions(readme):
    """(line number, command, shown lines) of each session in the README."""
    found = []
    for match in re.finditer(r"^```[a-z]*\n(.*?)^```$", readme, re.M | re.S):
        lines = match.group(1).split("\n")[:-1]
        if lines and lines[0].startswith("$ "):
            found.append((readme.count("\n", 0, match.start()) + 1, lines[0][2:], lines[1:]))
    return found


def first_commands(readme):
    """The commands of the README's first block of shell commands, without
    their comments."""
    match = re.search(r"^```sh\n(.*?)^```$", readme, re.M | re.S)
    if not match:
        return []
    return [line.split("#")[0].strip() for line in match.group(1).split("\n")
            if line.split("#")[0].strip()]


def on_terminal(command, cwd):
    """What a terminal shows of command's run (without carriage returns), and
    the exit status."""
    leader, follower = pty.openpty()
    try:
        process = subprocess.Popen(command, cwd=cwd, stdin=subprocess.DEVNULL, stdout=follower,
                                   stderr=follower)
    finally:
        os.close(follower)
    shown = b""
    while True:
        try:
            data = os.read(leader, 65536)
        except OSError:  # EIO: the program and its terminal are gone
            break
        if not data:
            break
        shown += data
    os.close(leader)
    status = process.wait(timeout=60)
    return shown.replace(b"\r", b"").decode(), status


def check(programs, examples, command, shown):
    """Failures of one session."""
    if command == "make run":
        if "..." not in shown:
            return ["the make run session has no line ... for CMake's lines"]
        shown = shown[shown.index("...") + 1:]
        command = "tri2tec plate"
    with_status = command.endswith("; echo $?")
    loop = command.startswith("for ")
    words = [] if loop else shlex.split(command[:-len("; echo $?")] if with_status else command)
    if not loop and words[0] not in programs:
        return ["cannot run %r" % command]
    work = tempfile.mkdtemp(prefix="tri2tec-readme-")
    try:
        work_examples = os.path.join(work, "examples")
        shutil.copytree(examples, work_examples)
        if loop:
            # The program under its own name, alone on the front of the path.
            path = os.path.join(work, "bin")
            os.mkdir(path)
            os.symlink(programs["tri2tec"], os.path.join(path, "tri2tec"))
            run = ["env", "PATH=%s:%s" % (path, os.environ.get("PATH", "/usr/bin:/bin")),
                   "bash", "--norc", "--noprofile", "-c", command]
        else:
            run = [programs[words[0]]] + words[1:]
        text, status = on_terminal(run, work_examples)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    got = text.split("\n")
    if got[-1] == "":
        got.pop()
    if with_status:
        got.append(str(status))
    elif status != 0:
        return ["%r ended with status %d" % (command, status)]
    if got != shown:
        return ["%r shows\n    %s\n  the README says\n    %s"
                % (command, "\n    ".join(map(repr, got)), "\n    ".join(map(repr, shown)))]
    return []


def main():
    programs = {"tri2tec": os.path.abspath(sys.argv[1]),
                "tri2tec-check": os.path.abspath(sys.argv[2])}
    source = sys.argv[3]
    with open(os.path.join(source, "README.md")) as f:
        readme = f.read()
    found = sessions(readme)
    failures = []
    if first_commands(readme) != ["make run", "make test"]:
        failures.append("the README's first commands are %r, not make run and make test"
                        % first_commands(readme))
    commands = [command for _, command, _ in found]
    if "make run" not in commands:
        failures.append("the README shows no make run session")
    if not any(command.endswith("; echo $?") for command in commands):
        failures.append("the README shows no session that ends in an error status")
    for line, command, shown in found:
        failures += ["README.md:%d: %s" % (line, failure)
                     for failure in check(programs, os.path.join(source, "examples"), command,
                                          shown)]
    if failures:
        print("FAILED:\n" + "\n".join(failures))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
