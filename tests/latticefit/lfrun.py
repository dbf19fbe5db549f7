"""Running latticefit and reading what it reports.

  Checks                 collects failures; check(ok, what); done() exits 1
                         when anything failed
  programs(argv)         {name: path} from NAME=PATH arguments
  run_latticefit(exe, cell_a, cell_b, options, cwd)
                         runs it with --csv, returns the rows (dicts with
                         numbers converted; a row whose matrices are over a
                         primitive cell latticefit wrote carries that cell as
                         "primitive_a" / "primitive_b") and the captured run
  over_given(rows)       the rows whose matrices are over the cells as given
  over_primitive(rows, side, given)
                         the integer Q with given = Q primitive (vectors as
                         rows) for the primitive cell a row names
  row_key(row)           the canonical key of a row's matrices
  row_matrices(row)      (PA, PB) as integer arrays
  check_row(checks, A, B, row, label)
                         every number of the row against the oracle's
                         geometry of the row's own matrices (1e-9)
"""
import csv
import os
import subprocess
import sys

import numpy as np

import lattice_oracle as lo

INT_COLUMNS = ("n", "cells_a", "cells_b", "atoms_a", "atoms_b", "variants",
               "pa11", "pa12", "pa21", "pa22", "pb11", "pb12", "pb21", "pb22")
TEXT_COLUMNS = ("tran_a", "tran_b", "cell_a", "cell_b")
ANGLE_COLUMNS = ("twist_deg", "twist_stacked_deg", "angle_a", "angle_b")
NUMBER_COLUMNS = ("area_a", "area_b", "strain_max", "strain_1", "strain_2",
                  "layer_a_strain_1", "layer_a_strain_2", "layer_b_strain_1", "layer_b_strain_2",
                  "len_a1", "len_a2", "len_b1", "len_b2")
TOL = 1e-9


class Checks:
    def __init__(self, name):
        self.name = name
        self.failures = []

    def check(self, ok, what):
        if not ok:
            self.failures.append(what)
            print("FAIL:", what, flush=True)
        return ok

    def done(self):
        if self.failures:
            print(f"{self.name}: {len(self.failures)} failed", flush=True)
            sys.exit(1)
        print(f"{self.name}: all passed", flush=True)


def programs(argv):
    out = {}
    for a in argv:
        name, _, path = a.partition("=")
        out[name] = path
    return out


def run(cmd, cwd, stdin=b"", expect=0):
    r = subprocess.run(cmd, cwd=cwd, input=stdin, capture_output=True)
    if expect is not None and r.returncode != expect:
        raise RuntimeError(f"{cmd} in {cwd} exited {r.returncode}: "
                           f"{r.stderr.decode(errors='replace')[:2000]}")
    return r


def run_latticefit(exe, cell_a, cell_b, options, cwd):
    csv_path = os.path.join(cwd, "matches.csv")
    if os.path.exists(csv_path):
        os.remove(csv_path)
    opts = list(options)
    if "--write" not in opts:
        opts += ["--write", "0"]
    r = run([exe, *opts, "--csv", csv_path, cell_a, cell_b], cwd)
    with open(csv_path, newline="") as f:
        rows = [convert(row) for row in csv.DictReader(f)]
    primitives = {}
    out = opts[opts.index("--out") + 1] if "--out" in opts else "."
    for row in rows:
        for side, given in (("a", cell_a), ("b", cell_b)):
            name = row.get(f"cell_{side}", given)
            if name != given:
                if name not in primitives:
                    primitives[name] = lo.read_poscar(os.path.join(cwd, out, name))
                row[f"primitive_{side}"] = primitives[name]
    return rows, r


def convert(row):
    out = {}
    for k, v in row.items():
        k = k.strip()
        v = (v or "").strip()
        if k in INT_COLUMNS:
            out[k] = int(v)
        elif k in TEXT_COLUMNS:
            out[k] = v
        else:
            out[k] = float(v)
    return out


def over_primitive(rows, side, given):
    """Q (rows: the given cell's vectors over its primitive cell's) when some
    row is over the primitive cell of that side, else the identity."""
    prim = next((r[f"primitive_{side}"] for r in rows if f"primitive_{side}" in r), None)
    if prim is None:
        return np.eye(2, dtype=np.int64)
    X = given.basis @ np.linalg.inv(prim.basis)  # both with vector 1 on +x
    Q = np.rint(X).astype(np.int64)
    if np.abs(X - Q).max() > 1e-6:
        raise RuntimeError(f"the cell is no supercell of the primitive cell latticefit wrote: {X.tolist()}")
    return Q


def over_given(rows):
    return [r for r in rows if "primitive_a" not in r and "primitive_b" not in r]


def row_matrices(row):
    PA = np.array([[row["pa11"], row["pa12"]], [row["pa21"], row["pa22"]]], dtype=np.int64)
    PB = np.array([[row["pb11"], row["pb12"]], [row["pb21"], row["pb22"]]], dtype=np.int64)
    return PA, PB


def row_key(row):
    return lo.canonical(*row_matrices(row))


def angle_diff(a, b):
    return abs(lo.wrap_deg(a - b))


def check_row(checks, A, B, row, label):
    """The row's numbers are those of its own matrices (over the primitive
    cell the row names, where it names one)."""
    A, B = row.get("primitive_a", A), row.get("primitive_b", B)
    PA, PB = row_matrices(row)
    ok = checks.check(lo.det2(PA) > 0 and lo.det2(PB) > 0, f"{label}: row {row['n']}: determinants not positive")
    if not ok:
        return None
    g = lo.geometry(A, B, PA, PB)
    for k in ("cells_a", "cells_b", "atoms_a", "atoms_b"):
        checks.check(row[k] == g[k], f"{label}: row {row['n']}: {k} {row[k]}, the matrices give {g[k]}")
    for k in NUMBER_COLUMNS:
        scale = max(1.0, abs(g[k]))
        checks.check(abs(row[k] - g[k]) <= TOL * scale,
                     f"{label}: row {row['n']}: {k} {row[k]!r}, the matrices give {g[k]!r}")
    for k in ANGLE_COLUMNS:
        checks.check(angle_diff(row[k], g[k]) <= TOL,
                     f"{label}: row {row['n']}: {k} {row[k]!r}, the matrices give {g[k]!r}")
    # The Biot strain tensor's principal values are the principal strains.
    E = np.array([[row["exx"], row["exy"]], [row["exy"], row["eyy"]]])
    ev = sorted(np.linalg.eigvalsh(E), reverse=True)
    checks.check(abs(ev[0] - g["strain_1"]) <= TOL and abs(ev[1] - g["strain_2"]) <= TOL,
                 f"{label}: row {row['n']}: strain tensor eigenvalues {ev}, principal strains "
                 f"{g['strain_1']!r} {g['strain_2']!r}")
    return g
