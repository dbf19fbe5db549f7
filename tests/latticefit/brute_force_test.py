#!/usr/bin/python3
"""latticefit against the brute force of brute_force.py on small limits.

  brute_force_test.py CASE latticefit=PATH

For the case's two layers and limits, the set of classes (canonical keys
merged under the layers' operations) that latticefit lists must be the set
the brute force finds (rows over the primitive cell of a cell that is not
primitive are no correspondences of the cells as given: their own numbers
are checked); each row must be its class's representative (smallest
|twist|, then twist >= 0, then the smallest key), count the class's variants,
and carry the numbers of its own matrices.
"""
import sys
import tempfile

import brute_force as bf
import cells
import lattice_oracle as lo
import lfrun
from lfrun import Checks

# name: (layer A, layer B, --max-area, --max-strain, equivalence options)
CASES = {
    "graphene_mos2": ("graphene", "mos2", 120, 0.05, []),
    "black_p_graphene_rect": ("black_p", "graphene_rect", 120, 0.05, []),
    "mos2_wse2": ("mos2", "wse2", 150, 0.05, []),
    "graphene_hbn": ("graphene", "hbn", 80, 0.03, []),
    "black_p_graphene": ("black_p", "graphene", 100, 0.04, []),
    "oblique_oblique": ("oblique_73", "oblique_101", 150, 0.05, []),
    "oblique_one_atom": ("oblique_73", "oblique_one", 150, 0.05, []),
    "oblique_graphene": ("oblique_73", "graphene", 150, 0.05, []),
    "graphene_mos2_multiples": ("graphene", "mos2", 120, 0.05, ["--multiples"]),
    "mos2_wse2_keep_mirrors": ("mos2", "wse2", 150, 0.05, ["--keep-mirrors"]),
    "black_p_graphene_no_symmetry": ("black_p", "graphene", 100, 0.04, ["--no-symmetry"]),
}


def compare(checks, label, A, B, rows, found, symmetry=True, mirrors=True, multiples=False):
    """The rows against the brute force's correspondences `found`."""
    expected, groups = bf.classes(A, B, found, symmetry=symmetry, mirrors=mirrors)
    if not multiples:
        # a supercell of a smaller match over a primitive cell is left out
        QA, QB = lfrun.over_primitive(rows, "a", A), lfrun.over_primitive(rows, "b", B)
        expected = {ck: e for ck, e in expected.items() if not lo.is_multiple(*(P @ Q for P, Q in zip(lo.split(ck), (QA, QB))))}
    listed = {}
    for row in rows:
        lfrun.check_row(checks, A, B, row, label)
    # a row over a primitive cell is no correspondence of the cells as given
    for row in lfrun.over_given(rows):
        ck = groups.class_key(lfrun.row_key(row))
        checks.check(ck not in listed, f"{label}: rows {listed.get(ck, {}).get('n')} and {row['n']} are one class {ck}")
        listed[ck] = row
    for ck in sorted(set(expected) - set(listed)):
        g = found[expected[ck][0]]
        checks.check(False, f"{label}: missing class {ck}: {g['cells_a']}:{g['cells_b']} at {g['twist_deg']:.4f} deg, "
                            f"strain {g['strain_max']:.6f}")
    for ck in sorted(set(listed) - set(expected)):
        checks.check(False, f"{label}: row {listed[ck]['n']} ({ck}) is not a match of the brute force")
    for ck in set(listed) & set(expected):
        row, (rep, variants) = listed[ck], expected[ck]
        g = found[rep]
        checks.check(row["variants"] == variants, f"{label}: row {row['n']}: variants {row['variants']}, class has {variants}")
        checks.check(lfrun.angle_diff(row["twist_deg"], g["twist_deg"]) <= lfrun.TOL,
                     f"{label}: row {row['n']}: twist {row['twist_deg']!r}, the representative's is {g['twist_deg']!r}")
        checks.check(lfrun.row_key(row) == rep, f"{label}: row {row['n']} shows {lfrun.row_key(row)}, representative {rep}")
    return listed


def main():
    case = sys.argv[1]
    exe = lfrun.programs(sys.argv[2:])["latticefit"]
    a, b, area, strain, options = CASES[case]
    checks = Checks(f"brute force {case}")
    A, B = cells.load(a), cells.load(b)
    found = bf.correspondences(A, B, area, strain, multiples="--multiples" in options)
    with tempfile.TemporaryDirectory() as tmp:
        pa, pb = cells.write(a, f"{tmp}/A"), cells.write(b, f"{tmp}/B")
        rows, _ = lfrun.run_latticefit(exe, pa, pb, ["--max-area", str(area), "--max-strain", str(strain)] + options +
                                       cells.rectangular_symmetry(a, b), tmp)
    compare(checks, case, A, B, rows, found,
            symmetry="--no-symmetry" not in options, mirrors="--keep-mirrors" not in options,
            multiples="--multiples" in options)
    checks.done()


if __name__ == "__main__":
    main()
