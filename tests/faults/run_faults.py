#!/usr/bin/python3
"""Fault injection for the whole programs: outputs that cannot be written,
inputs that cannot be read, a standard input that is closed, empty, binary
or cut short, and signals while plystak waits at a prompt.

    run_faults.py --bin-dir BUILD --examples DIR --list
    run_faults.py --bin-dir BUILD --examples DIR --case NAME

Each case runs one program in a fresh directory holding example inputs
(and, for plystak, an earlier POSCAR; for the matchers, earlier matrix
files) and checks:
  - standard output: exactly what a run without the fault prints, up to the
    statement that fails (the programs print a known number of console
    records before it: the 11-line banner, each cell's report, the prompts);
  - the first line of standard error;
  - the exit status;
  - the regular files left: every file that was there before is byte for
    byte unchanged unless the program was to write it, and no other file
    appears except the ones named by the case.
Standard library only.
"""
import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

NOBODY = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]

GOOD_STDIN = b"15\n3.3\n0 0 0\n0 0 0\n"
OLD_POSCAR = b"an earlier POSCAR\nthat a failing run must leave alone\n"
OLD_TRAN_A1 = b"earlier TRAN_A1\n"
OLD_TRAN_B1 = b"earlier TRAN_B1\n"

CELLFIT_IN = ["02_Graphene_POSCAR", "02_MoS2_POSCAR"]
ORTHOFIT_IN = ["03_black_P_POSCAR", "03_Graphene_POSCAR_rect"]
PLYSTAK_IN = ["SUPERCELL_A.vasp", "SUPERCELL_B.vasp"]

# Console records before each point of a run, from the order of the runs:
# the banner is 11 records (plystak adds an empty one); a matcher's cell A
# report is 3 records in cellfit (name, two lengths) and 7 in orthofit
# (name, scale, three vectors, two lengths), cell B 3 in both; cellfit
# prints the mismatch, then per match one line before writing TRAN_A<n>.
# plystak: prompt 1 is record 13, prompt 2 record 14; a layer report is 7
# records plus one per species (A: graphene, 1 species; B: MoS2, 2); A's
# prompt follows A's report, then the record "9".
CELLFIT_BEFORE_A = 11
CELLFIT_BEFORE_B = 14
CELLFIT_FIRST_MATCH = 19
ORTHOFIT_BEFORE_A = 11
ORTHOFIT_BEFORE_B = 18
PLY_PROMPT_1 = 13
PLY_PROMPT_2 = 14
PLY_BEFORE_A = 14
PLY_PROMPT_A = PLY_BEFORE_A + 8 + 1
PLY_BEFORE_B = PLY_PROMPT_A + 1
ALL = None


def report(n, unit, name, text):
    messages = {
        9: "permission to access file denied",
        24: "end-of-file during read",
        29: "file not found",
        30: "open failure",
        38: "error during write",
        39: "error during read",
        59: "list-directed I/O syntax error",
    }
    return "textio: severe (%d): %s, unit %d, file %s" % (n, messages[n], unit, name) if text is None else text


def case(name, prog, **kw):
    c = {
        "name": name,
        "prog": prog,
        "inputs": {"cellfit": CELLFIT_IN, "orthofit": ORTHOFIT_IN, "plystak": PLYSTAK_IN}[prog],
        # files present before the run that the run must not change
        "earlier": {"POSCAR": OLD_POSCAR} if prog == "plystak" else {"TRAN_A1": OLD_TRAN_A1, "TRAN_B1": OLD_TRAN_B1},
        "setup": None,
        "user": None,
        "stdin": GOOD_STDIN if prog == "plystak" else b"",
        "keep": ALL,
        "stderr": "",
        "status": 0,
        "created": {},  # new regular files the run leaves: name -> bytes
        "dropped": [],  # files the setup removes or replaces
        "signal": None,
    }
    c.update(kw)
    return c


def symlink(target, name):
    def setup(d):
        p = os.path.join(d, name)
        if os.path.lexists(p):
            os.remove(p)
        os.symlink(target, p)
    return setup


def directory(name):
    def setup(d):
        p = os.path.join(d, name)
        if os.path.lexists(p):
            os.remove(p)
        os.mkdir(p)
    return setup


def chmod(name, mode):
    def setup(d):
        os.chmod(os.path.join(d, name) if name else d, mode)
    return setup


def both(*fs):
    def setup(d):
        for f in fs:
            f(d)
    return setup


