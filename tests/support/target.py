"""What the test scripts need to know about the target the program was built
for, from two variables that the test registration sets:

  TRI2TEC_TARGET    the target's name (no variable: native, this machine)
  TRI2TEC_EMULATOR  the command that runs the target's programs here, in
                    shell words (no variable: they run directly)

A case needs what its control files ask for (see run_case.py) and what its
`requires` file names, one a line. A target that cannot give one of those
skips the case with the reason in LACKS.
"""
import os
import shlex

# What each target cannot do here, and why.
LACKS = {
    "native": {},
    "arm64": {
        "address-space-limit":
            "under qemu-user a limit on the address space binds the emulator, whose "
            "translator alone takes over 128 MB of it, not the program",
    },
    "windows": {
        "address-space-limit":
            "wine reserves most of the address space for itself at start-up and cannot "
            "start under such a limit",
        "closed-descriptors":
            "a Windows program gets standard handles, not descriptors; under wine a "
            "closed descriptor is taken by wine's own files (missing and closed handles: "
            "the unit tests windows_standard_handles)",
        "other-user":
            "wine runs only as the owner of its prefix, and Windows grants access by "
            "access lists, not by user and permission bits",
        "umask": "Windows has no umask",
        "file-modes":
            "Windows has no permission bits, only access lists and a read-only "
            "attribute (the unit test connecting.read_only_file_is_read_with_read_access)",
        "fifos": "Windows file systems have no FIFOs",
        "case-sensitive-names": "names that differ only in case name one file on Windows",
    },
}


def name():
    return os.environ.get("TRI2TEC_TARGET") or "native"


def command(program):
    """The words that run PROGRAM on this target."""
    return shlex.split(os.environ.get("TRI2TEC_EMULATOR", "")) + [program]


def missing(needs):
    """The reason the first of NEEDS that this target lacks is lacking, else None."""
    lacks = LACKS.get(name())
    if lacks is None:
        raise SystemExit("FAILED: tests/support/target.py knows no target named %r" % name())
    for need in needs:
        if need in lacks:
            return "%s on %s: %s" % (need, name(), lacks[need])
    return None
