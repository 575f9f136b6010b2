#!/usr/bin/env python3
"""Runs the real program on one case directory and compares everything it did.

A case directory holds:
  args            arguments, one a line (an empty line is an empty argument);
                  no file: no arguments
  stdin           standard input (no file: empty)
  stdin-file      standard input is this path of the work directory, opened for
                  reading: a file that setup made, or . for the directory itself
  stdout-file     standard output is this path of the work directory (or an
                  absolute path, such as /dev/full), opened for writing;
                  expect.stdout is then what reached it, which is none
  setup           shell commands run in the work directory before the run; a
                  FIFO it makes is compared by kind, never opened, so a writer
                  it starts in the background feeds the program alone (give
                  the writer a time limit, in case the program never opens it)
                  and a reader it starts there reads what the program writes
  await-setup     the run is over only when what setup started in the
                  background has ended too (within 30 seconds): a reader of a
                  FIFO has then written out all it read, for expect.NAME
  close-fds       descriptor numbers to close in the program (for example 1)
  memory-limit    megabytes of address space the program may have (not
                  applied with --sanitized: the sanitizers reserve far more;
                  a case that expects status 1 is then skipped)
  as-nobody       run as an unprivileged user (root bypasses file permissions)
  umask           the program's umask, in octal (no file: the tester's own)
  requires        what else the case needs of the system, one a line (fifos,
                  file-modes, links, devices, case-sensitive-names); a target that lacks one of
                  these, or what memory-limit (address-space-limit),
                  close-fds (closed-descriptors), as-nobody (other-user) or
                  umask (umask) ask for, skips the case with its reason (see
                  support/target.py, which also runs the program through the
                  target's emulator)
  README          what the case shows
  expect.stdout   standard output, byte for byte (no file: nothing)
  expect.stderr   standard error, byte for byte (no file: nothing)
  expect.status   the exit status (no file: 0)
  expect.STREAM.TARGET
                  the same for one target (support/target.py), in place of
                  expect.STREAM: where the message is the system's own error
                  text, the text that target gives
  expect.NAME     file NAME after the run, byte for byte; an existing file keeps
                  its permissions, a created one gets 0600 (where the target
                  has permission bits)
  anything else   an input file (or directory), copied with its permissions

Every file the run leaves behind is checked: an expected one byte for byte,
every other one unchanged (content, permissions, kind), and nothing new.

Usage: run_case.py PROGRAM CASE_DIR [--update] [--sanitized]
Exit status 0 passed, 1 failed, 77 skipped.
"""
import ctypes
import os
import resource
import shutil
import stat
import subprocess
import sys
import tempfile
import time

CONTROL = {"args", "stdin", "stdin-file", "stdout-file", "setup", "await-setup", "close-fds", "memory-limit",
           "as-nobody", "umask", "requires", "README"}
# What a control file asks of the system.
IMPLIED = {"memory-limit": "address-space-limit", "close-fds": "closed-descriptors",
           "as-nobody": "other-user", "umask": "umask"}
SKIP = 77
BACKGROUND_SECONDS = 30


def adopt_orphans():
    """Makes this process the parent of every process that a child leaves
    behind, so that what setup starts in the background can be waited for."""
    pr_set_child_subreaper = 36
    try:
        return ctypes.CDLL(None).prctl(pr_set_child_subreaper, 1, 0, 0, 0) == 0
    except (OSError, AttributeError):  # not Linux
        return False


def await_orphans(seconds):
    """Waits until every adopted process has ended; False when some are
    still running after `seconds`."""
    end = time.monotonic() + seconds
    while True:
        try:
            pid, _ = os.waitpid(-1, os.WNOHANG)
        except ChildProcessError:
            return True
        if pid == 0:
            if time.monotonic() > end:
                return False
            time.sleep(0.01)
STREAMS = ("expect.stdout", "expect.stderr", "expect.status")

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "support"))
import target  # noqa: E402


def snapshot(root):
    """Kind, permissions and content of everything below root."""
    seen = {}
    for base, dirs, files in os.walk(root):
        for name in dirs + files:
            path = os.path.join(base, name)
            rel = os.path.relpath(path, root)
            st = os.lstat(path)
            if stat.S_ISLNK(st.st_mode):
                seen[rel] = ("link", os.readlink(path))
            elif stat.S_ISDIR(st.st_mode):
                seen[rel] = ("dir", stat.S_IMODE(st.st_mode))
            elif stat.S_ISFIFO(st.st_mode):
                seen[rel] = ("fifo", stat.S_IMODE(st.st_mode))
            else:
                with open(path, "rb") as f:
                    seen[rel] = ("file", stat.S_IMODE(st.st_mode), f.read())
    return seen


