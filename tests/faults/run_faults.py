#!/usr/bin/python3
"""Fault injection for the whole programs: outputs that cannot be written,
inputs that cannot be read, a standard input that is closed, empty, binary
or cut short, signals while plystak waits at a prompt, standard
descriptors closed at start, records that never end, inputs that are FIFOs,
a run killed in the middle of writing a file, files planted where a run
makes its temporaries, and files put into shiftscan's directory while it
runs.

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
A kill while a file is written is made exact by a file size limit: the
first write past it kills the program (SIGXFSZ), so the case knows what
had been written at that moment. A signal in the middle of replacing the
outputs is made exact by the hold before a chosen rename of the programs
of a build with tests (tests/support/rename_hold.cpp): the case sends the
signal while the program waits there, to the process or to one of its
other threads, then lets it go on.
Standard library only.
"""
import argparse
import ctypes
import errno
import glob
import os
import shutil
import signal
import subprocess
import sys
import resource
import tempfile
import threading
import time

NOBODY = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]

GOOD_STDIN = b"15\n3.3\n0 0 0\n0 0 0\n"
OLD_POSCAR = b"an earlier POSCAR\nthat a failing run must leave alone\n"
OLD_TRAN_A1 = b"earlier TRAN_A1\n"
OLD_TRAN_B1 = b"earlier TRAN_B1\n"

CELLFIT_IN = ["02_Graphene_POSCAR", "02_MoS2_POSCAR"]
ORTHOFIT_IN = ["03_black_P_POSCAR", "03_Graphene_POSCAR_rect"]
PLYSTAK_IN = ["SUPERCELL_A.vasp", "SUPERCELL_B.vasp"]
# cellgrow --pair on the two hexagonal example cells with a 4x4 / 3x3 match
GROW_TRAN_A1 = b"# TRANSFORMATION  MATRIX\n   4   0   0\n   0   4   0\n   0   0   1\n"
GROW_TRAN_B1 = b"# TRANSFORMATION  MATRIX\n   3   0   0\n   0   3   0\n   0   0   1\n"
GROW_PAIR = ["--pair", "02_Graphene_POSCAR", "TRAN_A1", "02_MoS2_POSCAR", "TRAN_B1"]
GROW_SINGLE = ["02_Graphene_POSCAR", "TRAN_A1", "out.vasp"]
# a pair large enough for the threads of the record paths (two slices of
# 16384 rows): 33800 and 30000 atoms
GROW_BIG_A1 = b"# TRANSFORMATION  MATRIX\n 130   0   0\n   0 130   0\n   0   0   1\n"
GROW_BIG_B1 = b"# TRANSFORMATION  MATRIX\n 100   0   0\n   0 100   0\n   0   0   1\n"
# latticefit's table of matches as CSV, no matrix files; shiftscan's frames
# latticefit over an earlier set of six matrix pairs: twelve renames
LATTICEFIT_SET = ["02_Graphene_POSCAR", "02_MoS2_POSCAR", "--write", "6", "--overwrite"]
LATTICEFIT_OLD_SET = {"TRAN_%s%d" % (x, n): b"earlier TRAN_%s%d\n" % (x.encode(), n) for n in range(1, 7) for x in "AB"}
LATTICEFIT_NEW_SET = {name: "reference" for name in LATTICEFIT_OLD_SET}
LATTICEFIT_CSV = ["02_Graphene_POSCAR", "02_MoS2_POSCAR", "--write", "0", "--csv", "out.csv"]
SHIFTSCAN_FRAMES = ["SUPERCELL_A.vasp", "SUPERCELL_B.vasp", "--vacuum", "15", "--distance", "3.3",
                    "--grid", "2", "--images", "frames"]
OLD_OUT = b"an earlier out.vasp\n"


def graphene_supercell(n, species, cells):
    """The lattice of an n x n supercell of graphene (a = 2.46) with the
    atoms of its first `cells` cells, as POSCAR text."""
    a = 2.46
    rows = ["%s %dx%d" % (species, n, n), "1.0", "%.10f 0.0 0.0" % (n * a),
            "%.10f %.10f 0.0" % (-n * a / 2, n * a * 3 ** 0.5 / 2), "0.0 0.0 20.0", species, str(2 * cells), "Direct"]
    for c in range(cells):
        i, j = divmod(c, n)
        rows.append("%.12f %.12f 0.5" % ((i + 1 / 3) / n, (j + 2 / 3) / n))
        rows.append("%.12f %.12f 0.5" % ((i + 2 / 3) / n, (j + 1 / 3) / n))
    return ("\n".join(rows) + "\n").encode()


# shiftscan on a layer large enough for the threads of the record paths
# (33800 atoms) and, on the same lattice, a layer of two atoms
SHIFTSCAN_BIG = {"BIG_A.vasp": graphene_supercell(130, "C", 130 * 130), "BIG_B.vasp": graphene_supercell(130, "B", 1)}
SHIFTSCAN_FORCE = ["BIG_A.vasp", "BIG_B.vasp", "--vacuum", "15", "--distance", "3.3", "--grid", "1", "--force"]
OLD_SUPERCELL_A = b"an earlier SUPERCELL_A.vasp\n"
OLD_SUPERCELL_B = b"an earlier SUPERCELL_B.vasp\n"
# Earlier outputs longer than anything a first record could cover.
LONG_OLD_POSCAR = OLD_POSCAR * 200
LONG_OLD_TRAN_A1 = OLD_TRAN_A1 * 20
LONG_OLD_TRAN_B1 = OLD_TRAN_B1 * 20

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


