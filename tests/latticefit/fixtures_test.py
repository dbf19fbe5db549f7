#!/usr/bin/python3
"""Limits and the equivalence policy on small fixtures.

  fixtures_test.py limits latticefit=PATH
  fixtures_test.py equivalence latticefit=PATH

limits: squares of 1.05 A (A) and 1.00 A (B) match 1:1 at 0 degrees with
the ratio 1.05 (strain 1.05 - 1 = 0.050000000000000044), area 1.1025 (that
is 1.05 * 1.05 exactly), two atoms and vectors of 1.05 A: each limit set
exactly to that value keeps the match, set just below drops it.

equivalence: which twists of one Sigma are listed as separate classes, for
layers with and without mirrors and with --keep-mirrors / --no-symmetry;
the angles come from the coincidence formulas.

written_basis: MoS2 and WSe2 as ASE's ase.build.mx2 makes them (and the same
cells with vector 2 at 60 degrees to vector 1), each on the other: the
aligned 1:1 match is written as the identity in both files; and in every
row of those runs and of graphene on MoS2, no other reduced basis of A's
supercell (the same lengths, |u1 . u2| <= |u1|^2 / 2, det > 0) with an
angle on the cell's side of 90 degrees has P_A nearer the identity.
"""
import itertools
import os
import math
import sys
import tempfile

import numpy as np

import cells
import lattice_oracle as lo
import lfrun
from lfrun import Checks

SMALL = ["--max-area", "4"]
LIMITS = [
    # (what, options, the 1:1 match listed)
    ("strain at the limit", SMALL + ["--max-strain", "0.05"], True),
    ("strain just below", SMALL + ["--max-strain", "0.04999999999"], False),
    ("area at the limit", ["--max-area", "1.1025", "--max-strain", "0.05"], True),
    ("area just below", ["--max-area", "1.1024999999", "--max-strain", "0.05"], False),
    ("atoms at the limit", SMALL + ["--max-atoms", "2"], True),
    ("atoms below", SMALL + ["--max-atoms", "1"], False),
    ("length at the limit", SMALL + ["--max-length", "1.05"], True),
    ("length just below", SMALL + ["--max-length", "1.0499999999"], False),
    ("twist window from 0", SMALL + ["--twist", "0:5"], True),
    ("twist window up to 0", SMALL + ["--twist", "-5:0"], True),
    ("twist window above 0", SMALL + ["--twist", "1e-6:5"], False),
]


def limits(exe, checks):
    A, B = cells.load("square_105"), cells.load("square_100")
    with tempfile.TemporaryDirectory() as tmp:
        pa, pb = cells.write("square_105", f"{tmp}/A"), cells.write("square_100", f"{tmp}/B")
        for what, options, listed in LIMITS:
            rows, _ = lfrun.run_latticefit(exe, pa, pb, options, tmp)
            hits = [r for r in rows if r["cells_a"] == 1 and r["cells_b"] == 1 and abs(r["twist_deg"]) <= 1e-12]
            checks.check(bool(hits) == listed, f"{what}: 1:1 match {'missing' if listed else 'listed'}")
            for r in hits:
                lfrun.check_row(checks, A, B, r, what)
                checks.check(abs(r["strain_max"] - (1.05 - 1)) <= 1e-17, f"{what}: strain {r['strain_max']!r}")


T7 = 2 * math.degrees(math.atan(1 / (3 * math.sqrt(3.0))))   # Sigma 7, hexagonal
T5 = 2 * math.degrees(math.atan(1 / 3))                        # Sigma 5, square (90 - 2 atan(1/2))
EQUIVALENCE = [
    # (what, layer, options, Sigma, twists of the separate classes)
    ("chiral square: t and -t kept", "square_chiral", [], 5, [T5, -T5]),
    ("square with mirrors: t and -t merged", "square", [], 5, [T5]),
    ("chiral square: quarter turns merged", "square_chiral", [], 1, [0.0]),
    ("graphene: t and 60 - t merged", "graphene", [], 7, [T7]),
    ("hBN: 0 and 60 kept", "hbn", [], 1, [0.0, 60.0]),
    ("hBN: t and 60 - t kept", "hbn", [], 7, [T7, 60 - T7]),
    ("graphene, mirrors kept", "graphene", ["--keep-mirrors"], 7, [T7, -T7]),
    ("graphene, no symmetry", "graphene", ["--no-symmetry"], 7,
     [lo.wrap_deg(s * T7 + k * 60) for s in (1, -1) for k in range(6)]),
]


def equivalence(exe, checks):
    with tempfile.TemporaryDirectory() as tmp:
        for what, layer, options, sigma, twists in EQUIVALENCE:
            cell = cells.load(layer)
            path = cells.write(layer, f"{tmp}/{layer}")
            area = repr((sigma + 0.5) * cell.area)
            rows, _ = lfrun.run_latticefit(exe, path, path, options + ["--max-area", area, "--max-strain", "1e-9"], tmp)
            got = sorted(r["twist_deg"] for r in rows if r["cells_a"] == sigma and r["cells_b"] == sigma)
            want = sorted(twists)
            ok = len(got) == len(want) and all(lfrun.angle_diff(g, w) <= 1e-9 for g, w in zip(got, want))
            checks.check(ok, f"{what}: twists {got}, expected {want}")
            for r in rows:
                lfrun.check_row(checks, cell, cell, r, what)


