#!/usr/bin/python3
"""Runs that could take too much: they end with a result or one line.

  bounds_test.py memory latticefit=PATH
  bounds_test.py no_memory latticefit=PATH
  bounds_test.py max_memory_values latticefit=PATH
  bounds_test.py big_cells latticefit=PATH

memory: graphene on MoS2 at 5 % with areas whose matches pass the default
--max-memory (3000 and 4000 A^2) and at 600 A^2 under bounds below and
above what its matches take: each run ends with its result (the same
bytes as without a bound) or, exit status 1, the one line of the refusal
on standard error and nothing on standard output; never an abort.

no_memory: the same search with --max-memory far above the memory the
process may have (an address-space limit): the allocation that fails ends
the run with "latticefit: not enough memory for this run", exit 1.

max_memory_values: a table of --max-memory texts: sizes (the unit's power
of 1024) accepted, and above or below what a small search keeps; other
texts refused as bad arguments in the one wording.

big_cells: cells that made the symmetry and centring search slow: a
nearly degenerate graphene cell (refused in one line, or matched with a
tiny --symprec and area) and graphene supercells of 30 x 30 and 100 x 100
cells given as the cell, matched as graphene itself is (the same atoms,
strains and twists, row by row) and written over their primitive cell.
"""
import os
import resource
import sys
import tempfile

import cells
import lfrun
from lfrun import Checks

EXAMPLES = cells.EXAMPLES_DIR
GRAPHENE = os.path.join(EXAMPLES, "02_Graphene_POSCAR")
MOS2 = os.path.join(EXAMPLES, "02_MoS2_POSCAR")


def refusal(cell, bound):
    return (f"latticefit: {cell}: the matches of these limits would take more than --max-memory {bound} "
            "of memory; lower --max-area or --max-strain, or raise --max-memory\n")


def run(exe, args, cwd, limit_as=None):
    import subprocess

    def preexec():
        if limit_as is not None:
            resource.setrlimit(resource.RLIMIT_AS, (limit_as, limit_as))

    return subprocess.run([exe, *args], cwd=cwd, capture_output=True, preexec_fn=preexec)


def one_line_or_result(checks, r, what, line):
    """The run ended with its result (0) or with exactly `line` (1)."""
    checks.check(r.returncode in (0, 1), f"{what}: exit status {r.returncode}, {r.stderr[-300:]!r}")
    if r.returncode == 1:
        checks.check(r.stderr.decode() == line, f"{what}: standard error {r.stderr[:500]!r}")
        checks.check(r.stdout == b"", f"{what}: output before the refusal {r.stdout[:200]!r}")
    return r.returncode


MEMORY = [
    # (what, options, expected: "refused", "result" or "either")
    ("3000 A^2, default bound", ["--max-area", "3000"], "either"),
    ("4000 A^2, default bound", ["--max-area", "4000"], "either"),
    ("600 A^2 under 3M (refused before the search)", ["--max-area", "600", "--max-memory", "3M"], "refused"),
    ("600 A^2 under 6M (refused while it searches)", ["--max-area", "600", "--max-memory", "6M"], "refused"),
    ("600 A^2 under 12M", ["--max-area", "600", "--max-memory", "12M"], "result"),
]


def memory(exe, checks):
    with tempfile.TemporaryDirectory() as tmp:
        unbounded = None
        for what, options, expected in MEMORY:
            r = run(exe, ["--write", "0", "--show", "5", *options, GRAPHENE, MOS2], tmp)
            bound = options[options.index("--max-memory") + 1] if "--max-memory" in options else "2G"
            status = one_line_or_result(checks, r, what, refusal(GRAPHENE, bound))
            if expected != "either":
                checks.check(status == (1 if expected == "refused" else 0), f"{what}: exit status {status}")
            if status == 0 and "600" in options:
                if unbounded is None:
                    unbounded = run(exe, ["--write", "0", "--show", "5", "--max-area", "600", GRAPHENE, MOS2], tmp)
                checks.check(r.stdout == unbounded.stdout, f"{what}: not the bytes of the run under the default bound")


def no_memory(exe, checks):
    with tempfile.TemporaryDirectory() as tmp:
        r = run(exe, ["--write", "0", "--max-area", "1000", "--max-memory", "100G", GRAPHENE, MOS2], tmp,
                limit_as=48 * 1024 * 1024)
        checks.check(r.returncode == 1, f"exit status {r.returncode}")
        checks.check(r.stderr.decode() == "latticefit: not enough memory for this run\n", f"standard error {r.stderr!r}")


VALUES = [
    # (text, exit status): sizes in bytes with K, M, G, T as powers of 1024;
    # a search at 40 A^2 keeps more than a few kilobytes ("1." is one byte)
    # and less than a megabyte
    ("1M", 0), ("1m", 0), ("1048576", 0), ("1024K", 0), ("0.5G", 0), ("2G", 0), ("1T", 0), ("1.5M", 0),
    ("2000", 1), ("1k", 1), ("0.001M", 1), ("1.", 1),
    ("", 2), ("G", 2), ("-1G", 2), ("0", 2), ("0.5", 2), ("1e9", 2), ("1X", 2), ("1GB", 2), ("inf", 2),
    ("nan", 2), ("1.2.3", 2), (" 2G", 2), ("2G ", 2), ("+2G", 2), ("0x10", 2),
]