def dev_full_poscar(d):
    os.remove(os.path.join(d, "POSCAR"))
    os.symlink("/dev/full", os.path.join(d, "POSCAR"))


CASES = [
    # ---- outputs that cannot be written ---------------------------------
    case("plystak_poscar_dev_full", "plystak", setup=dev_full_poscar, dropped=["POSCAR"],
         stderr=report(38, 20, "@DIR@/POSCAR", None), status=38),
    case("plystak_poscar_directory", "plystak", setup=directory("POSCAR"), dropped=["POSCAR"],
         stderr=report(30, 20, "@DIR@/POSCAR", None), status=30),
    case("plystak_dir_not_writable", "plystak", user="nobody", earlier={},
         setup=chmod("", 0o555), stderr=report(9, 20, "@DIR@/POSCAR", None), status=9),
    case("cellfit_tran_a1_dev_full", "cellfit", setup=symlink("/dev/full", "TRAN_A1"), dropped=["TRAN_A1"],
         keep=CELLFIT_FIRST_MATCH, stderr=report(38, 19, "@DIR@/TRAN_A1", None), status=38),
    case("cellfit_tran_a1_directory", "cellfit", setup=directory("TRAN_A1"), dropped=["TRAN_A1"],
         keep=CELLFIT_FIRST_MATCH, stderr=report(30, 19, "@DIR@/TRAN_A1", None), status=30),
    case("cellfit_dir_not_writable", "cellfit", user="nobody", earlier={},
         setup=chmod("", 0o555), keep=CELLFIT_FIRST_MATCH,
         stderr=report(9, 19, "@DIR@/TRAN_A1", None), status=9),
    case("orthofit_tran_a1_dev_full", "orthofit", setup=symlink("/dev/full", "TRAN_A1"), dropped=["TRAN_A1"],
         keep="through:ntot is", stderr=report(38, 19, "@DIR@/TRAN_A1", None), status=38),

    # ---- inputs that cannot be read -------------------------------------
    case("cellfit_input_directory", "cellfit", setup=directory("02_Graphene_POSCAR"),
         dropped=["02_Graphene_POSCAR"], keep=CELLFIT_BEFORE_A,
         stderr=report(30, 17, "@DIR@/02_Graphene_POSCAR", None), status=30),
    case("orthofit_input_b_directory", "orthofit", setup=directory("03_Graphene_POSCAR_rect"),
         dropped=["03_Graphene_POSCAR_rect"], keep=ORTHOFIT_BEFORE_B,
         stderr=report(30, 18, "@DIR@/03_Graphene_POSCAR_rect", None), status=30),
    case("plystak_input_directory", "plystak", setup=directory("SUPERCELL_B.vasp"),
         dropped=["SUPERCELL_B.vasp"], keep=PLY_BEFORE_B,
         stderr=report(30, 18, "@DIR@/SUPERCELL_B.vasp", None), status=30),
    # unreadable for the user: the read-only retry is refused too
    case("cellfit_input_unreadable", "cellfit", user="nobody", setup=chmod("02_MoS2_POSCAR", 0o000),
         keep=CELLFIT_BEFORE_B, stderr=report(9, 18, "@DIR@/02_MoS2_POSCAR", None), status=9),
    case("plystak_input_unreadable", "plystak", user="nobody", setup=chmod("SUPERCELL_A.vasp", 0o000),
         keep=PLY_BEFORE_A, stderr=report(9, 17, "@DIR@/SUPERCELL_A.vasp", None), status=9),
    # read-only inputs for the user: the read-only retry succeeds, the run ends normally
    case("plystak_inputs_read_only", "plystak", user="nobody", earlier={},
         setup=both(chmod("", 0o777), chmod("SUPERCELL_A.vasp", 0o444), chmod("SUPERCELL_B.vasp", 0o444)),
         created={"POSCAR": "reference"}),
    # a dangling symlink: the open creates its target when the directory
    # exists, and the first read meets the end of that empty file
    case("cellfit_input_dangling", "cellfit", setup=symlink("gone_cell_a", "02_Graphene_POSCAR"),
         dropped=["02_Graphene_POSCAR"], created={"gone_cell_a": b""}, keep=CELLFIT_BEFORE_A,
         stderr=report(24, 17, "@DIR@/02_Graphene_POSCAR", None), status=24),
    case("plystak_input_dangling", "plystak", setup=symlink("gone/SUPERCELL_A.vasp", "SUPERCELL_A.vasp"),
         dropped=["SUPERCELL_A.vasp"], keep=PLY_BEFORE_A,
         stderr=report(29, 17, "@DIR@/SUPERCELL_A.vasp", None), status=29),
    case("plystak_input_dangling_created", "plystak", setup=symlink("b_target", "SUPERCELL_B.vasp"),
         dropped=["SUPERCELL_B.vasp"], created={"b_target": b""}, keep=PLY_BEFORE_B,
         stderr=report(24, 18, "@DIR@/SUPERCELL_B.vasp", None), status=24),

    # ---- standard input ----------------------------------------------------
    case("plystak_stdin_closed", "plystak", stdin="closed", keep=PLY_PROMPT_1,
         stderr=report(24, -4, "stdin", None), status=24),
    case("plystak_stdin_empty", "plystak", stdin=b"", keep=PLY_PROMPT_1,
         stderr=report(24, -4, "stdin", None), status=24),
    case("plystak_stdin_binary", "plystak", stdin=bytes(range(256)), keep=PLY_PROMPT_1,
         stderr=report(59, -4, "stdin", None), status=59),
    case("plystak_stdin_binary_second", "plystak", stdin=b"15\n\x00\x7f\xfe\xff\n", keep=PLY_PROMPT_2,
         stderr=report(59, -4, "stdin", None), status=59),
    case("plystak_stdin_mid_triple", "plystak", stdin=b"15\n3.3\n0 0", keep=PLY_PROMPT_A,
         stderr=report(24, -4, "stdin", None), status=24),
    case("plystak_stdin_mid_second_triple", "plystak", stdin=b"15\n3.3\n0 0 0\n0\n0\n", keep="before:lattice mismatch",
         stderr=report(24, -4, "stdin", None), status=24),
    # values so large that the cell height overflows: refused, POSCAR untouched
    case("plystak_cell_height_overflows", "plystak", stdin=b"1e308\n1e308\n0 0 0\n0 0 0\n",
         stderr="plystak: a coordinate of the stacked structure is not finite, POSCAR not written", status=1),

    # ---- signals at a prompt -------------------------------------------------
    case("plystak_sigint_first_prompt", "plystak", signal=(signal.SIGINT, PLY_PROMPT_1), keep=PLY_PROMPT_1,
         stderr="textio: severe: process interrupted (SIGINT)", status=128 + signal.SIGINT),
    case("plystak_sigterm_prompt_a", "plystak", signal=(signal.SIGTERM, PLY_PROMPT_A), keep=PLY_PROMPT_A,
         stderr="textio: severe: process killed (SIGTERM)", status=128 + signal.SIGTERM),
]