def mx2_cells(tmp):
    """POSCARs of ASE's MoS2 and WSe2, as made and with vector 2 turned to
    60 degrees (a1 + a2 for a2), the atoms where they were."""
    import ase.build
    import ase.io
    out = {}
    for formula, a in (("MoS2", 3.18), ("WSe2", 3.32)):
        atoms = ase.build.mx2(formula=formula, kind="2H", a=a, thickness=3.19, vacuum=10.0)
        out[formula] = os.path.join(tmp, formula)
        ase.io.write(out[formula], atoms, format="vasp", direct=True)
        cell = np.array(atoms.cell)
        acute = atoms.copy()
        acute.set_cell([cell[0], cell[0] + cell[1], cell[2]], scale_atoms=False)
        out[formula + "_60"] = os.path.join(tmp, formula + "_60")
        ase.io.write(out[formula + "_60"], acute, format="vasp", direct=True)
    return out


SMALL_W = [np.array(w, dtype=np.int64).reshape(2, 2) for w in itertools.product((-1, 0, 1), repeat=4)]
SMALL_W = [w for w in SMALL_W if lo.det2(w) == 1]


def nearer_form(A, PA):
    """A reduced basis W PA of A's supercell nearer the identity than PA whose
    angle lies on the cell's side of 90 degrees (or is right), or None."""
    def geometry(P):
        U = P @ A.basis
        return np.linalg.norm(U, axis=1), U[0] @ U[1]
    side = lambda d, scale: 0 if abs(d) <= 1e-12 * scale else (1 if d > 0 else -1)
    cell_side = side(A.basis[0] @ A.basis[1], A.area)
    lengths, d0 = geometry(PA)
    distance = lambda P: int(((P - np.eye(2, dtype=np.int64)) ** 2).sum())
    for W in SMALL_W:
        Q = W @ PA
        ql, dq = geometry(Q)
        if np.abs(ql - lengths).max() > 1e-9 * lengths.max() or abs(dq) > 0.5 * ql[0] ** 2 * (1 + 1e-12):
            continue
        if side(dq, ql[0] * ql[1]) not in (0, cell_side):
            continue
        if distance(Q) < distance(PA):
            return Q
    return None


def written_basis(exe, checks):
    with tempfile.TemporaryDirectory() as tmp:
        paths = mx2_cells(tmp)
        options = ["--max-area", "20", "--max-strain", "0.05"]
        for a, b in (("MoS2", "WSe2"), ("WSe2", "MoS2"), ("MoS2_60", "WSe2_60"), ("WSe2_60", "MoS2_60")):
            out = os.path.join(tmp, f"{a}_on_{b}")
            os.mkdir(out)
            rows, _ = lfrun.run_latticefit(exe, paths[a], paths[b], options + ["--write", "20", "--out", out], tmp)
            aligned = [r for r in rows if r["cells_a"] == 1 and r["cells_b"] == 1 and r["twist_deg"] == 0]
            if not checks.check(len(aligned) == 1, f"{a} on {b}: {len(aligned)} aligned 1:1 rows"):
                continue
            n = aligned[0]["n"]
            for name in (f"TRAN_A{n}", f"TRAN_B{n}"):
                with open(os.path.join(out, name)) as f:
                    m = [[int(v) for v in line.split()] for line in f.read().splitlines()[1:]]
                checks.check(m == [[1, 0, 0], [0, 1, 0], [0, 0, 1]], f"{a} on {b}: {name} of the aligned 1:1 is {m}")
            A = lo.read_poscar(paths[a])
            for r in rows:
                PA, _ = lfrun.row_matrices(r)
                q = nearer_form(A, PA)
                checks.check(q is None, f"{a} on {b}: row {r['n']} written {PA.tolist()}, {q.tolist() if q is not None else ''} "
                                        f"is nearer the identity")
        A, B = cells.load("graphene"), cells.load("mos2")
        pa, pb = cells.write("graphene", f"{tmp}/gr"), cells.write("mos2", f"{tmp}/mos2")
        rows, _ = lfrun.run_latticefit(exe, pa, pb, ["--max-area", "200", "--multiples"], tmp)
        for r in rows:
            PA, _ = lfrun.row_matrices(r)
            q = nearer_form(A, PA)
            checks.check(q is None, f"graphene on MoS2: row {r['n']} written {PA.tolist()}, "
                                    f"{q.tolist() if q is not None else ''} is nearer the identity")
            lfrun.check_row(checks, A, B, r, "graphene on MoS2")


def main():
    which = sys.argv[1]
    exe = lfrun.programs(sys.argv[2:])["latticefit"]
    checks = Checks(f"fixtures {which}")
    {"limits": limits, "equivalence": equivalence, "written_basis": written_basis}[which](exe, checks)
    checks.done()


if __name__ == "__main__":
    main()
