#!/usr/bin/python3
"""The oracle itself on cases that can be checked by hand.

  oracle_test.py      (no arguments; runs every table)
"""
import math

import numpy as np

import brute_force as bf
import cells
import lattice_oracle as lo
from lfrun import Checks

checks = Checks("latticefit oracle")
R3 = math.sqrt(3.0)

# Point operations found from the atoms: (layer, rotations, mirrors).
OPS = [
    ("graphene", 6, 6), ("hbn", 3, 3), ("mos2", 3, 3), ("wse2", 3, 3), ("black_p", 2, 2),
    ("oblique_73", 1, 0), ("oblique_101", 1, 0), ("oblique_one", 2, 0),
    ("square", 4, 4), ("square_chiral", 4, 0),
]
for name, nrot, nmir in OPS:
    rot, mir = lo.point_ops(cells.load(name))
    checks.check((len(rot), len(mir)) == (nrot, nmir), f"ops of {name}: {len(rot)}+{len(mir)}, expected {nrot}+{nmir}")

# The key does not depend on the basis; multiples are told by the minors.
KEYS = [
    # (PA, PB, W applied to both from the left)
    ([[1, 3], [-3, -2]], [[2, 0], [0, 2]], [[2, 1], [1, 1]]),
    ([[4, 0], [0, 2]], [[5, -1], [1, 2]], [[0, -1], [1, 0]]),
    ([[2, 5], [-1, 3]], [[7, 1], [-2, 4]], [[-3, 7], [-1, 2]]),
]
for PA, PB, W in KEYS:
    PA, PB, W = np.array(PA), np.array(PB), np.array(W)
    k = lo.canonical(PA, PB)
    checks.check(lo.canonical(W @ PA, W @ PB) == k, f"key of {PA.tolist()} changes with the basis")
    checks.check(k[2] == 0 and 0 <= k[1] < k[3] and k[0] > 0, f"key {k} is not a Hermite normal form")
    checks.check(k[0] * k[3] == lo.det2(PA), f"key {k} changes det PA")
    checks.check(not lo.is_multiple(PA, PB), f"{PA.tolist()} {PB.tolist()} taken for a multiple")
    K = np.array([[2, 1], [0, 1]])
    checks.check(lo.is_multiple(K @ PA, K @ PB), f"2x of {PA.tolist()} not taken for a multiple")

# Hand-checkable numbers of single correspondences.
gr, mos2 = cells.load("graphene"), cells.load("mos2")
g = lo.geometry(gr, mos2, [[1, 3], [-3, -2]], [[2, 0], [0, 2]])
la = 2.46 * math.sqrt(7.0)
checks.check(abs(g["strain_max"] - (la / 6.32 - 1)) <= 1e-13, f"7:4 mismatch {g['strain_max']}")
checks.check(abs(g["twist_deg"] - math.degrees(math.atan2(3 * R3 / 2, 1 - 1.5))) <= 1e-9, f"7:4 twist {g['twist_deg']}")
checks.check((g["atoms_a"], g["atoms_b"]) == (14, 12), "7:4 atoms")
# Aligned hexagonal cells: stretch only, the mean cell halves the mismatch.
g = lo.geometry(gr, cells.load("hbn"), [[1, 0], [0, 1]], [[1, 0], [0, 1]])
checks.check(abs(g["strain_1"] - (2.46 / 2.5 - 1)) <= 1e-15 and abs(g["strain_2"] - g["strain_1"]) <= 1e-15, "gr/hBN 1:1 strains")
checks.check(abs(g["layer_a_strain_1"] - (2.48 / 2.46 - 1)) <= 1e-13 and abs(g["layer_b_strain_1"] - (2.48 / 2.5 - 1)) <= 1e-13,
             "gr/hBN 1:1 layer strains")
checks.check(abs(g["twist_deg"]) <= 1e-12 and abs(g["twist_stacked_deg"]) <= 1e-12, "gr/hBN 1:1 twist")

# Brute-force classes on hand-checkable limits: (A, B, area, strain, expected
# {(cells_a, cells_b, twist in degrees, variants)}).
t7 = 2 * math.degrees(math.atan(1 / (3 * R3)))
CLASSES = [
    ("graphene", "graphene", 7.5 * gr.area, 1e-9, {(1, 1, 0.0, 6), (7, 7, t7, 12)}),
    ("hbn", "hbn", 7.5 * cells.load("hbn").area, 1e-9,
     {(1, 1, 0.0, 3), (1, 1, 60.0, 3), (7, 7, t7, 6), (7, 7, 60 - t7, 6)}),
    ("graphene", "mos2", 40.0, 0.03, {(7, 4, 120 - math.degrees(math.atan2(3 * R3 / 2, -0.5)), 12)}),
]
for a, b, area, strain, expected in CLASSES:
    A, B = cells.load(a), cells.load(b)
    found = bf.correspondences(A, B, area, strain)
    cl, _ = bf.classes(A, B, found)
    got = {(found[r]["cells_a"], found[r]["cells_b"], found[r]["twist_deg"], nv) for r, nv in cl.values()}
    ok = len(got) == len(expected) and all(
        any(e[:2] == x[:2] and e[3] == x[3] and abs(e[2] - x[2]) <= 1e-9 for x in got) for e in expected)
    checks.check(ok, f"classes {a}/{b} {area:.3f} A2 {strain}: {sorted(got)}, expected {sorted(expected)}")

# The sheared graphene/MoS2 72:43 match: of its variants (the choices of
# supercell vector 1), one has the polar twist 11.6717, the stacked twist
# 11.6718 (the angle between the carried vectors 1 of the cells would be
# 11.6743, and other lattice vectors of the same layers give 10.80 to
# 12.54), layer A's principal strains +0.533 % / -1.251 % and the axial
# strains -0.9453 % / +0.3480 % that cellgrow prints.
found = bf.correspondences(gr, mos2, 400.0, 0.05, cells=(72, 43))


def axial(g):
    return [np.linalg.norm(g["mean"][:, k]) / np.linalg.norm(g["std_a"][:, k]) - 1 for k in (0, 1)]


hits = [g for g in found.values()
        if abs(g["twist_deg"] - 11.6717) < 5e-5 and abs(g["twist_stacked_deg"] - 11.67176) < 5e-6
        and abs(g["layer_a_strain_1"] - 0.00533) < 5e-6 and abs(g["layer_a_strain_2"] + 0.01251) < 5e-6
        and abs(axial(g)[0] + 0.009453) < 5e-7 and abs(axial(g)[1] - 0.003480) < 5e-7]
checks.check(bool(hits), "72:43: no variant with the twists and strains of the sheared match")
checks.done()
