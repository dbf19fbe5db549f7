#!/usr/bin/python3
"""Runs one golden whole-program case and compares everything it leaves.

Usage: run_case.py PROGRAM CASE_DIR

A case folder holds:
  in/               copied into a fresh empty directory before the run
  setup             optional bash script, run there after the copy
  args              optional, one command-line argument per line
  stdin             optional, fed to standard input (else /dev/null)
  user              optional, "nobody": run as uid/gid 65534
  expected/stdout   exact bytes of standard output
  expected/stderr   exact first line of standard error, or empty for none
  expected/status   exit status in decimal
  expected/files/   every regular file left afterwards, byte for byte

@DIR@ in expected/stdout and expected/stderr stands for the run directory.
Exit status: 0 when everything matches, 1 on a mismatch, 2 when the case
itself is broken (missing parts, setup failure, unknown user).
Set GOLDEN_KEEP=1 to keep the run directory of a failing case.
"""

import difflib
import os
import shutil
import stat
import subprocess
import sys
import tempfile

NOBODY = 65534
TIMEOUT = 120  # seconds; a hung program is a failure, not a stuck suite


class CaseError(Exception):
    """The case folder is unusable (as opposed to the program misbehaving)."""


def visible(text):
    """One line per record with blanks and line ends made visible."""
    out = []
    for line in text.splitlines(keepends=True):
        body = line.rstrip("\n")
        body = body.replace(" ", "\u00b7").replace("\t", "\u2192").replace("\r", "\u240d")
        out.append(body + ("\u23ce" if line.endswith("\n") else "") + "\n")
    return out


def decode(data):
    try:
        return data.decode("utf-8")
    except UnicodeDecodeError:
        # Keep every byte visible: undecodable ones as \xNN escapes.
        return data.decode("utf-8", errors="backslashreplace")


def diff(label, expected, actual):
    lines = difflib.unified_diff(
        visible(decode(expected)), visible(decode(actual)),
        fromfile="expected/" + label, tofile="actual/" + label, lineterm="\n")
    text = "".join(lines)
    if not text:  # differ only in ways the view hides (should not happen)
        text = "expected %r\nactual   %r\n" % (expected, actual)
    return text


def read_bytes(path, default=None):
    if not os.path.exists(path):
        if default is None:
            raise CaseError("missing " + path)
        return default
    with open(path, "rb") as f:
        return f.read()


def regular_files(root):
    """Relative path -> bytes of every regular file under root.

    Symlinks (to files or directories) are not followed and not compared."""
    found = {}
    for dirpath, dirnames, filenames in os.walk(root, followlinks=False):
        for name in filenames + dirnames:
            full = os.path.join(dirpath, name)
            st = os.lstat(full)
            if stat.S_ISREG(st.st_mode):
                with open(full, "rb") as f:
                    found[os.path.relpath(full, root)] = f.read()
    return found


def substitute(data, rundir):
    """The expected bytes with @DIR@ replaced: both spellings of the dir."""
    spellings = {rundir, os.path.realpath(rundir)}
    return [data.replace(b"@DIR@", s.encode()) for s in sorted(spellings)]


def reachable_copy(program, scratch):
    """A path of the program that uid 65534 can execute."""
    path = os.path.realpath(program)
    ok = True
    d = os.path.dirname(path)
    while True:
        if not os.stat(d).st_mode & stat.S_IXOTH:
            ok = False
        parent = os.path.dirname(d)
        if parent == d:
            break
        d = parent
    if ok and os.stat(path).st_mode & stat.S_IXOTH:
        return path
    copy = os.path.join(scratch, os.path.basename(path))
    shutil.copy2(path, copy)
    os.chmod(copy, 0o755)
    return copy


def make_reachable(path):
    """Lets others traverse every parent of path and the path itself."""
    os.chmod(path, 0o755)
    d = os.path.dirname(path)
    while d and d != "/":
        if not os.stat(d).st_mode & stat.S_IXOTH:
            raise CaseError("%s is not reachable by uid %d" % (d, NOBODY))
        d = os.path.dirname(d)


def remove_tree(path):
    def retry(func, p, _exc):
        os.chmod(os.path.dirname(p), 0o755)
        if os.path.isdir(p) and not os.path.islink(p):
            os.chmod(p, 0o755)
        func(p)
    shutil.rmtree(path, onerror=retry)


