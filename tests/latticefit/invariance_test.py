#!/usr/bin/python3
"""What latticefit finds does not depend on how the cells are written.

  invariance_test.py CASE latticefit=PATH

Each case runs one pair of layers as given and once transformed, with
symmetry merging and with --no-symmetry, and compares the two lists class by
class (keys brought back to the cells as given):
  rotated    both cells turned by one proper rotation in space: every number
             the same
  scaled     both cells (and the area limit) scaled by 1.25, once through the
             vectors, once through the scale record: areas x 1.5625, lengths
             x 1.25, the rest the same
  basis      each cell written over another basis (unimodular, atoms
             re-expressed): the same correspondences with the same strains;
             the twist moves by the turn of the new vector 1 of each cell
  exchanged  A and B swapped: the strains become 1/s - 1 in the other order,
             the twist changes sign (its magnitude within a class)
"""
import math
import sys
import tempfile

import numpy as np

import cells
import lattice_oracle as lo
import lfrun
from lfrun import Checks

# Columns that do not depend on which basis of a correspondence a row shows.
INVARIANT = ("cells_a", "cells_b", "atoms_a", "atoms_b", "area_a", "area_b",
             "strain_max", "strain_1", "strain_2", "variants")
SHOWN = ("len_a1", "len_a2", "angle_a", "len_b1", "len_b2", "angle_b",
         "layer_a_strain_1", "layer_a_strain_2", "layer_b_strain_1", "layer_b_strain_2")
PAIRS = {
    "hexagonal": ("graphene", "mos2", 200.0, 0.05),
    "rectangular": ("black_p", "graphene_rect", 150.0, 0.05),
    "oblique": ("oblique_73", "oblique_101", 120.0, 0.05),
}


def rotation(axis, angle_deg):
    k = np.asarray(axis, dtype=float) / np.linalg.norm(axis)
    K = np.array([[0, -k[2], k[1]], [k[2], 0, -k[0]], [-k[1], k[0], 0]])
    t = math.radians(angle_deg)
    return np.eye(3) + math.sin(t) * K + (1 - math.cos(t)) * K @ K


def written(name, vectors=None, frac=None, scale=1.0):
    title, v, species, f = cells.layer_data(name)
    return (title, v if vectors is None else vectors, species, f if frac is None else frac, scale)


def rebased(name, W):
    """The layer over the basis rows W (a 2x2 unimodular matrix) of its own."""
    _, v, _, f = cells.layer_data(name)
    W3 = np.eye(3)
    W3[:2, :2] = W
    return written(name, (W3 @ np.array(v)).tolist(), (np.array(f) @ np.linalg.inv(W3)).tolist())


def file_angle(vectors):
    return math.atan2(vectors[0][1], vectors[0][0])


def run(exe, tmp, tag, spec_a, spec_b, options):
    paths = []
    for side, (title, v, species, f, scale) in (("A", spec_a), ("B", spec_b)):
        path = f"{tmp}/{tag}_{side}"
        with open(path, "w") as out:
            out.write(cells.poscar_text(title, v, species, f, scale))
        paths.append(path)
    rows, _ = lfrun.run_latticefit(exe, paths[0], paths[1], options, tmp)
    return rows


def by_class(groups, rows, back):
    """{class key over the cells as given: row}, of the rows over the cells as
    given; the rows over a primitive cell by their invariant columns under
    the key None."""
    out = {None: sorted(tuple(round(r[c], 6) for c in INVARIANT) for r in rows if r not in lfrun.over_given(rows))}
    for r in lfrun.over_given(rows):
        PA, PB = back(*lfrun.row_matrices(r))
        out[groups.class_key(lo.canonical(PA, PB))] = r
    return out


def same(checks, label, base, other, expect, columns, angle_columns=()):
    checks.check(len(base[None]) == len(other[None]),
                 f"{label}: {len(base[None])} rows over a primitive cell, transformed {len(other[None])}")
    for ck in sorted(set(base) - {None} | set(other) - {None}):
        if ck not in base or ck not in other:
            checks.check(False, f"{label}: class {ck} only {'as given' if ck in base else 'transformed'}")
            continue
        want, got = expect(base[ck]), other[ck]
        for c in columns:
            checks.check(abs(got[c] - want[c]) <= 1e-9 * max(1.0, abs(want[c])),
                         f"{label}: class {ck}: {c} {got[c]!r}, expected {want[c]!r}")
        for c in angle_columns:
            checks.check(lfrun.angle_diff(got[c], want[c]) <= 1e-9, f"{label}: class {ck}: {c} {got[c]!r}, expected {want[c]!r}")


def identity(P, Q):
    return P, Q