def earlier_files(prog):
    if prog in ("latticefit", "shiftscan"):
        return {}
    if prog == "plystak":
        return {"POSCAR": OLD_POSCAR}
    if prog == "cellgrow":
        return {"TRAN_A1": GROW_TRAN_A1, "TRAN_B1": GROW_TRAN_B1,
                "SUPERCELL_A.vasp": OLD_SUPERCELL_A, "SUPERCELL_B.vasp": OLD_SUPERCELL_B}
    return {"TRAN_A1": OLD_TRAN_A1, "TRAN_B1": OLD_TRAN_B1}


def case(name, prog, **kw):
    c = {
        "name": name,
        "prog": prog,
        "args": GROW_PAIR if prog == "cellgrow" else [],
        "inputs": {"cellfit": CELLFIT_IN, "orthofit": ORTHOFIT_IN, "plystak": PLYSTAK_IN,
                   "cellgrow": CELLFIT_IN, "latticefit": CELLFIT_IN, "shiftscan": PLYSTAK_IN}[prog],
        # files present before the run that the run must not change
        "earlier": earlier_files(prog),
        "setup": None,
        "cleanup": None,  # called with the directory after the run
        "closed": [],  # descriptors closed when the program starts
        "stdout_to": None,  # a file standard output is opened on instead of the pipe
        "ignored": [],  # signals ignored when the program starts
        "fsize": None,  # name of a reference file: the limit is its first record
        "timeout": 120,
        "user": None,
        "stdin": GOOD_STDIN if prog == "plystak" else b"",
        "keep": ALL,
        "stderr": "",
        "status": 0,
        "created": {},  # regular files the run leaves: name -> bytes, "reference", "first record"
        "created_under": None,  # a folder whose files the run leaves as the reference run does
        "dropped": [],  # files the setup removes or replaces
        "meddle": None,  # (file:GLOB, action): action(dir) once GLOB is there, then the run goes on
        "before_exec": None,  # called with the directory and the program's pid before it starts
        "signal": None,  # (signal, at, to): at a prompt's line, "file:NAME" or "rename:K"; to "thread" or the process
        "stdout_full": False,  # standard output a pipe nobody reads, full before the program starts
        "env": {},  # added to the environment of the run (not of the reference run)
    }
    c.update(kw)
    return c


def made_anew(d, name, make):
    """Removes what is at name in d, makes it anew with make(path); the path."""
    p = os.path.join(d, name)
    if os.path.lexists(p):
        os.remove(p)
    make(p)
    return p


def symlink(target, name):
    return lambda d: made_anew(d, name, lambda p: os.symlink(target, p))


def directory(name):
    return lambda d: made_anew(d, name, os.mkdir)


def chmod(name, mode):
    def setup(d):
        os.chmod(os.path.join(d, name) if name else d, mode)
    return setup


def both(*fs):
    def setup(d):
        for f in fs:
            f(d)
    return setup


def write(name, data, folder=False):
    def setup(d):
        if folder:
            os.makedirs(os.path.dirname(os.path.join(d, name)), exist_ok=True)
        with open(os.path.join(d, name), "wb") as f:
            f.write(data)
    return setup


def fifo_input(name, records=None):
    """name becomes a FIFO; a thread writes the file's earlier content (its
    first `records` records when given) into it once the program opens it
    for reading, then closes it."""
    def setup(d):
        p = os.path.join(d, name)
        with open(p, "rb") as f:
            data = f.read()
        if records is not None:
            data = b"".join(data.splitlines(keepends=True)[:records])
        os.remove(p)
        os.mkfifo(p)

        def feed():
            with open(p, "wb") as w:
                w.write(data)
        threading.Thread(target=feed, daemon=True).start()
    return setup


def release_fifo(name):
    """Opens a FIFO of the case both ways without blocking, so a thread still
    waiting to open it goes on."""
    def cleanup(d):
        p = os.path.join(d, name)
        if os.path.exists(p):
            os.close(os.open(p, os.O_RDWR | os.O_NONBLOCK))
    return cleanup


FIFO_OUT = {}  # what the threads of fifo_output read
FIFO_THREADS = []  # joined after the run, before the files are compared


def drain_fifo(name):
    """A thread reads the FIFO name to its end; what it read is checked as
    the file "name<fifo>"."""
    def start(d):
        p = os.path.join(d, name)

        def drain():
            with open(p, "rb") as r:
                FIFO_OUT[name] = r.read()
        t = threading.Thread(target=drain, daemon=True)
        t.start()
        FIFO_THREADS.append(t)
    return start


def fifo_output(name):
    """name becomes a FIFO that a thread reads to its end (drain_fifo)."""
    return both(lambda d: made_anew(d, name, os.mkfifo), drain_fifo(name))


def sticky_pair(d):
    """A directory anyone may write in, with the sticky bit: the user owns
    SUPERCELL_A.vasp, but SUPERCELL_B.vasp is root's and cannot be replaced."""
    os.chmod(d, 0o1777)
    os.chown(os.path.join(d, "SUPERCELL_A.vasp"), 65534, 65534)