def run(program, case):
    if not os.path.isdir(case):
        raise CaseError("no case folder " + case)
    if not os.path.isdir(os.path.join(case, "expected")):
        raise CaseError("case has no expected/ folder (incomplete?): " + case)
    exp_stdout = read_bytes(os.path.join(case, "expected", "stdout"))
    exp_stderr = read_bytes(os.path.join(case, "expected", "stderr"))
    if exp_stderr.endswith(b"\n"):
        exp_stderr = exp_stderr[:-1]
    if b"\n" in exp_stderr:
        raise CaseError("expected/stderr must hold one line")
    try:
        exp_status = int(read_bytes(os.path.join(case, "expected", "status")).strip())
    except ValueError:
        raise CaseError("expected/status is not a decimal number")
    exp_dir = os.path.join(case, "expected", "files")
    exp_files = regular_files(exp_dir) if os.path.isdir(exp_dir) else {}

    args = []
    if os.path.exists(os.path.join(case, "args")):
        text = read_bytes(os.path.join(case, "args")).decode("utf-8")
        args = text.split("\n")
        if args and args[-1] == "":
            args.pop()
    user = None
    if os.path.exists(os.path.join(case, "user")):
        user = read_bytes(os.path.join(case, "user")).decode().strip()
        if user != "nobody":
            raise CaseError("unknown user %r (only 'nobody' is supported)" % user)
    stdin_path = os.path.join(case, "stdin")
    if not os.path.exists(stdin_path):
        stdin_path = os.devnull

    scratch = tempfile.mkdtemp(prefix="golden-")
    rundir = os.path.join(scratch, "run")
    os.mkdir(rundir)
    failed = True
    try:
        indir = os.path.join(case, "in")
        if os.path.isdir(indir):
            subprocess.run(["cp", "-a", indir + "/.", rundir + "/"], check=True)
        prog = os.path.realpath(program)
        command = [prog] + args
        if user is not None:
            make_reachable(scratch)
            make_reachable(rundir)
            prog = reachable_copy(program, scratch)
            command = ["setpriv", "--reuid=%d" % NOBODY, "--regid=%d" % NOBODY,
                       "--clear-groups", prog] + args
        setup = os.path.join(case, "setup")
        if os.path.exists(setup):
            env = dict(os.environ, GOLDEN_CASE=os.path.realpath(case))
            r = subprocess.run(["bash", os.path.realpath(setup)], cwd=rundir, env=env,
                               stdin=subprocess.DEVNULL, capture_output=True)
            if r.returncode != 0:
                raise CaseError("setup failed (%d): %s" % (r.returncode, decode(r.stderr)))
        with open(stdin_path, "rb") as fin:
            try:
                r = subprocess.run(command, cwd=rundir, stdin=fin, capture_output=True,
                                   timeout=TIMEOUT)
            except subprocess.TimeoutExpired:
                print("FAIL: the program did not finish within %d s" % TIMEOUT)
                return 1
        problems = []
        if r.returncode != exp_status:
            problems.append("exit status: expected %d, got %d" % (exp_status, r.returncode))
        if r.stdout not in substitute(exp_stdout, rundir):
            want = substitute(exp_stdout, rundir)[0]
            problems.append(diff("stdout", want, r.stdout))
        first = r.stderr.split(b"\n", 1)[0]
        if exp_stderr == b"":
            if r.stderr != b"":
                problems.append("standard error should be empty, got:\n" + decode(r.stderr))
        elif first not in substitute(exp_stderr, rundir):
            problems.append("first line of standard error:\n  expected %s\n  actual   %s"
                            % (decode(substitute(exp_stderr, rundir)[-1]), decode(first)))
        got_files = regular_files(rundir)
        for name in sorted(set(exp_files) - set(got_files)):
            problems.append("missing file: " + name)
        for name in sorted(set(got_files) - set(exp_files)):
            problems.append("unexpected file: %s (%d bytes)" % (name, len(got_files[name])))
        for name in sorted(set(exp_files) & set(got_files)):
            if exp_files[name] != got_files[name]:
                problems.append(diff("files/" + name, exp_files[name], got_files[name]))
        if problems:
            print("FAIL: %s (%s)" % (case, program))
            for p in problems:
                print(p.rstrip("\n"))
            if r.stderr and exp_stderr != b"":
                print("standard error was:\n" + decode(r.stderr).rstrip("\n"))
            return 1
        failed = False
        print("ok: %s" % case)
        return 0
    finally:
        if failed and os.environ.get("GOLDEN_KEEP"):
            print("run directory kept: " + rundir)
        else:
            remove_tree(scratch)


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    try:
        return run(argv[1], argv[2])
    except CaseError as e:
        print("BROKEN CASE: %s" % e)
        return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
