#!/usr/bin/python3
"""The structure built from latticefit's matrix files is what its row says.

  round_trip_test.py CASE latticefit=PATH cellgrow=PATH plystak=PATH

For the selected rows of a run: TRAN_A<n> / TRAN_B<n> hold the row's
matrices (positive determinants, row 3 = 0 0 1); `cellgrow --pair` builds
them (over the primitive cell latticefit wrote, for a row that names one)
without exchanging axes; `plystak` (vacuum 15, distance 3.3, origins
0 0 0) writes a POSCAR whose in-plane cell, read by ASE, is the mean of the
two supercells in the standard orientation that the row's lengths and angles
give (1e-9 A); the deformation of each layer, fitted to its atoms and cell
in POSCAR against its supercell, has the row's principal strains, and the
rotation of B's layer against A's (each the rotation in the polar
decomposition of the map from its cell file to POSCAR) is the row's stacked
twist.
"""
import os
import sys
import tempfile
import warnings

import ase.io
import numpy as np

import cells
import lattice_oracle as lo
import lfrun
from lfrun import Checks

warnings.filterwarnings("ignore")
ANSWERS = b"15\n3.3\n0 0 0\n0 0 0\n"
FIRST = 6  # the first rows of every case go round as well


def cells_are(na, nb):
    return lambda r: r["cells_a"] == na and r["cells_b"] == nb


# name: (A, B, options, rows to build besides the first ones)
CASES = {
    "hexagonal": ("graphene", "mos2", ["--max-area", "400", "--max-strain", "0.05"],
                  [cells_are(7, 4), cells_are(72, 43)]),
    "rectangular": ("black_p", "graphene_rect", ["--max-area", "200", "--max-strain", "0.05"], [cells_are(3, 4)]),
    "oblique": ("oblique_73", "oblique_101", ["--max-area", "150", "--max-strain", "0.05"], []),
    "oblique_graphene": ("oblique_73", "graphene", ["--max-area", "100", "--max-strain", "0.05"], []),
    # 3.00 x 3.02 on 3.02 x 3.00: the aligned 1:1 match (0.66 %) has both
    # matrices diagonal, and its crossed lengths agree better: cellgrow would
    # exchange B's axes unless the files say otherwise.
    "crossed_rule": ("rect_300_302", "rect_302_300", ["--max-area", "10", "--max-strain", "0.01"],
                     [lambda r: r["cells_a"] == 1 and abs(r["twist_deg"]) < 1e-9]),
}


def read_tran(path):
    with open(path) as f:
        lines = f.read().splitlines()
    return lines[0], [[int(v) for v in line.split()] for line in lines[1:4]]


def standard_from_row(row, side):
    l1, l2, gamma = row[f"len_{side}1"], row[f"len_{side}2"], np.radians(row[f"angle_{side}"])
    return np.array([[l1, l2 * np.cos(gamma)], [0.0, l2 * np.sin(gamma)]])


def deformation(before, after, cell_before, cell_after):
    """F with after = F before, fitted to atom differences and cell vectors."""
    D = np.vstack([before[1:] - before[0], cell_before])
    E = np.vstack([after[1:] - after[0], cell_after])
    X, *_ = np.linalg.lstsq(D, E, rcond=None)
    return X.T


def layer_turn(cell_path, P, supercell, F):
    """The angle (degrees) of the rotation in the polar decomposition of the
    map from the cell file's frame to the stacked cell, plus the angle of
    the cell's vector 1 in its file."""
    cell = np.array(ase.io.read(cell_path, format="vasp").cell)[:2, :2]
    # Rows: the supercell's vectors in the cell's frame, and as cellgrow wrote them.
    X, *_ = np.linalg.lstsq(P.astype(float) @ cell, np.array(supercell.cell)[:2, :2], rcond=None)
    G = F @ X.T
    Uo, _, Vt = np.linalg.svd(G)
    R = Uo @ Vt
    return np.degrees(np.arctan2(R[1, 0], R[0, 0])) + np.degrees(np.arctan2(cell[0, 1], cell[0, 0]))