class Failed(Exception):
    pass


def make_dir(examples, c, with_fault):
    d = os.path.realpath(tempfile.mkdtemp(prefix="faults-"))
    os.chmod(d, 0o755)  # reachable for the unprivileged user
    for name in c["inputs"]:
        shutil.copy(os.path.join(examples, name), os.path.join(d, name))
        os.chmod(os.path.join(d, name), 0o644)
    for name, data in c["earlier"].items():
        with open(os.path.join(d, name), "wb") as f:
            f.write(data)
        os.chmod(os.path.join(d, name), 0o644)
    if with_fault and c["setup"]:
        c["setup"](d)
    return d


def snapshot(d):
    files = {}
    for root, dirs, names in os.walk(d):
        for n in names:
            p = os.path.join(root, n)
            if os.path.islink(p) or not os.path.isfile(p):
                continue
            try:
                with open(p, "rb") as f:
                    files[os.path.relpath(p, d)] = f.read()
            except PermissionError:
                files[os.path.relpath(p, d)] = None
    return files


def run(prog, d, stdin, user, sig=None):
    cmd = ([*NOBODY] if user == "nobody" else []) + [prog]
    if stdin == "closed":
        cmd = ["bash", "-c", 'exec "$@" <&-', "bash"] + cmd
        stdin_arg = None
    else:
        stdin_arg = subprocess.PIPE
    p = subprocess.Popen(cmd, cwd=d, stdin=stdin_arg, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if sig is None:
        out, err = p.communicate(None if stdin == "closed" else stdin, timeout=120)
        return out, err, p.returncode
    # Feed the answers of the prompts before the one to interrupt, wait for
    # that prompt to show, then send the signal with standard input open.
    number, prompt_line = sig
    answers = {PLY_PROMPT_1: b"", PLY_PROMPT_A: b"15\n3.3\n"}[prompt_line]
    p.stdin.write(answers)
    p.stdin.flush()
    out = b""
    deadline = time.time() + 60
    os.set_blocking(p.stdout.fileno(), False)
    while out.count(b"\n") < prompt_line:
        if time.time() > deadline or p.poll() is not None:
            raise Failed("the prompt did not show; stdout so far:\n" + out.decode("latin-1"))
        chunk = p.stdout.read()
        if chunk:
            out += chunk
        else:
            time.sleep(0.02)
    time.sleep(0.2)  # the program is now blocked reading its answer
    p.send_signal(number)
    os.set_blocking(p.stdout.fileno(), True)
    rest, err = p.communicate(timeout=60)
    return out + (rest or b""), err, p.returncode


def cut(stdout, keep):
    if keep is ALL:
        return stdout
    lines = stdout.splitlines(keepends=True)
    if isinstance(keep, str):
        marker = keep.split(":", 1)[1].encode()
        for i, line in enumerate(lines):
            if line.startswith(b" " + marker) or line.startswith(marker):
                return b"".join(lines[: i + 1]) if keep.startswith("through") else b"".join(lines[:i])
        raise Failed("reference output has no line starting with %r" % marker)
    if keep > len(lines):
        raise Failed("reference output has only %d lines" % len(lines))
    return b"".join(lines[:keep])


def check(bin_dir, examples, c):
    prog = os.path.join(os.path.abspath(bin_dir), c["prog"], c["prog"])
    examples = os.path.abspath(examples)
    # The reference: the same inputs, no fault, the good answers.
    ref_dir = make_dir(examples, c, with_fault=False)
    try:
        ref_out, ref_err, ref_status = run(prog, ref_dir, GOOD_STDIN if c["prog"] == "plystak" else b"", None)
        if ref_status != 0:
            raise Failed("reference run failed with %d: %s" % (ref_status, ref_err.decode("latin-1")))
        ref_files = snapshot(ref_dir)
    finally:
        shutil.rmtree(ref_dir, ignore_errors=True)

    d = make_dir(examples, c, with_fault=True)
    before = snapshot(d)
    problems = []
    try:
        out, err, status = run(prog, d, c["stdin"], c["user"], c["signal"])
        os.chmod(d, 0o755)
        for root, dirs, names in os.walk(d):
            for n in names:
                p = os.path.join(root, n)
                if not os.path.islink(p):
                    os.chmod(p, 0o644)
        after = snapshot(d)
        want_out = cut(ref_out, c["keep"])
        if out != want_out:
            problems.append("stdout differs\n--- expected\n%s\n--- got\n%s" %
                            (want_out.decode("latin-1"), out.decode("latin-1")))
        first = err.decode("latin-1").split("\n", 1)[0] if err else ""
        want_err = c["stderr"].replace("@DIR@", d)
        if first != want_err:
            problems.append("first stderr line\n  expected: %r\n  got:      %r" % (want_err, first))
        if status != c["status"]:
            problems.append("exit status %d, expected %d" % (status, c["status"]))
        want_files = {k: v for k, v in before.items() if k not in c["dropped"]}
        for name, data in c["created"].items():
            want_files[name] = ref_files[name] if data == "reference" else data
        if set(after) != set(want_files):
            problems.append("files left: %s, expected %s" % (sorted(after), sorted(want_files)))
        for name in sorted(set(after) & set(want_files)):
            if after[name] != want_files[name]:
                problems.append("file %s changed:\n%r\nexpected\n%r" % (name, after[name][:300], want_files[name][:300]))
    finally:
        shutil.rmtree(d, ignore_errors=True)
    if problems:
        raise Failed("\n".join(problems))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin-dir", required=True)
    ap.add_argument("--examples", required=True)
    ap.add_argument("--list", action="store_true")
    ap.add_argument("--case")
    a = ap.parse_args()
    if a.list:
        print(";".join(c["name"] for c in CASES))
        return 0
    chosen = [c for c in CASES if a.case in (None, c["name"])]
    if not chosen:
        print("no case %r" % a.case, file=sys.stderr)
        return 2
    bad = 0
    for c in chosen:
        try:
            check(a.bin_dir, a.examples, c)
            print("ok   %s" % c["name"])
        except (Failed, subprocess.TimeoutExpired) as e:
            bad += 1
            print("FAIL %s\n%s" % (c["name"], e))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
