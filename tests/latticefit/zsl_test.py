#!/usr/bin/python3
"""latticefit against pymatgen's ZSLGenerator, on its output and its test.

  zsl_test.py CASE latticefit=PATH

ZSL runs at its defaults (length tolerance 0.03, angle tolerance 0.01,
area-ratio tolerance 0.09, 400 A^2) with B as the film (the layer strained)
and A as the substrate. Its supercell vectors give integer matrices over each
cell; a pairing of a right-handed basis with a left-handed one is taken
through a mirror of B (the same structure, mirrored), and a left-handed pair
has its rows swapped.

Without --zsl, latticefit runs at the worst principal strain among ZSL's
matches, with --multiples and an area limit holding all of them: the class
of every ZSL match must be listed. Matches that ZSL is known to miss (found
here by the brute force restricted to their cell counts) must be listed as
well.

With --zsl 0.03:0.01 (at a strain limit that every pair passing ZSL's
tolerances keeps, worked out from them), within the pairs of cell counts
ZSL's own generator tries:
  - a class is listed exactly when its matrices pair a reduced basis (ZSL's
    reduction: u . v >= 0, |u| <= |v| <= |v +- u|) of B's supercell with one
    of A's that pymatgen's own is_same_vectors accepts, each class of the run
    without --zsl asked;
  - every class of ZSL's output is listed;
  - every other class listed pairs the same two supercells as some match of
    ZSL's output (another of their reduced bases: ZSL reduces each supercell
    to one basis, at lengths that tie as its rounding falls).
pymatgen missing is a failure.
"""
import sys
import tempfile
import warnings

import numpy as np

try:
    from pymatgen.analysis.interfaces.zsl import ZSLGenerator, vec_area
except ImportError as exc:
    sys.exit(f"zsl: {exc}; install python3-pymatgen (Debian) for /usr/bin/python3")

import itertools
import math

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


def embed(cell):
    return [[*cell.basis[0], 0.0], [*cell.basis[1], 0.0]]


def zsl_raw(A, B):
    """ZSL's matches as (PA, PB), as it reports them (either handedness)."""
    out = []
    for m in ZSLGenerator()(embed(B), embed(A)):
        out.append((coefficients(m.substrate_sl_vectors, A), coefficients(m.film_sl_vectors, B)))
    return out


def zsl_matches(A, B, raw):
    """ZSL's correspondences as proper (PA, PB) pairs."""
    _, mirrors_b = lo.point_ops(B)
    out = []
    for PA, PB in raw:
        if lo.det2(PA) * lo.det2(PB) < 0:
            if not mirrors_b:
                raise AssertionError(f"improper ZSL pairing {PA.tolist()} / {PB.tolist()} and no mirror of B")
            PB = PB @ mirrors_b[0]
        if lo.det2(PA) < 0:
            PA, PB = lo.FLIP @ PA, lo.FLIP @ PB
        out.append((PA, PB))
    return out


def hermite(P):
    """The Hermite normal form of the lattice the rows of P span."""
    if lo.det2(P) < 0:
        P = lo.FLIP @ P
    return lo.canonical(P, np.eye(2, dtype=np.int64))[:4]


def index_pairs(A, B):
    """The (cells of B, cells of A) that ZSL's generator tries: its area
    limit and its test of the ratio of the areas."""
    gen = ZSLGenerator()
    pairs = set()
    for films, substrates in gen.generate_sl_transformation_sets(vec_area(*embed(B)), vec_area(*embed(A))):
        pairs.add((round(abs(np.linalg.det(films[0]))), round(abs(np.linalg.det(substrates[0])))))
    return pairs


def worst_strain(length_tol, angle_tol):
    """The largest principal strain of F mapping a reduced basis (angle 60 to
    90 degrees) onto one whose lengths and angle are within the tolerances:
    F = A' diag(1 + d) A^-1 does not depend on the lengths, only on the angle,
    the length ratios and the angle ratio; corners of those, every 0.1 degree."""
    worst = 0.0
    for t in np.radians(np.linspace(60.0, 90.0, 301)):
        A = np.array([[1.0, math.cos(t)], [0.0, math.sin(t)]])
        for d1, d2, g in itertools.product((-length_tol, length_tol), (-length_tol, length_tol), (-angle_tol, angle_tol)):
            t2 = t * (1 + g)
            A2 = np.array([[1.0, math.cos(t2)], [0.0, math.sin(t2)]])
            s = np.linalg.svd(A2 @ np.diag([1 + d1, 1 + d2]) @ np.linalg.inv(A), compute_uv=False)
            worst = max(worst, s[0] - 1, 1 - s[1])
    return worst