def build(checks, exe, A_path, B_path, out, row, label):
    n = row["n"]
    ta, tb = os.path.join(out, f"TRAN_A{n}"), os.path.join(out, f"TRAN_B{n}")
    checks.check(os.path.basename(row["tran_a"]) == f"TRAN_A{n}" and os.path.basename(row["tran_b"]) == f"TRAN_B{n}",
                 f"{label}: row {n} names {row['tran_a']!r} {row['tran_b']!r}")
    PA, PB = lfrun.row_matrices(row)
    for path, P in ((ta, PA), (tb, PB)):
        head, m = read_tran(path)
        checks.check(head == "# TRANSFORMATION  MATRIX", f"{label}: {path}: header {head!r}")
        checks.check(m == [[*P[0], 0], [*P[1], 0], [0, 0, 1]], f"{label}: {path}: {m}, the row says {P.tolist()}")
    work = tempfile.mkdtemp(dir=out)
    # a row over a primitive cell is built from the primitive cell latticefit wrote
    A_path, B_path = (os.path.join(out, row[f"cell_{s}"]) if f"primitive_{s}" in row else p
                      for s, p in (("a", A_path), ("b", B_path)))
    r = lfrun.run([exe["cellgrow"], "--pair", A_path, ta, B_path, tb], work)
    checks.check("crossed" not in r.stdout.decode(), f"{label}: row {n}: cellgrow exchanged B's axes")
    lfrun.run([exe["plystak"]], work, ANSWERS)
    poscar = ase.io.read(os.path.join(work, "POSCAR"), format="vasp")
    sa = ase.io.read(os.path.join(work, "SUPERCELL_A.vasp"), format="vasp")
    sb = ase.io.read(os.path.join(work, "SUPERCELL_B.vasp"), format="vasp")
    mean = (standard_from_row(row, "a") + standard_from_row(row, "b")) / 2
    cell = np.array(poscar.cell)[:2, :2]
    checks.check(np.abs(cell - mean.T).max() <= 1e-9, f"{label}: row {n}: POSCAR in-plane cell {cell.tolist()}, "
                                                        f"the row predicts {mean.T.tolist()}")
    na = len(sa)
    pos = poscar.positions[:, :2]
    FA = deformation(sa.positions[:, :2], pos[:na], np.array(sa.cell)[:2, :2], cell)
    FB = deformation(sb.positions[:, :2], pos[na:], np.array(sb.cell)[:2, :2], cell)
    for side, F in (("a", FA), ("b", FB)):
        s = np.linalg.svd(F, compute_uv=False)
        checks.check(abs(s[0] - 1 - row[f"layer_{side}_strain_1"]) <= 1e-9 and abs(s[1] - 1 - row[f"layer_{side}_strain_2"]) <= 1e-9,
                     f"{label}: row {n}: layer {side} strains measured {s - 1}, row "
                     f"{row[f'layer_{side}_strain_1']} {row[f'layer_{side}_strain_2']}")
    # Each layer's way from its unit cell (as in its file) to the POSCAR:
    # the turn cellgrow gives the supercell, then the fitted deformation;
    # the twist is the difference of the rotations of their polar
    # decompositions, counted from each cell's vector 1.
    turn_a = layer_turn(A_path, PA, sa, FA)
    turn_b = layer_turn(B_path, PB, sb, FB)
    twist = lo.wrap_deg(turn_b - turn_a)
    checks.check(lfrun.angle_diff(twist, row["twist_stacked_deg"]) <= 1e-9,
                 f"{label}: row {n}: stacked twist measured {twist!r}, row {row['twist_stacked_deg']!r}")


def main():
    case = sys.argv[1]
    exe = lfrun.programs(sys.argv[2:])
    a, b, options, wanted = CASES[case]
    checks = Checks(f"round trip {case}")
    A, B = cells.load(a), cells.load(b)
    with tempfile.TemporaryDirectory() as tmp:
        pa, pb = cells.write(a, f"{tmp}/A"), cells.write(b, f"{tmp}/B")
        rows, _ = lfrun.run_latticefit(exe["latticefit"], pa, pb, options, tmp)
        picked = {r["n"]: r for r in rows[:FIRST]}
        for want in wanted:
            hits = [r for r in rows if want(r)]
            checks.check(bool(hits), f"{case}: a selected row is missing")
            picked.update((r["n"], r) for r in hits)
        out = os.path.join(tmp, "out")
        os.mkdir(out)
        top = max(picked) if picked else 0
        rows2, _ = lfrun.run_latticefit(exe["latticefit"], pa, pb, options + ["--write", str(top), "--out", out], tmp)
        checks.check([lfrun.row_key(r) for r in rows2] == [lfrun.row_key(r) for r in rows], f"{case}: order changed between runs")
        by_number = {r["n"]: r for r in rows2}
        for n in sorted(picked):
            row = by_number[n]
            lfrun.check_row(checks, A, B, row, case)
            build(checks, exe, pa, pb, out, row, case)
    checks.done()


if __name__ == "__main__":
    main()