def max_memory_values(exe, checks):
    with tempfile.TemporaryDirectory() as tmp:
        plain = run(exe, ["--write", "0", "--max-area", "40", GRAPHENE, MOS2], tmp)
        for text, status in VALUES:
            r = run(exe, ["--write", "0", "--max-area", "40", "--max-memory", text, GRAPHENE, MOS2], tmp)
            checks.check(r.returncode == status, f"{text!r}: exit status {r.returncode}, {r.stderr[:300]!r}")
            if status == 0:
                checks.check(r.stdout == plain.stdout, f"{text!r}: other bytes than without the option")
            elif status == 1:
                checks.check(r.stderr.decode() == refusal(GRAPHENE, text), f"{text!r}: {r.stderr!r}")
            else:
                checks.check(r.stderr.decode().startswith(
                    f"latticefit: --max-memory expects a size such as 2G or 500M, not '{text}'\n"),
                    f"{text!r}: {r.stderr[:300]!r}")


def graphene_supercell(n, path):
    a = 2.46
    frac = []
    for f1, f2 in ((0.0, 0.0), (1 / 3, 2 / 3)):
        for i in range(n):
            for j in range(n):
                frac.append(((i + f1) / n, (j + f2) / n, 0.5))
    vectors = [[a * n, 0.0, 0.0], [-0.5 * a * n, 0.5 * 3 ** 0.5 * a * n, 0.0], [0.0, 0.0, 20.0]]
    with open(path, "w") as f:
        f.write(cells.poscar_text(f"graphene {n} x {n}", vectors, ["C"] * len(frac), frac))


DEGENERATE = """nearly degenerate graphene
1.0
2.46 0 0
4.92 1e-12 0
0 0 20
C
2
Direct
0 0 0.5
0.3333333333333333 0.6666666666666667 0.5
"""


def physics(rows):
    return sorted((r["atoms_a"] + r["atoms_b"], round(r["strain_max"], 9), round(abs(r["twist_deg"]), 6)) for r in rows)


def big_cells(exe, checks):
    with tempfile.TemporaryDirectory() as tmp:
        degenerate = os.path.join(tmp, "DEGENERATE")
        with open(degenerate, "w") as f:
            f.write(DEGENERATE)
        for what, args, line in [
            ("degenerate cell as A", [degenerate, MOS2],
             f"latticefit: {degenerate}: the limits would try more than 10^8 sublattices of this cell (all of index "
             "up to 162601626016422); lower --max-area or --max-atoms\n"),
            ("degenerate cell as B", [MOS2, degenerate],
             f"latticefit: {MOS2}: the limits would try more than 2*10^9 pairs of first vectors with this cell; "
             "lower --max-strain or --max-area\n"),
            ("degenerate cell at a tiny area", ["--max-area", "1e-11", degenerate, degenerate],
             f"latticefit: {degenerate}: --symprec 0.01 Ang is not below half the shortest lattice vector of this "
             "cell (1e-12 Ang)\n"),
        ]:
            r = run(exe, ["--write", "0", *args], tmp)
            checks.check(r.returncode == 1 and r.stderr.decode() == line, f"{what}: {r.returncode} {r.stderr[:400]!r}")
        # With a --symprec below its shortest vector the degenerate cell is
        # searched: its symmetry over the reduced basis.
        r = run(exe, ["--write", "0", "--symprec", "1e-14", "--max-area", "1e-11", degenerate, degenerate], tmp)
        checks.check(r.returncode == 0 and r.stderr == b"", f"degenerate cell searched: {r.returncode} {r.stderr[:400]!r}")

        plain = {"a": physics(lfrun.run_latticefit(exe, GRAPHENE, MOS2, [], tmp)[0]),
                 "b": physics(lfrun.run_latticefit(exe, MOS2, GRAPHENE, [], tmp)[0])}
        for n in (30, 100):
            path = os.path.join(tmp, f"G{n}")
            graphene_supercell(n, path)
            for what, a, b, side in [(f"{n} x {n} as A", path, MOS2, "a"), (f"{n} x {n} as B", MOS2, path, "b")]:
                rows, r = lfrun.run_latticefit(exe, a, b, [], tmp)
                checks.check(r.stderr == b"", f"{what}: {r.stderr[:300]!r}")
                checks.check(len(rows) > 0 and physics(rows) == plain[side], f"{what}: not the matches of graphene itself")
                checks.check(all(f"primitive_{side}" in row for row in rows if row[f"cells_{side}"] % (n * n) != 0),
                             f"{what}: a row smaller than the cell given not over the primitive cell")


CASES = {"memory": memory, "no_memory": no_memory, "max_memory_values": max_memory_values, "big_cells": big_cells}


def main():
    case = sys.argv[1]
    exe = lfrun.programs(sys.argv[2:])["latticefit"]
    checks = Checks(f"bounds {case}")
    CASES[case](exe, checks)
    checks.done()


if __name__ == "__main__":
    main()
