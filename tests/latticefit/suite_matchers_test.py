#!/usr/bin/python3
"""Every match of cellfit and orthofit on the example cells is one latticefit lists.

  suite_matchers_test.py MATCHER latticefit=PATH cellfit=PATH orthofit=PATH

The matcher runs on the example cells; each TRAN_A<n> / TRAN_B<n> pair is
paired row by row as `cellgrow --pair` pairs it (for two diagonal matrices
whose crossed lengths agree better, B's rows become (row 2, -row 1)). Its
class must be among latticefit's at the matchers' tolerance (0.05 in single
precision), with --multiples and an area limit that holds every supercell.
"""
import glob
import os
import shutil
import sys
import tempfile

import numpy as np

import cells
import lattice_oracle as lo
import lfrun
from lfrun import Checks

MATCH_TOL = 0.05000000074505806
CASES = {
    # matcher: (layer A, layer B)
    "cellfit": ("graphene", "mos2"),
    "orthofit": ("black_p", "graphene_rect"),
}


def read_matrix(path):
    with open(path) as f:
        rows = [[int(v) for v in line.split()] for line in f.read().splitlines()[1:3]]
    return np.array([r[:2] for r in rows], dtype=np.int64)


def paired(A, B, PA, PB):
    """PB as cellgrow --pair pairs it with PA."""
    if PA[0, 1] == PA[1, 0] == 0 and PB[0, 1] == PB[1, 0] == 0:
        la = [np.linalg.norm(PA[k] @ A.basis) for k in (0, 1)]
        lb = [np.linalg.norm(PB[k] @ B.basis) for k in (0, 1)]
        aligned = max(abs(la[0] / lb[0] - 1), abs(la[1] / lb[1] - 1))
        across = max(abs(la[0] / lb[1] - 1), abs(la[1] / lb[0] - 1))
        if across < aligned:
            return np.array([PB[1], -PB[0]])
    return PB


def main():
    matcher = sys.argv[1]
    exe = lfrun.programs(sys.argv[2:])
    a, b = CASES[matcher]
    checks = Checks(f"suite matchers {matcher}")
    A, B = cells.load(a), cells.load(b)
    groups = lo.Classes(A, B)
    with tempfile.TemporaryDirectory() as tmp:
        for name in (a, b):
            shutil.copy(os.path.join(cells.EXAMPLES_DIR, cells.EXAMPLES[name]), tmp)
        lfrun.run([exe[matcher]], tmp)
        matches = []
        for path in sorted(glob.glob(os.path.join(tmp, "TRAN_A*")), key=lambda p: int(p.rsplit("A", 1)[1])):
            n = path.rsplit("A", 1)[1]
            PA, PB = read_matrix(path), read_matrix(os.path.join(tmp, f"TRAN_B{n}"))
            if lo.det2(PA) < 0:  # a left-handed pair turned proper, rows kept paired
                PA, PB = lo.FLIP @ PA, lo.FLIP @ PB
            matches.append((n, PA, paired(A, B, PA, PB)))
        checks.check(bool(matches), f"{matcher} wrote no matrix files")
        area = max(max(lo.det2(PA) * A.area, abs(lo.det2(PB)) * B.area) for _, PA, PB in matches) * (1 + 1e-9)
        pa = os.path.join(tmp, cells.EXAMPLES[a])
        pb = os.path.join(tmp, cells.EXAMPLES[b])
        rows, _ = lfrun.run_latticefit(exe["latticefit"], pa, pb,
                                       ["--max-area", repr(area), "--max-strain", repr(MATCH_TOL), "--multiples"] +
                                       cells.rectangular_symmetry(a, b), tmp)
    listed = {groups.class_key(lfrun.row_key(r)) for r in lfrun.over_given(rows)}
    for n, PA, PB in matches:
        checks.check(lo.det2(PB) > 0, f"{matcher} match {n}: paired matrices of opposite handedness")
        if lo.det2(PB) > 0:
            g = lo.geometry(A, B, PA, PB)
            ck = groups.class_key(lo.canonical(PA, PB))
            checks.check(ck in listed, f"{matcher} match {n} ({PA.tolist()} / {PB.tolist()}, strain "
                                       f"{g['strain_max']:.6f}, twist {g['twist_deg']:.4f}) is not listed")
    checks.done()


if __name__ == "__main__":
    main()
