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
"""
import math
import sys
import tempfile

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


def main():
    which = sys.argv[1]
    exe = lfrun.programs(sys.argv[2:])["latticefit"]
    checks = Checks(f"fixtures {which}")
    {"limits": limits, "equivalence": equivalence}[which](exe, checks)
    checks.done()


if __name__ == "__main__":
    main()
