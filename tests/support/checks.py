"""Shared by the process tests written in Python: a check that records its
failure and goes on, and a program run that must succeed."""
import subprocess

FAILURES = []


def check(ok, what):
    """Records `what` as a failure (and prints it) unless ok."""
    if not ok:
        FAILURES.append(what)
        print("FAIL:", what)


def run(cmd, cwd, stdin=b""):
    """Standard output of cmd run in cwd with stdin; a non-zero exit raises."""
    r = subprocess.run(cmd, cwd=cwd, input=stdin, capture_output=True)
    if r.returncode != 0:
        raise RuntimeError(f"{cmd} in {cwd} exited {r.returncode}: {r.stderr.decode(errors='replace')}")
    return r.stdout.decode()