def main():
    case = sys.argv[1]
    exe = lfrun.programs(sys.argv[2:])["latticefit"]
    pair, transform = case.split(".")
    a, b, area, strain = PAIRS[pair]
    checks = Checks(f"invariance {case}")
    A, B = cells.load(a), cells.load(b)
    opts = ["--max-area", repr(area), "--max-strain", repr(strain)] + cells.rectangular_symmetry(a, b)
    with tempfile.TemporaryDirectory() as tmp:
        for mode in ([], ["--no-symmetry"]):
            groups = lo.Classes(A, B, symmetry=not mode)
            label = f"{case}{' ' + mode[0] if mode else ''}"
            base_rows = run(exe, tmp, "base", written(a), written(b), opts + mode)
            for r in base_rows:
                lfrun.check_row(checks, A, B, r, label)
            base = by_class(groups, base_rows, identity)
            keep = lambda r: r
            if transform == "rotated":
                R = rotation((1.0, 2.0, 3.0), 37.0)
                turn = lambda name: written(name, (np.array(cells.layer_data(name)[1]) @ R.T).tolist())
                other = by_class(groups, run(exe, tmp, "rot", turn(a), turn(b), opts + mode), identity)
                same(checks, label, base, other, keep, INVARIANT + SHOWN, ("twist_deg", "twist_stacked_deg"))
            elif transform == "scaled":
                grow = lambda r: {**r, **{c: r[c] * 1.5625 for c in ("area_a", "area_b")},
                                  **{c: r[c] * 1.25 for c in ("len_a1", "len_a2", "len_b1", "len_b2")}}
                big = ["--max-area", repr(area * 1.5625), "--max-strain", repr(strain)] + mode + cells.rectangular_symmetry(a, b)
                by_vectors = lambda name: written(name, (np.array(cells.layer_data(name)[1]) * 1.25).tolist())
                by_scale = lambda name: written(name, scale=1.25)
                for tag, make in (("vectors", by_vectors), ("scale", by_scale)):
                    other = by_class(groups, run(exe, tmp, tag, make(a), make(b), big), identity)
                    same(checks, f"{label} ({tag})", base, other, grow, INVARIANT + SHOWN, ("twist_deg", "twist_stacked_deg"))
            elif transform == "basis":
                WA, WB = np.array([[2, 1], [1, 1]]), np.array([[1, 1], [-1, 0]])
                sa, sb = rebased(a, WA), rebased(b, WB)
                back = lambda P, Q: (P @ WA, Q @ WB)
                other = by_class(groups, run(exe, tmp, "basis", sa, sb, opts + mode), back)
                turn_a = file_angle(sa[1]) - file_angle(cells.layer_data(a)[1])
                turn_b = file_angle(sb[1]) - file_angle(cells.layer_data(b)[1])
                moved = lambda r: {**r, "twist_deg": r["twist_deg"] - math.degrees(turn_a) + math.degrees(turn_b)}
                # a class's representative is chosen by its twist, which moves:
                # only single correspondences keep the twist comparable
                same(checks, label, base, other, moved, INVARIANT, ("twist_deg",) if mode else ())
            elif transform == "exchanged":
                wide = ["--max-area", repr(area), "--max-strain", repr(1 / (1 - strain) - 1)] + mode + cells.rectangular_symmetry(a, b)
                swapped = run(exe, tmp, "swap", written(b), written(a), wide)
                forward_strain = lambda r: max(1 / (1 + r["strain_2"]) - 1, 1 - 1 / (1 + r["strain_1"]))
                swapped = [r for r in swapped if forward_strain(r) <= strain * (1 - 1e-9)]
                other = by_class(groups, swapped, lambda P, Q: (Q, P))
                base = by_class(groups, [r for r in base_rows if r["strain_max"] <= strain * (1 - 1e-9)], identity)

                def inverted(r):
                    out = {**r, "strain_1": 1 / (1 + r["strain_2"]) - 1, "strain_2": 1 / (1 + r["strain_1"]) - 1}
                    for x, y in (("cells_a", "cells_b"), ("atoms_a", "atoms_b"), ("area_a", "area_b")):
                        out[x], out[y] = r[y], r[x]
                    out["strain_max"] = max(out["strain_1"], -out["strain_2"])
                    out["twist_deg"] = -r["twist_deg"]
                    return out
                if mode:
                    same(checks, label, base, other, inverted, INVARIANT, ("twist_deg",))
                else:
                    same(checks, label, base, other, inverted, INVARIANT)
                    for ck in set(base) & set(other) - {None}:
                        checks.check(abs(abs(other[ck]["twist_deg"]) - abs(base[ck]["twist_deg"])) <= 1e-9,
                                     f"{label}: class {ck}: |twist| {other[ck]['twist_deg']!r} vs {base[ck]['twist_deg']!r}")
    checks.done()


if __name__ == "__main__":
    main()