def fifo_output_stalled(name):
    """name becomes a FIFO that a thread opens and never reads, so a writer
    stops once the pipe is full; release_fifo's open lets the thread go."""
    def setup(d):
        p = made_anew(d, name, os.mkfifo)

        def hold():
            fd = os.open(p, os.O_RDONLY)
            STALLED.wait(timeout=60)
            os.close(fd)
        STALLED.clear()
        t = threading.Thread(target=hold, daemon=True)
        t.start()
        FIFO_THREADS.append(t)
    return setup


STALLED = threading.Event()  # set after the run: the stalled readers close


def fifo_output_unread(name):
    """name becomes a FIFO that nobody reads."""
    return lambda d: made_anew(d, name, os.mkfifo)


def replaced(name, data):
    """Puts a new file in the place of name (another inode, renamed over it)."""
    def setup(d):
        write(name + ".new", data)(d)
        os.replace(os.path.join(d, name + ".new"), os.path.join(d, name))
    return setup


def planted_symlinks(target, *prefixes):
    """Before the program starts, symlinks to target where its first
    temporaries will be: prefix + its pid."""
    def plant(d, pid):
        for prefix in prefixes:
            os.symlink(target, os.path.join(d, "%s%d" % (prefix, pid)))
    return plant


def sticky_set(mode):
    """The case's directory writable by anyone with the sticky bit, the
    earlier matrix files the user's but TRAN_B2 root's (with mode): the
    user can neither replace it nor move it aside."""
    def setup(d):
        os.chmod(d, 0o1777)
        for name in LATTICEFIT_OLD_SET:
            if name != "TRAN_B2":
                os.chown(os.path.join(d, name), 65534, 65534)
        os.chmod(os.path.join(d, "TRAN_B2"), mode)
    return setup


def dev_full_poscar(d):
    os.remove(os.path.join(d, "POSCAR"))
    os.symlink("/dev/full", os.path.join(d, "POSCAR"))