def setup_environment(tools):
    """The environment for a case's setup: its python3 is the interpreter that
    runs this script, with the same options, not whatever PATH finds first (a
    version manager's shim would start another interpreter each time)."""
    python3 = os.path.join(tools, "python3")
    with open(python3, "w") as f:
        f.write("#!/bin/sh\nexec '%s'%s \"$@\"\n"
                % (sys.executable.replace("'", "'\\''"), " -S" if sys.flags.no_site else ""))
    os.chmod(python3, 0o755)
    return dict(os.environ, PATH=tools + os.pathsep + os.environ.get("PATH", os.defpath))


def expectation(case, name):
    """The path of the case's expectation NAME: the target's own where the case has one."""
    own = os.path.join(case, name + "." + target.name())
    return own if os.path.exists(own) else os.path.join(case, name)


def read(path, default=None):
    if not os.path.exists(path):
        return default
    with open(path, "rb") as f:
        return f.read()


def shown(data, limit=2000):
    text = repr(data)
    return text if len(text) <= limit else text[:limit] + "..."


# Under wine, a run can fail before the program does anything: when wine's
# own connection to its server breaks on a loaded machine (its standard
# error then begins with this), or when wine refuses the start outright and
# ends with status 1 having written nothing at all. The program itself never
# ends so: every status 1 of its own comes with a report on standard error.
# Such a run says nothing of the program, and the case is run once more,
# unless nothing at all and status 1 is what the case expects.
WINE_CLIENT_ERROR = b"wine client error:"
TRY_AGAIN = -1


def refused_by_wine(run, case):
    if target.name() != "windows":
        return None
    if run.stderr.startswith(WINE_CLIENT_ERROR):
        return shown(run.stderr.strip())
    silent = (b"", b"", b"1")
    expected = tuple(read(expectation(case, name), b"").strip() for name in STREAMS)
    if (run.stdout, run.stderr, b"%d" % run.returncode) == silent and expected != silent:
        return "wine ended with status 1 and no output: the program never ran"
    return None


def main():
    status = run_case()
    if status == TRY_AGAIN:
        print("note: wine did not start the program; the case is run once more")
        status = run_case()
    if status == TRY_AGAIN:
        print("FAILED: wine did not start the program twice")
        status = 1
    return status