SMALL = [np.array(w, dtype=np.int64).reshape(2, 2) for w in itertools.product((-1, 0, 1), repeat=4)]
SMALL = [w for w in SMALL if abs(lo.det2(w)) == 1]


def zur_reduced(P, cell, tie=1e-12):
    u, v = P[0] @ cell.basis, P[1] @ cell.basis
    nu, nv = math.hypot(*u), math.hypot(*v)
    return (u @ v >= -tie * nu * nv and nu <= nv * (1 + tie) and nv <= math.hypot(*(v + u)) * (1 + tie)
            and nv <= math.hypot(*(v - u)) * (1 + tie))


def reduced_pairing(A, B, PA, PB):
    """Rows (QA, QB) = W (PA, PB) that are reduced bases of both supercells,
    or None. From one reduced basis of B's supercell, every other is one of
    the small unimodular matrices times it."""
    QB = np.array(bf.reduced(PB, B.basis))
    W = np.rint(QB @ np.linalg.inv(PB.astype(float))).astype(np.int64)
    QA = W @ PA
    for V in SMALL:
        if zur_reduced(V @ QB, B) and zur_reduced(V @ QA, A):
            return V @ QA, V @ QB
    return None


def passes_pymatgen(gen, A, B, PA, PB):
    pairing = reduced_pairing(A, B, PA, PB)
    if pairing is None:
        return False
    QA, QB = pairing
    f = [[*(QB[k] @ B.basis), 0.0] for k in (0, 1)]
    s = [[*(QA[k] @ A.basis), 0.0] for k in (0, 1)]
    return bool(gen.is_same_vectors(np.array(f), np.array(s)))


def check_zsl_option(checks, case, exe, A, B, pa, pb, groups, raw, zsl_classes, tmp, symmetry_options):
    gen = ZSLGenerator()
    tried = index_pairs(A, B)
    strain = worst_strain(gen.max_length_tol, gen.max_angle_tol) * 1.01
    opts = ["--max-area", str(gen.max_area), "--max-strain", repr(strain), "--multiples"] + symmetry_options
    every, _ = lfrun.run_latticefit(exe, pa, pb, opts, tmp)
    passed, _ = lfrun.run_latticefit(exe, pa, pb, opts + ["--zsl", f"{gen.max_length_tol}:{gen.max_angle_tol}"], tmp)
    every, passed = lfrun.over_given(every), lfrun.over_given(passed)  # rows over the cells as given
    in_scope = lambda r: (r["cells_b"], r["cells_a"]) in tried
    listed = {groups.class_key(lfrun.row_key(r)) for r in passed if in_scope(r)}
    expected = set()
    for r in every:
        if in_scope(r) and passes_pymatgen(gen, A, B, *lfrun.row_matrices(r)):
            expected.add(groups.class_key(lfrun.row_key(r)))
    for ck in sorted(expected - listed):
        checks.check(False, f"{case}: --zsl leaves out {ck}, which pymatgen's test accepts")
    for ck in sorted(listed - expected):
        checks.check(False, f"{case}: --zsl lists {ck}, which pymatgen's test refuses")
    for ck in sorted(zsl_classes - listed):
        checks.check(False, f"{case}: --zsl leaves out ZSL's class {ck}")
    pairs = {(hermite(PA), hermite(PB)) for PA, PB in raw}
    extra = listed - zsl_classes
    for ck in sorted(extra):
        ok = any((hermite(PA), hermite(PB)) in pairs for PA, PB in map(lo.split, groups.orbit(ck)))
        checks.check(ok, f"{case}: --zsl lists {ck}, over no pair of supercells that ZSL reports")
    print(f"{case}: --zsl at strain {strain:.6f}: {len(listed)} classes within ZSL's cell counts, pymatgen's test "
          f"{len(expected)}, ZSL's output {len(zsl_classes)}, the other reduced bases of its pairs {len(extra)}")


def main():
    case = sys.argv[1]
    exe = lfrun.programs(sys.argv[2:])["latticefit"]
    a, b, misses = CASES[case]
    checks = Checks(f"zsl {case}")
    A, B = cells.load(a), cells.load(b)
    groups = lo.Classes(A, B)
    raw = zsl_raw(A, B)
    zsl = zsl_matches(A, B, raw)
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
        check_zsl_option(checks, case, exe, A, B, pa, pb, groups, raw, zsl_classes, tmp, cells.rectangular_symmetry(a, b))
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