def write_earlier_scan(d):
    os.makedirs(os.path.join(d, "shifts", "shift_0_0"))
    write("shifts/shifts.csv", b"an earlier table\n")(d)
    write("shifts/shift_0_0/POSCAR", OLD_POSCAR)(d)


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
    # a signal while the console block waits on a full standard output that
    # nobody reads: the handler writes nothing more and the run ends
    case("orthofit_sigterm_stdout_full", "orthofit", stdout_full=True, signal=(signal.SIGTERM, "stuck"), keep=0,
         timeout=30, stderr="textio: severe: process killed (SIGTERM)", status=128 + signal.SIGTERM),
    # a signal ignored by whoever started the program stays ignored: the run
    # goes on once the answers come
    case("plystak_sigint_ignored", "plystak", ignored=[signal.SIGINT], signal=(signal.SIGINT, PLY_PROMPT_1),
         created={"POSCAR": "reference"}),
    case("plystak_sigterm_ignored", "plystak", ignored=[signal.SIGTERM], signal=(signal.SIGTERM, PLY_PROMPT_A),
         created={"POSCAR": "reference"}),

    # ---- standard descriptors closed at start --------------------------------
    # the first file opened would take the closed descriptor: the report of
    # the broken second input, or the console, would land in the first input
    case("plystak_stderr_closed", "plystak", closed=[2], setup=write("SUPERCELL_B.vasp", b"MoS2\nnot a scale\n"),
         dropped=["SUPERCELL_B.vasp"], created={"SUPERCELL_B.vasp": b"MoS2\nnot a scale\n"},
         keep="through:MoS2", stderr=None, status=59),
    case("plystak_stdout_closed", "plystak", closed=[1], keep=0, created={"POSCAR": "reference"}),
    case("plystak_stdin_stdout_closed", "plystak", closed=[0, 1], stdin=b"", keep=0,
         stderr=report(24, -4, "stdin", None), status=24),
    case("cellfit_stderr_closed", "cellfit", closed=[2], setup=write("02_MoS2_POSCAR", b"MoS2\nscale?\n"),
         dropped=["02_MoS2_POSCAR"], created={"02_MoS2_POSCAR": b"MoS2\nscale?\n"},
         keep="through:MoS2", stderr=None, status=59),
    case("cellgrow_stderr_closed", "cellgrow", closed=[2], setup=write("02_MoS2_POSCAR", b"MoS2\nscale?\n"),
         dropped=["02_MoS2_POSCAR"], created={"02_MoS2_POSCAR": b"MoS2\nscale?\n"}, keep=0, stderr=None, status=1),

    # ---- cellgrow's outputs ----------------------------------------------------------
    # a symlink is written through: its target is replaced, the link stays
    case("cellgrow_out_symlink", "cellgrow", args=GROW_SINGLE, earlier={**earlier_files("cellgrow"), "real.vasp": OLD_OUT},
         setup=symlink("real.vasp", "out.vasp"), created={"real.vasp": "reference:out.vasp"}),
    case("cellgrow_pair_symlinks", "cellgrow",
         earlier={**earlier_files("cellgrow"), "a_target": OLD_SUPERCELL_A, "b_target": OLD_SUPERCELL_B},
         setup=both(symlink("a_target", "SUPERCELL_A.vasp"), symlink("b_target", "SUPERCELL_B.vasp")),
         dropped=["SUPERCELL_A.vasp", "SUPERCELL_B.vasp"],
         created={"a_target": "reference:SUPERCELL_A.vasp", "b_target": "reference:SUPERCELL_B.vasp"}),
    # an output that is not a regular file is written in place, not replaced
    case("cellgrow_out_device", "cellgrow", args=GROW_SINGLE, setup=symlink("/dev/null", "out.vasp")),
    case("cellgrow_out_fifo", "cellgrow", args=GROW_SINGLE, setup=fifo_output("out.vasp"),
         cleanup=release_fifo("out.vasp"), created={"out.vasp<fifo>": "reference:out.vasp"}, timeout=30),
    # the second replacement is refused: the first is put back
    case("cellgrow_pair_second_refused", "cellgrow", user="nobody", setup=sticky_pair,
         stderr="cellgrow: cannot write SUPERCELL_B.vasp: Operation not permitted; "
                "SUPERCELL_A.vasp put back as it was", keep=0, status=1),
    # interrupted while the temporary of SUPERCELL_A.vasp is there (the FIFO
    # SUPERCELL_B.vasp has no reader, so the run waits at its open)
    *[case("cellgrow_pair_%s_removes_temporary" % name.lower(), "cellgrow",
           setup=fifo_output_unread("SUPERCELL_B.vasp"), dropped=["SUPERCELL_B.vasp"],
           signal=(sig, "file:.SUPERCELL_A.vasp.cellgrow-"), keep=0, timeout=30,
           stderr="cellgrow: interrupted (%s)" % name, status=128 + sig)
      for name, sig in [("SIGINT", signal.SIGINT), ("SIGTERM", signal.SIGTERM), ("SIGHUP", signal.SIGHUP)]],
    # a signal while --pair is held between its two renames waits for the
    # main thread, which takes it once both outputs are in place; one sent to
    # another thread of the program stays there, and the run ends as usual
    *[case("cellgrow_pair_%s_to_%s_between_renames" % (name.lower(), to or "process"), "cellgrow",
           earlier={**earlier_files("cellgrow"), "TRAN_A1": GROW_BIG_A1, "TRAN_B1": GROW_BIG_B1},
           signal=(sig, "rename:2", to), created={"SUPERCELL_A.vasp": "reference", "SUPERCELL_B.vasp": "reference"},
           timeout=30, **({"keep": ALL} if to else {"keep": 0, "stderr": "cellgrow: interrupted (%s)" % name,
                                                      "status": 128 + sig}))
      for name, sig in [("SIGTERM", signal.SIGTERM), ("SIGINT", signal.SIGINT)] for to in ("thread", None)],
    # a lone output of 980000 atoms: interrupted while its temporary is written
    case("cellgrow_big_out_sigterm_removes_temporary", "cellgrow", args=GROW_SINGLE,
         earlier={"TRAN_A1": b"# TRANSFORMATION  MATRIX\n 700   0   0\n   0 700   0\n   0   0   1\n"},
         signal=(signal.SIGTERM, "file:.out.vasp.cellgrow-"), keep=0,
         stderr="cellgrow: interrupted (SIGTERM)", status=128 + signal.SIGTERM),

    # ---- latticefit's and shiftscan's output files: the same rule as cellgrow's --------
    case("latticefit_csv_symlink", "latticefit", args=LATTICEFIT_CSV, earlier={"real.csv": OLD_OUT},
         setup=symlink("real.csv", "out.csv"), created={"real.csv": "reference:out.csv"}),
    case("latticefit_csv_fifo", "latticefit", args=LATTICEFIT_CSV, setup=fifo_output("out.csv"),
         cleanup=release_fifo("out.csv"), created={"out.csv<fifo>": "reference:out.csv"}, timeout=30),
    case("latticefit_csv_dev_full", "latticefit", args=LATTICEFIT_CSV, setup=symlink("/dev/full", "out.csv"),
         stderr="latticefit: cannot write out.csv: error during write", status=1),
    # the pictures follow the same rule: a full device, and a refused rename
    # of the picture that leaves neither it nor the CSV
    case("latticefit_plot_dev_full", "latticefit", args=LATTICEFIT_CSV + ["--plot", "pic.svg"],
         setup=symlink("/dev/full", "pic.svg"), stderr="latticefit: cannot write pic.svg: error during write", status=1),
    case("latticefit_draw_rename_refused", "latticefit", args=LATTICEFIT_CSV + ["--draw", "1", "pic.svg"],
         env={"SUITE_REFUSE_RENAME": "2"}, stderr="latticefit: cannot write pic.svg: Input/output error", status=1),
    # interrupted while the temporary of out.csv is there (the FIFO of --json
    # has no reader, so the run waits at its open): the temporary goes
    *[case("latticefit_%s_removes_temporary" % name.lower(), "latticefit", args=LATTICEFIT_CSV + ["--json", "jf"],
           setup=fifo_output_unread("jf"), signal=(sig, "file:.out.csv.latticefit-"), timeout=30,
           stderr="latticefit: interrupted (%s)" % name, status=128 + sig)
      for name, sig in [("SIGINT", signal.SIGINT), ("SIGTERM", signal.SIGTERM), ("SIGHUP", signal.SIGHUP)]],
    # a signal before any rename of the twelve, between TRAN_A1 and TRAN_B1,
    # in the middle and before the last waits until the whole set is in place
    *[case("latticefit_sigterm_at_rename_%d" % k, "latticefit", args=LATTICEFIT_SET, earlier=LATTICEFIT_OLD_SET,
           signal=(signal.SIGTERM, "rename:%d" % k, None), created=LATTICEFIT_NEW_SET, timeout=30,
           stderr="latticefit: interrupted (SIGTERM)", status=128 + signal.SIGTERM)
      for k in (1, 2, 7, 12)],
    # the earlier run's files beyond the new ones go in the same step
    case("latticefit_sigterm_at_rename_12_beyond_removed", "latticefit", args=LATTICEFIT_SET,
         earlier={**LATTICEFIT_OLD_SET, "TRAN_A7": b"earlier TRAN_A7\n", "TRAN_B7": b"earlier TRAN_B7\n"},
         dropped=["TRAN_A7", "TRAN_B7"], signal=(signal.SIGTERM, "rename:12", None), created=LATTICEFIT_NEW_SET,
         timeout=30, stderr="latticefit: interrupted (SIGTERM)", status=128 + signal.SIGTERM),
    # a refused replacement puts back every file replaced before it; where
    # the earlier file cannot even be kept aside, nothing is replaced
    *[case("latticefit_rename_%d_refused" % k, "latticefit", args=LATTICEFIT_SET, earlier=LATTICEFIT_OLD_SET,
           env={"SUITE_REFUSE_RENAME": str(k)}, stderr="latticefit: cannot write %s: Input/output error" % name,
           status=1)
      for k, name in [(1, "TRAN_A1"), (4, "TRAN_B2"), (12, "TRAN_B6")]],
    case("latticefit_set_fourth_not_kept", "latticefit", args=LATTICEFIT_SET, earlier=LATTICEFIT_OLD_SET,
         user="nobody", setup=sticky_set(0o644), stderr="latticefit: cannot write TRAN_B2: cannot keep the earlier "
         "file to put back on a failure: Operation not permitted", status=1),
    # hidden files of a killed run are named, with the command that removes them
    case("latticefit_killed_run_named", "latticefit", args=LATTICEFIT_SET,
         earlier={**LATTICEFIT_OLD_SET, ".TRAN_B3.latticefit-99999": b"# TRANSFORMATION  MATRIX\n"},
         created=LATTICEFIT_NEW_SET, stderr="latticefit: warning: .: holds 1 hidden files of a run that was killed "
         "while it wrote its matrix files (.TRAN_B3.latticefit-99999); remove them with: rm .TRAN_[AB]*.latticefit-*"),
    case("shiftscan_frames_symlink", "shiftscan", args=SHIFTSCAN_FRAMES, earlier={"real": OLD_OUT},
         setup=symlink("real", "frames"), created={"real": "reference:frames"}, created_under="shifts"),
    case("shiftscan_frames_fifo", "shiftscan", args=SHIFTSCAN_FRAMES, setup=fifo_output("frames"),
         cleanup=release_fifo("frames"), created={"frames<fifo>": "reference:frames"}, created_under="shifts",
         timeout=30),
    # interrupted while its frames stall on a full pipe, with image
    # directories in the temporary scan tree: the whole tree goes
    *[case("shiftscan_%s_removes_scan_tree" % name.lower(), "shiftscan",
           args=SHIFTSCAN_FRAMES[:-3] + ["8", "--images", "frames"], setup=fifo_output_stalled("frames"),
           signal=(sig, "file:.shifts.shiftscan-*/shift_0_1/POSCAR"), keep=0, timeout=30, dropped=["frames"],
           stderr="shiftscan: interrupted (%s)" % name, status=128 + sig)
      for name, sig in [("SIGINT", signal.SIGINT), ("SIGTERM", signal.SIGTERM), ("SIGHUP", signal.SIGHUP)]],
    # ---- temporaries never through a file planted at their names -----------
    # a symlink at the first name tried is left as it is, its target
    # untouched, and the next name is taken
    case("cellgrow_temporary_name_planted", "cellgrow", args=GROW_SINGLE, earlier={**earlier_files("cellgrow"),
         "victim": OLD_OUT}, before_exec=planted_symlinks("victim", ".out.vasp.cellgrow-"),
         created={"out.vasp": "reference"}),
    case("latticefit_temporary_name_planted", "latticefit", args=LATTICEFIT_CSV, earlier={"victim": OLD_OUT},
         before_exec=planted_symlinks("victim", ".out.csv.latticefit-"), created={"out.csv": "reference"}),
    case("shiftscan_temporary_names_planted", "shiftscan", args=SHIFTSCAN_FRAMES, earlier={"victim": OLD_OUT},
         before_exec=planted_symlinks("victim", ".frames.shiftscan-", ".shifts.shiftscan-"),
         created={"frames": "reference"}, created_under="shifts"),
    # ---- shiftscan --force: what was put into the earlier scan while the run
    # went on (it waits at the open of its frames FIFO until they are read)
    # refuses the replacement; the earlier scan stays whole, the new one goes
    *[case("shiftscan_force_keeps_%s" % name, "shiftscan", args=SHIFTSCAN_FRAMES + ["--force"],
           setup=both(write_earlier_scan, fifo_output_unread("frames")), cleanup=release_fifo("frames"),
           meddle=("file:.shifts.shiftscan-*/shift_0_0/POSCAR", both(action, drain_fifo("frames"))),
           created={**made, "frames<fifo>": "reference:frames"}, keep=0, timeout=30,
           stderr="shiftscan: shifts: %s while the scan ran; not replaced" % told, status=1)
      for name, action, made, told in [
          ("a_file_added", write("shifts/NOTES.txt", b"mine\n"), {"shifts/NOTES.txt": b"mine\n"},
           "NOTES.txt was added"),
          ("a_file_added_to_an_image", write("shifts/shift_0_0/OUTCAR", b"results\n"),
           {"shifts/shift_0_0/OUTCAR": b"results\n"}, "shift_0_0/OUTCAR was added"),
          ("a_file_replaced", replaced("shifts/shifts.csv", b"edited\n"), {"shifts/shifts.csv": b"edited\n"},
           "shifts.csv was replaced")]],
    # the scan and its frames are put in place together: when the frames'
    # rename (the third, after the earlier scan moved aside and the new one
    # put in its place) is refused, the earlier scan is put back whole
    case("shiftscan_force_frames_refused_puts_back_the_scan", "shiftscan", args=SHIFTSCAN_FRAMES + ["--force"],
         setup=write_earlier_scan, env={"SUITE_REFUSE_RENAME": "3"}, keep=0,
         stderr="shiftscan: cannot write frames: Input/output error", status=1),
    # a signal while --force is held between moving the earlier scan aside
    # and putting the new one in its place: the new scan is there whole
    *[case("shiftscan_force_%s_to_%s_between_renames" % (name.lower(), to or "process"), "shiftscan",
           args=SHIFTSCAN_FORCE, earlier=SHIFTSCAN_BIG, setup=write("shifts/shifts.csv", OLD_OUT, folder=True),
           signal=(sig, "rename:2", to), created_under="shifts", timeout=60,
           **({"keep": ALL} if to else {"keep": 0, "stderr": "shiftscan: interrupted (%s)" % name,
                                       "status": 128 + sig}))
      for name, sig in [("SIGTERM", signal.SIGTERM), ("SIGHUP", signal.SIGHUP)] for to in ("thread", None)],
    # ---- help into a standard output that refuses writes -------------------
    *[case("%s_help_stdout_full" % prog, prog, args=["--help"], stdout_to="/dev/full", keep=0,
           stderr=report(38, -1, "stdout", None), status=38)
      for prog in ("cellgrow", "latticefit", "shiftscan")],
    case("shiftscan_frames_dev_full", "shiftscan", args=SHIFTSCAN_FRAMES, setup=symlink("/dev/full", "frames"),
         stderr="shiftscan: cannot write frames: error during write", keep=0, status=1),
    case("shiftscan_map_dev_full", "shiftscan", args=SHIFTSCAN_FRAMES[:-2] + ["--plot", "map.svg"],
         setup=symlink("/dev/full", "map.svg"), stderr="shiftscan: cannot write map.svg: error during write", keep=0,
         status=1),

    # ---- records that never end --------------------------------------------------
    case("cellfit_input_endless_record", "cellfit", setup=symlink("/dev/zero", "02_Graphene_POSCAR"),
         dropped=["02_Graphene_POSCAR"], keep=CELLFIT_BEFORE_A, timeout=60,
         stderr="cellfit: record longer than 67108864 bytes, not read, unit 17, file @DIR@/02_Graphene_POSCAR",
         status=1),
    case("plystak_stdin_endless_record", "plystak", stdin="zero", keep=PLY_PROMPT_1, timeout=60,
         stderr="plystak: record longer than 67108864 bytes, not read, unit -4, file stdin", status=1),
    # cellgrow's own limit holds while the record is read
    case("cellgrow_input_endless_record", "cellgrow", setup=symlink("/dev/zero", "02_Graphene_POSCAR"),
         dropped=["02_Graphene_POSCAR"], keep=0, timeout=60,
         stderr="cellgrow: 02_Graphene_POSCAR, line 1: the record is longer than 4096 characters", status=1),

    # ---- inputs that are FIFOs reach their end when the writer closes ----------
    case("plystak_input_fifo", "plystak", setup=fifo_input("SUPERCELL_A.vasp"),
         cleanup=release_fifo("SUPERCELL_A.vasp"), dropped=["SUPERCELL_A.vasp"], timeout=30,
         created={"POSCAR": "reference"}),
    # a FIFO cut short ends like a short file, where the read meets its end
    case("plystak_input_fifo_short", "plystak", setup=fifo_input("SUPERCELL_A.vasp", 10),
         cleanup=release_fifo("SUPERCELL_A.vasp"), dropped=["SUPERCELL_A.vasp"], timeout=30,
         keep=PLY_BEFORE_A + 8, stderr=report(24, 17, "@DIR@/SUPERCELL_A.vasp", None), status=24),
    case("cellfit_input_fifo_short", "cellfit", setup=fifo_input("02_MoS2_POSCAR", 3),
         cleanup=release_fifo("02_MoS2_POSCAR"), dropped=["02_MoS2_POSCAR"], timeout=30,
         keep="through:MoS2", stderr=report(24, 18, "@DIR@/02_MoS2_POSCAR", None), status=24),
    # an output FIFO is written as a stream
    case("plystak_poscar_fifo", "plystak", setup=fifo_output("POSCAR"), cleanup=release_fifo("POSCAR"),
         dropped=["POSCAR"], created={"POSCAR<fifo>": "reference POSCAR"}, timeout=30),

    # ---- killed while writing: a visibly short file, never an older run's records
    case("plystak_killed_after_first_record", "plystak", earlier={"POSCAR": LONG_OLD_POSCAR}, fsize="POSCAR",
         created={"POSCAR": "first record"}, status=-signal.SIGXFSZ),
    # cellfit is killed when TRAN_A1's rows go out, at the second match
    case("cellfit_killed_after_first_records", "cellfit",
         earlier={"TRAN_A1": LONG_OLD_TRAN_A1, "TRAN_B1": LONG_OLD_TRAN_B1}, fsize="TRAN_A1",
         keep=CELLFIT_FIRST_MATCH + 4, created={"TRAN_A1": "first record", "TRAN_B1": "first record"},
         status=-signal.SIGXFSZ),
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