def run_case():
    program, case = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    update = "--update" in sys.argv[3:]
    sanitized = "--sanitized" in sys.argv[3:]
    entries = sorted(os.listdir(case))

    needs = [IMPLIED[name] for name in entries if name in IMPLIED]
    needs += read(os.path.join(case, "requires"), b"").decode().split()
    lacking = target.missing(needs)
    if lacking:
        print("SKIPPED: needs %s" % lacking)
        return SKIP

    as_nobody = "as-nobody" in entries
    await_setup = "await-setup" in entries
    if await_setup and not adopt_orphans():
        print("SKIPPED: cannot wait for what setup starts in the background (needs Linux)")
        return SKIP
    command = []
    if as_nobody and os.geteuid() == 0:
        setpriv = shutil.which("setpriv")
        if not setpriv:
            print("SKIPPED: needs setpriv to run as an unprivileged user")
            return SKIP
        command = [setpriv, "--reuid=nobody", "--regid=nogroup", "--clear-groups"]

    args_data = read(os.path.join(case, "args"))
    args = [] if args_data is None else args_data.split(b"\n")
    if args and args[-1] == b"" and args_data.endswith(b"\n"):
        args.pop()
    command += target.command(program) + args
    stdin_data = read(os.path.join(case, "stdin"), b"")
    closed = [int(n) for n in read(os.path.join(case, "close-fds"), b"").split()]
    stdin_file = read(os.path.join(case, "stdin-file"), b"").strip()
    stdout_file = read(os.path.join(case, "stdout-file"), b"").strip()
    limit = int(read(os.path.join(case, "memory-limit"), b"0").strip() or b"0")
    umask_text = read(os.path.join(case, "umask"), b"").strip()
    umask = int(umask_text, 8) if umask_text else None
    if limit and sanitized:
        # A run that must run out of memory cannot be shown without the limit.
        if read(os.path.join(case, "expect.status"), b"0").strip() == b"1":
            print("SKIPPED: the sanitizers reserve more memory than this case's limit allows")
            return SKIP
        print("note: memory-limit not applied to a sanitized program")
        limit = 0

    work = tempfile.mkdtemp(prefix="tri2tec-case-")
    tools = None
    try:
        os.chmod(work, 0o777)
        for name in entries:
            if name in CONTROL or name.startswith("expect."):
                continue
            source = os.path.join(case, name)
            if os.path.isdir(source):
                shutil.copytree(source, os.path.join(work, name), symlinks=True)
            else:
                shutil.copy2(source, os.path.join(work, name))
        if "setup" in entries:
            tools = tempfile.mkdtemp(prefix="tri2tec-case-tools-")
            subprocess.run(["sh", os.path.join(case, "setup")], cwd=work, check=True,
                           env=setup_environment(tools))
        before = snapshot(work)

        def in_child():
            if umask is not None:
                os.umask(umask)
            if limit:
                size = limit * 1024 * 1024
                resource.setrlimit(resource.RLIMIT_AS, (size, size))
            for fd in closed:
                os.close(fd)

        stdin_fd = None
        if stdin_file:
            stdin_fd = os.open(os.path.join(work, os.fsdecode(stdin_file)), os.O_RDONLY)
        given = {"stdin": stdin_fd} if stdin_fd is not None else {"input": stdin_data}
        stdout_fd = None
        if stdout_file:
            stdout_fd = os.open(os.path.join(work, os.fsdecode(stdout_file)), os.O_WRONLY)
            given.update(stdout=stdout_fd, stderr=subprocess.PIPE)
        else:
            given.update(capture_output=True)
        try:
            run = subprocess.run(command, cwd=work, timeout=60,
                                 preexec_fn=in_child if closed or limit or umask is not None else None, **given)
        except subprocess.TimeoutExpired:
            print("FAILED: the program did not end within 60 seconds")
            return 1
        finally:
            if stdin_fd is not None:
                os.close(stdin_fd)
            if stdout_fd is not None:
                os.close(stdout_fd)
        if stdout_fd is not None:
            run.stdout = b""
        refused = None if update else refused_by_wine(run, case)
        if refused:
            print("note: %s" % refused)
            return TRY_AGAIN
        if await_setup and not await_orphans(BACKGROUND_SECONDS):
            print("FAILED: what setup started in the background did not end within %d seconds"
                  % BACKGROUND_SECONDS)
            return 1
        after = snapshot(work)

        expected_files = {name[len("expect."):]: read(os.path.join(case, name))
                          for name in entries if name.startswith("expect.")
                          and not any(name == s or name.startswith(s + ".") for s in STREAMS)}
        if update:
            def write(name, data):
                path = os.path.join(case, name)
                if data:
                    with open(path, "wb") as f:
                        f.write(data)
                elif os.path.exists(path):
                    os.remove(path)
            write("expect.stdout", run.stdout)
            write("expect.stderr", run.stderr)
            write("expect.status", b"" if run.returncode == 0 else b"%d\n" % run.returncode)
            for name in expected_files:
                entry = after.get(name)
                write("expect." + name, entry[2] if entry and entry[0] == "file" else b"")
            print("updated", case)
            return 0

        failures = []
        want_status = int(read(expectation(case, "expect.status"), b"0").strip() or b"0")
        if run.returncode != want_status:
            failures.append("exit status %d, expected %d" % (run.returncode, want_status))
        for stream, got in (("stdout", run.stdout), ("stderr", run.stderr)):
            want = read(expectation(case, "expect." + stream), b"")
            if got != want:
                failures.append("%s differs\n  got:      %s\n  expected: %s"
                                % (stream, shown(got), shown(want)))
        for name, want in expected_files.items():
            entry = after.get(name)
            if entry is None or entry[0] != "file":
                failures.append("%s was expected as a file, found %s"
                                % (name, "nothing" if entry is None else entry[0]))
            elif entry[2] != want:
                failures.append("%s differs\n  got:      %s\n  expected: %s"
                                % (name, shown(entry[2]), shown(want)))
            else:
                # Rewritten in place, never replaced; created for its owner only.
                old = before.get(name)
                want_mode = old[1] if old and old[0] == "file" else 0o600
                if entry[1] != want_mode and not target.missing(["file-modes"]):
                    failures.append("%s has permissions %o, expected %o"
                                    % (name, entry[1], want_mode))
        for name in sorted(set(before) | set(after)):
            if name in expected_files:
                continue
            if name not in after:
                failures.append("%s was removed" % name)
            elif name not in before:
                failures.append("%s was created" % name)
            elif before[name] != after[name]:
                failures.append("%s was changed" % name)
        if failures:
            print("FAILED: %s\n%s" % (case, "\n".join(failures)))
            return 1
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)
        if tools:
            shutil.rmtree(tools, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
