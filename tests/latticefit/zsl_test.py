#!/usr/bin/python3
"""Every correspondence pymatgen's ZSLGenerator finds, latticefit lists too.

  zsl_test.py CASE latticefit=PATH

ZSL runs at its defaults with B as the film (the layer strained) and A as
the substrate. Its supercell vectors give integer matrices over each cell; a
pairing of a right-handed basis with a left-handed one is taken through a
mirror of B (the same structure, mirrored), and a left-handed pair has its
rows swapped. latticefit then runs at the worst principal strain among
ZSL's matches, with --multiples and an area limit holding all of them: the
class of every ZSL match must be listed. Matches that ZSL is known to miss
(found here by the brute force restricted to their cell counts) must be
listed as well. pymatgen missing is a failure.
"""
import sys
import tempfile
import warnings

import numpy as np

try:
    from pymatgen.analysis.interfaces.zsl import ZSLGenerator
except ImportError as exc:
    sys.exit(f"zsl: {exc}; install python3-pymatgen (Debian) for /usr/bin/python3")

import brute_force as bf
import cells
import lattice_oracle as lo
import lfrun
from lfrun import Checks

warnings.filterwarnings("ignore")

# name: (A, B, [(cells A, cells B, twists the brute force must find there)])
CASES = {
    "graphene_mos2": ("graphene", "mos2", [(21, 13, [3.00, 24.79])]),
    "graphene_hbn": ("graphene", "hbn", []),
    "mos2_wse2": ("mos2", "wse2", [(21, 19, [12.52, 25.69, 34.31, 47.48])]),
    "black_p_graphene_rect": ("black_p", "graphene_rect", [(14, 19, [])]),
    "black_p_graphene": ("black_p", "graphene", []),
}


def coefficients(vectors, cell):
    c = np.asarray(vectors)[:, :2] @ np.linalg.inv(cell.basis)
    P = np.rint(c).astype(np.int64)
    if np.abs(c - P).max() > 1e-6:
        raise AssertionError(f"ZSL vector {vectors} is not a lattice vector of {cell.name}")
    return P


def zsl_matches(A, B):
    """ZSL's correspondences as proper (PA, PB) pairs."""
    _, mirrors_b = lo.point_ops(B)
    embed = lambda cell: [[*cell.basis[0], 0.0], [*cell.basis[1], 0.0]]
    out = []
    for m in ZSLGenerator()(embed(B), embed(A)):
        PA, PB = coefficients(m.substrate_sl_vectors, A), coefficients(m.film_sl_vectors, B)
        if lo.det2(PA) * lo.det2(PB) < 0:
            if not mirrors_b:
                raise AssertionError(f"improper ZSL pairing {PA.tolist()} / {PB.tolist()} and no mirror of B")
            PB = PB @ mirrors_b[0]
        if lo.det2(PA) < 0:
            PA, PB = lo.FLIP @ PA, lo.FLIP @ PB
        out.append((PA, PB))
    return out


def main():
    case = sys.argv[1]
    exe = lfrun.programs(sys.argv[2:])["latticefit"]
    a, b, misses = CASES[case]
    checks = Checks(f"zsl {case}")
    A, B = cells.load(a), cells.load(b)
    groups = lo.Classes(A, B)
    zsl = zsl_matches(A, B)
    checks.check(bool(zsl), f"{case}: ZSL found nothing")
    strain = max(lo.geometry(A, B, PA, PB)["strain_max"] for PA, PB in zsl)
    area = max(max(lo.det2(PA) * A.area, lo.det2(PB) * B.area) for PA, PB in zsl) * (1 + 1e-9)
    with tempfile.TemporaryDirectory() as tmp:
        pa, pb = cells.write(a, f"{tmp}/A"), cells.write(b, f"{tmp}/B")
        rows, _ = lfrun.run_latticefit(exe, pa, pb, ["--max-area", repr(area), "--max-strain", repr(strain), "--multiples"] +
                                       cells.rectangular_symmetry(a, b), tmp)
    listed = {groups.class_key(lfrun.row_key(r)): r for r in lfrun.over_given(rows)}
    zsl_classes = set()
    for PA, PB in zsl:
        ck = groups.class_key(lo.canonical(PA, PB))
        zsl_classes.add(ck)
        checks.check(ck in listed, f"{case}: ZSL's {PA.tolist()} / {PB.tolist()} is not listed")
    print(f"{case}: {len(zsl)} ZSL matches in {len(zsl_classes)} classes, strain {strain:.6f}, area {area:.2f}: "
          f"{len(rows)} rows")
    for na, nb, twists in misses:
        found = bf.correspondences(A, B, max(na * A.area, nb * B.area) * (1 + 1e-9), strain, multiples=True, cells=(na, nb))
        expected, _ = bf.classes(A, B, found)
        got = [found[rep]["twist_deg"] for rep, _ in expected.values()]
        checks.check(bool(expected), f"{case}: the brute force finds no {na}:{nb} match")
        for t in twists:
            checks.check(any(abs(t - x) < 0.005 for x in got), f"{case}: no {na}:{nb} class at {t} deg (brute force: {got})")
        for ck, (rep, _) in expected.items():
            g = found[rep]
            checks.check(ck in listed, f"{case}: {na}:{nb} at {g['twist_deg']:.4f} deg (strain {g['strain_max']:.6f}) "
                                       f"is not listed{'' if ck in zsl_classes else ' (ZSL misses it too)'}")
    checks.done()


if __name__ == "__main__":
    main()