def start_state(c, d):
    """What the child does between fork and exec: the case's ignored signals,
    its file size limit, no core file when that limit kills it, and the
    case's own step before the program starts."""
    def pre():
        if c["before_exec"]:
            c["before_exec"](d, os.getpid())
        signal.signal(signal.SIGXFSZ, signal.SIG_DFL)
        for s in c["ignored"]:
            signal.signal(s, signal.SIG_IGN)
        if c["fsize_bytes"] is not None:
            resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
            resource.setrlimit(resource.RLIMIT_FSIZE, (c["fsize_bytes"], c["fsize_bytes"]))
    return pre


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


def run(prog, d, c, stdin, sig=None):
    cmd = ([*NOBODY] if c["user"] == "nobody" else []) + [prog] + c["args"]
    closed = list(c["closed"]) + ([0] if stdin == "closed" else [])
    redirects = ["%d>&-" % fd for fd in closed]
    if c["stdout_to"]:
        redirects.append(">" + c["stdout_to"])
    if redirects:
        cmd = ["bash", "-c", 'exec "$@" ' + " ".join(redirects), "bash"] + cmd
    stdin_arg = subprocess.PIPE
    if 0 in closed:
        stdin_arg = None
    elif stdin == "zero":
        stdin_arg = open("/dev/zero", "rb")
    env, hold, full = dict(os.environ, **c["env"]), None, None
    if sig is not None and str(sig[1]).startswith("rename:"):
        hold = d + ".hold"
        os.mkfifo(hold)
        env["SUITE_HOLD_RENAME"] = "%s:%s" % (sig[1].split(":", 1)[1], hold)
    if c["stdout_full"]:
        full = full_pipe()
    p = subprocess.Popen(cmd, cwd=d, stdin=stdin_arg, stdout=full[1] if full else subprocess.PIPE,
                         stderr=subprocess.PIPE, preexec_fn=start_state(c, d), env=env)
    if stdin_arg not in (None, subprocess.PIPE):
        stdin_arg.close()
    try:
        if full:
            os.close(full[1])
            return interrupt_when_stuck(p, sig, full)
        if c["meddle"]:
            return meddle_when_file(p, c["meddle"], d)
        if sig is None:
            out, err = p.communicate(stdin if stdin_arg == subprocess.PIPE else None, timeout=c["timeout"])
            return out, err, p.returncode
        if hold:
            return interrupt_at_rename(p, sig, hold)
        if isinstance(sig[1], str):
            return interrupt_when_file(p, sig, d)
        return interrupt(p, sig, c)
    finally:
        if p.poll() is None:
            p.kill()
            p.wait()
        if hold:
            os.remove(hold)
        if full:
            os.close(full[0])


