#!/usr/bin/python3
"""Commensurate twist angles of homobilayers against their closed forms.

  closed_forms_test.py CASE latticefit=PATH

At zero strain (limit 1e-9) a layer on itself matches only at the angles
where the two lattices share a coincidence lattice:
  hexagonal  cos t = (3m^2 + 3mr + r^2/2) / (3m^2 + 3mr + r^2), gcd(m, r) = 1,
             Sigma = 3m^2 + 3mr + r^2, divided by 3 when 3 divides r;
  square     t = 2 atan(n/m), gcd(m, n) = 1, Sigma = m^2 + n^2, halved when
             both are odd.
Each angle is reduced by the layers' rotations and the bilayer's mirror to
the representative (smallest |t|): the listed rows must be exactly these
classes, Sigma cells and Sigma times the layer's atoms on each side.
"""
import math
import sys
import tempfile

import cells
import lfrun
from lfrun import Checks


def hexagonal_angles(limit):
    out = set()
    for m in range(0, 40):
        for r in range(1, 80):
            if math.gcd(m, r) != 1:
                continue
            s = 3 * m * m + 3 * m * r + r * r
            sigma = s // 3 if r % 3 == 0 else s
            if sigma > limit:
                continue
            out.add((sigma, math.degrees(math.acos((3 * m * m + 3 * m * r + r * r / 2) / s))))
    return out


def square_angles(limit):
    out = set()
    for m in range(1, 40):
        for n in range(0, m + 1):
            if math.gcd(m, n) != 1:
                continue
            s = m * m + n * n
            sigma = s // 2 if (m % 2 and n % 2) else s
            if sigma <= limit:
                out.add((sigma, 2 * math.degrees(math.atan2(n, m))))
    return out


def reduce_angle(t, period):
    """The smallest |t| among t + k period and -t + k period."""
    t = math.fmod(t, period) % period
    return min(t, period - t)


# name: (layer, largest Sigma, angle generator, period of the lattice's
# rotations, period of the layer's, the Sigma of every class as textbooks
# list them)
CASES = {
    "graphene": ("graphene", 100, hexagonal_angles, 60, 60,
                 [1, 7, 13, 19, 31, 37, 43, 49, 61, 67, 73, 79, 91, 91, 97]),
    "hbn": ("hbn", 100, hexagonal_angles, 60, 120,
            sorted(2 * [1, 7, 13, 19, 31, 37, 43, 49, 61, 67, 73, 79, 91, 91, 97])),
    "square": ("square", 50, square_angles, 90, 90, [1, 5, 13, 17, 25, 29, 37, 41]),
}


def unique(pairs):
    out = []
    for s, t in sorted(pairs):
        if not any(s == s2 and abs(t - t2) <= 1e-9 for s2, t2 in out):
            out.append((s, t))
    return out


def main():
    case = sys.argv[1]
    exe = lfrun.programs(sys.argv[2:])["latticefit"]
    layer, limit, angles, lattice_period, layer_period, sigmas = CASES[case]
    checks = Checks(f"closed forms {case}")
    cell = cells.load(layer)
    # a coincidence angle of the lattice is one again turned by the lattice's
    # rotations, which the layer may lack
    expected = unique({(s, reduce_angle(t + k * lattice_period, layer_period))
                       for s, t in angles(limit) for k in range(layer_period // lattice_period)})
    checks.check([s for s, _ in expected] == sigmas, f"{case}: the closed form gives {[s for s, _ in expected]}")
    with tempfile.TemporaryDirectory() as tmp:
        path = cells.write(layer, f"{tmp}/A")
        area = (limit + 0.5) * cell.area
        rows, _ = lfrun.run_latticefit(exe, path, path, ["--max-area", repr(area), "--max-strain", "1e-9"], tmp)
    for row in rows:
        lfrun.check_row(checks, cell, cell, row, case)
    got = [(r["cells_a"], r["twist_deg"], r) for r in rows]
    for s, t in expected:
        hit = [r for sa, tw, r in got if sa == s and abs(tw - t) <= 1e-9]
        checks.check(len(hit) == 1, f"{case}: Sigma {s} at {t:.6f} deg: {len(hit)} rows")
        for r in hit:
            checks.check(r["cells_b"] == s and r["atoms_a"] == s * cell.natoms and r["atoms_b"] == s * cell.natoms,
                         f"{case}: Sigma {s}: row {r['n']} has {r['cells_a']}:{r['cells_b']} cells, "
                         f"{r['atoms_a']}+{r['atoms_b']} atoms")
    for sa, tw, r in got:
        checks.check(any(s == sa and abs(tw - t) <= 1e-9 for s, t in expected),
                     f"{case}: row {r['n']} ({sa}:{r['cells_b']} at {tw!r} deg) is no coincidence angle")
    checks.done()


if __name__ == "__main__":
    main()