def full_pipe():
    """A pipe whose buffer is full: (read end, write end, bytes in it)."""
    r, w = os.pipe()
    os.set_blocking(w, False)
    filled = 0
    try:
        while True:
            filled += os.write(w, b"x" * 4096)
    except BlockingIOError:
        pass
    os.set_blocking(w, True)  # the program's writes wait, as on a pipe nobody reads
    return r, w, filled


def interrupt_when_stuck(p, sig, full):
    """Sends the signal once the program waits to write into the full pipe
    on its standard output; what it put in after the filling is its stdout."""
    deadline = time.time() + 60
    while True:
        with open("/proc/%d/wchan" % p.pid) as f:
            if f.read().strip() in ("pipe_write", "anon_pipe_write"):  # the kernel's names
                break
        if time.time() > deadline or p.poll() is not None:
            raise Failed("the program never waited on its standard output")
        time.sleep(0.005)
    p.send_signal(sig[0])
    _, err = p.communicate(timeout=60)
    os.set_blocking(full[0], False)
    data = b""
    try:
        while True:
            chunk = os.read(full[0], 65536)
            if not chunk:
                break
            data += chunk
    except BlockingIOError:
        pass
    return data[full[2]:], err, p.returncode


LIBC = ctypes.CDLL(None, use_errno=True)


def interrupt_at_rename(p, sig, hold):
    """Sends the signal while the program is held before the rename the case
    names: to the process, or with tgkill to a thread other than the main
    one. A signal the program wrongly takes on that thread acts at once; the
    program is let go a moment later."""
    number, at, to = sig
    deadline = time.time() + 60
    while True:
        try:
            fd = os.open(hold, os.O_WRONLY | os.O_NONBLOCK)  # there only once the program waits at it
            break
        except OSError as e:
            if e.errno != errno.ENXIO:
                raise
        if time.time() > deadline or p.poll() is not None:
            raise Failed("the run never reached %s" % at)
        time.sleep(0.005)
    try:
        if to == "thread":
            others = sorted(int(t) for t in os.listdir("/proc/%d/task" % p.pid) if int(t) != p.pid)
            if not others:
                raise Failed("no thread besides the main one at %s" % at)
            if LIBC.tgkill(p.pid, others[-1], number) != 0:
                raise Failed("tgkill: %s" % os.strerror(ctypes.get_errno()))
        else:
            p.send_signal(number)
        time.sleep(0.2)
    finally:
        os.close(fd)  # the program goes on
    out, err = p.communicate(timeout=60)
    return out, err, p.returncode


def interrupt(p, sig, c):
    """Feeds the answers of the prompts before the one to interrupt, waits
    for that prompt to show, then sends the signal with standard input open.
    A signal the case ignores is followed by the remaining answers."""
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
    rest = GOOD_STDIN[len(answers):] if number in c["ignored"] else None
    rest_out, err = p.communicate(rest, timeout=60)
    return out + (rest_out or b""), err, p.returncode


def wait_for_file(p, where, d):
    """Waits until a file whose name starts with the prefix of where
    ("file:PREFIX", or a glob) is in the case's directory."""
    prefix = where.split(":", 1)[1]
    deadline = time.time() + 60
    while not (glob.glob(os.path.join(d, prefix)) if "*" in prefix else
               any(n.startswith(prefix) for n in os.listdir(d))):
        if time.time() > deadline or p.poll() is not None:
            raise Failed("no file %s* appeared" % prefix)
        time.sleep(0.005)


def interrupt_when_file(p, sig, d):
    """Sends the signal once the file of sig[1] is there (wait_for_file)."""
    number, where = sig
    wait_for_file(p, where, d)
    p.send_signal(number)
    out, err = p.communicate(timeout=60)
    STALLED.set()
    return out, err, p.returncode


def meddle_when_file(p, meddle, d):
    """Does the case's action once the file of meddle[0] is there
    (wait_for_file), then lets the run end."""
    where, action = meddle
    wait_for_file(p, where, d)
    action(d)
    out, err = p.communicate(timeout=60)
    return out, err, p.returncode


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


def first_record(data):
    return data[: data.index(b"\n") + 1]


def expected_file(want, name, ref_files):
    if want == "reference":
        return ref_files[name]
    if want == "reference POSCAR":
        return ref_files["POSCAR"]
    if want == "first record":
        return first_record(ref_files[name])
    if isinstance(want, str) and want.startswith("reference:"):
        return ref_files[want.split(":", 1)[1]]
    return want


def check(bin_dir, examples, c):
    prog = os.path.join(os.path.abspath(bin_dir), c["prog"], c["prog"])
    examples = os.path.abspath(examples)
    c = dict(c, fsize_bytes=None)
    # The reference: the same inputs, no fault, the good answers.
    ref_dir = make_dir(examples, c, with_fault=False)
    try:
        ref_case = dict(c, user=None, closed=[], ignored=[], stdout_to=None, before_exec=None, meddle=None,
                        stdout_full=False, env={})
        ref_out, ref_err, ref_status = run(prog, ref_dir, ref_case, GOOD_STDIN if c["prog"] == "plystak" else b"")
        if ref_status != 0:
            raise Failed("reference run failed with %d: %s" % (ref_status, ref_err.decode("latin-1")))
        ref_files = snapshot(ref_dir)
    finally:
        shutil.rmtree(ref_dir, ignore_errors=True)
    if c["fsize"] is not None:
        c["fsize_bytes"] = len(first_record(ref_files[c["fsize"]]))

    d = make_dir(examples, c, with_fault=True)
    before = snapshot(d)
    problems = []
    try:
        try:
            out, err, status = run(prog, d, c, c["stdin"], c["signal"])
        finally:
            if c["cleanup"]:
                c["cleanup"](d)
            for t in FIFO_THREADS:
                t.join(timeout=30)
            FIFO_THREADS.clear()
        os.chmod(d, 0o755)
        for root, dirs, names in os.walk(d):
            for n in names:
                p = os.path.join(root, n)
                if not os.path.islink(p) and os.path.isfile(p):
                    os.chmod(p, 0o644)
        after = snapshot(d)
        for name in FIFO_OUT:
            after[name + "<fifo>"] = FIFO_OUT[name]
        FIFO_OUT.clear()
        want_out = cut(ref_out, c["keep"])
        if out != want_out:
            problems.append("stdout differs\n--- expected\n%s\n--- got\n%s" %
                            (want_out.decode("latin-1"), out.decode("latin-1")))
        first = err.decode("latin-1").split("\n", 1)[0] if err else ""
        want_err = (c["stderr"] or "").replace("@DIR@", d)
        if first != want_err:
            problems.append("first stderr line\n  expected: %r\n  got:      %r" % (want_err, first))
        if status != c["status"]:
            problems.append("exit status %d, expected %d" % (status, c["status"]))
        want_files = {k: v for k, v in before.items() if k not in c["dropped"]}
        for name, data in c["created"].items():
            want_files[name] = expected_file(data, name, ref_files)
        if c["created_under"]:
            want_files.update({k: v for k, v in ref_files.items() if k.startswith(c["created_under"] + "/")})
        stray = [os.path.relpath(os.path.join(r, n), d) for r, ns, fs in os.walk(d) for n in ns
                 if ".%s-" % c["prog"] in n]
        if stray:
            problems.append("temporary directories left: %s" % sorted(stray))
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
