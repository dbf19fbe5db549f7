"""shiftscan --plot rendered by headless Chromium, the pixels checked against
numbers the test finds itself: the written cell from an image's POSCAR (ASE),
each image's shift, distance and registry from shifts.csv, and the cell's
vectors from the printed fractions, checked here to span the sum of the two
unit-cell lattices of the matrix files.

Usage: map_test.py CASE SHIFTSCAN EXAMPLES

Cases:
  registry     the example pair over its registry cell (6 x 6): every tile
               has, away from its label, the colour of its image's distance
               on the ramp between data-distance-lo and data-distance-hi
               (see shiftscan/map.h), where its shift and the cell's
               vectors put it through data-scale and data-origin-x/y; every
               label is inked; the arrows' tips lie at the cell's vectors;
               the colour bar is not blank
  supercell    the same over B's whole supercell (no matrices, 3 x 2): the
               tips at the supercell's vectors 1 and 2
  broken_svg   the registry map with its root element left unclosed:
               Chromium shows its error page, and the checks must say so
Chromium missing is a failure, never a skip.
"""
import csv
import os
import re
import shutil
import subprocess
import sys
import tempfile
from fractions import Fraction
from math import gcd

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
from rendering import around, caught_unclosed, check, chromium_or_exit, legend_not_blank, near, picture_size, ramp, \
    render, root_attributes, run_case  # noqa: E402

try:
    import ase.io
except ImportError as exc:
    sys.exit(f"map_test.py: {exc}")

SQRT7 = [(1, 3), (-3, -2)]  # the in-plane blocks of the example pair's matrices
TWO = [(2, 0), (0, 2)]


def matrix_file(rows):
    return "# TRANSFORMATION  MATRIX\n" + "".join(f"{a:4d}{b:4d}   0\n" for a, b in rows) + "   0   0   1\n"


def inverse_rows(p):
    """The rows of p's inverse: the unit-cell vectors in supercell fractions."""
    det = p[0][0] * p[1][1] - p[0][1] * p[1][0]
    return [(Fraction(p[1][1], det), Fraction(-p[0][1], det)), (Fraction(-p[1][0], det), Fraction(p[0][0], det))]


def covolume(vectors):
    """The area (in supercell units) of a cell of the lattice the rational vectors generate."""
    den = 1
    for v in vectors:
        for x in v:
            den = den * x.denominator // gcd(den, x.denominator)
    ints = [(int(x * den), int(y * den)) for x, y in vectors]
    g = 0
    for k, (a, b) in enumerate(ints):
        for c, d in ints[k + 1:]:
            g = gcd(g, a * d - b * c)
    return Fraction(g, den * den)


def check_spans(r1, r2, generators):
    """r1, r2 are a basis of the lattice of the generators."""
    det = r1[0] * r2[1] - r1[1] * r2[0]
    check(det != 0 and abs(det) == covolume(generators),
          f"the printed vectors {r1}, {r2} span {abs(det)} of the supercell, the lattice {covolume(generators)}")
    for g in generators:
        x = (g[0] * r2[1] - g[1] * r2[0]) / det
        y = (r1[0] * g[1] - r1[1] * g[0]) / det
        check(x.denominator == 1 and y.denominator == 1, f"the unit-cell vector {g} is not on the printed lattice")


def scan(d, examples, case):
    for name in ("SUPERCELL_A.vasp", "SUPERCELL_B.vasp"):
        shutil.copy(os.path.join(examples, name), d)
    args = ["SUPERCELL_A.vasp", "SUPERCELL_B.vasp", "--vacuum", "15", "--distance", "3.3", "--plot", "map.svg"]
    if case == "supercell":
        args += ["--grid", "3x2"]
    else:
        for name, rows in (("TRAN_A1", SQRT7), ("TRAN_B1", TWO)):
            with open(os.path.join(d, name), "w") as f:
                f.write(matrix_file(rows))
        args += ["--tran", "TRAN_A1", "TRAN_B1"]
    return args


def cell_vectors(case, stdout, n_m):
    """The grid's cell in supercell fractions, and the grid's n and m."""
    if case == "supercell":
        return (Fraction(1), Fraction(0)), (Fraction(0), Fraction(1)), n_m
    m = re.search(r"vectors \(([^,]+), ([^)]+)\) and \(([^,]+), ([^)]+)\) of the supercell", stdout)
    check(m is not None, f"no registry cell vectors in {stdout!r}")
    f = [Fraction(x) for x in m.groups()]
    r1, r2 = (f[0], f[1]), (f[2], f[3])
    check_spans(r1, r2, inverse_rows(SQRT7) + inverse_rows(TWO))
    return r1, r2, n_m


def check_map(chromium, svg, rows, plane, r1, r2, n, m):
    data, text = root_attributes(svg)
    width, height = picture_size(text)
    pixels = render(chromium, svg, width, height)
    scale, ox, oy = (float(data[k]) for k in ("scale", "origin-x", "origin-y"))
    lo, hi = float(data["distance-lo"]), float(data["distance-hi"])
    distances = [float(r["closest_ab"]) for r in rows]
    check(lo <= min(distances) and max(distances) <= hi and lo < hi,
          f"map: the colour scale {lo} to {hi} does not hold the distances {min(distances)} to {max(distances)}")

    def pixel(f1, f2):
        x, y = plane(f1, f2)
        return ox + scale * x, oy - scale * y

    t1 = (r1[0] / n, r1[1] / n)
    t2 = (r2[0] / m, r2[1] / m)
    for r in rows:
        i, j = int(r["i"]), int(r["j"])
        # The tile of image (i, j) is the cell's part from i t1 + j t2 to the next points.
        base = (i * t1[0] + j * t2[0], i * t1[1] + j * t2[1])
        at = lambda a, b: pixel(float(base[0] + a * t1[0] + b * t2[0]), float(base[1] + a * t1[1] + b * t2[1]))
        want = ramp((float(r["closest_ab"]) - lo) / (hi - lo))
        samples = [pixels[int(y)][int(x)] for x, y in (at(a, b) for a, b in ((0.2, 0.2), (0.8, 0.2), (0.2, 0.8),
                                                                          (0.8, 0.8)))]
        good = sum(1 for p in samples if near(p, want, 6))
        check(good >= 3, f"map: tile {i},{j} (closest {r['closest_ab']}) shows {samples}, not its colour {want}")
        cx, cy = at(0.5, 0.5)
        box = [pixels[y][x] for y in range(int(cy) - 3, int(cy) + 4) for x in range(int(cx) - 8, int(cx) + 9)]
        ink = sum(1 for p in box if sum(abs(a - b) for a, b in zip(p, want)) > 120)
        check(ink >= 3, f"map: the label of tile {i},{j} ({r['registry']}) is blank ({ink} pixels inked)")
    for name, (f1, f2) in (("vector 1", r1), ("vector 2", r2)):
        px, py = pixel(float(f1), float(f2))
        darkest = min(max(p) for p in around(pixels, px, py, 3))  # the head is thin at its very point
        check(darkest < 50, f"map: no arrow tip at the cell's {name} ({px:.1f}, {py:.1f}): darkest {darkest}")
    legend_not_blank(pixels, data["legend"], "map")


def main():
    case, shiftscan, examples = sys.argv[1], os.path.abspath(sys.argv[2]), sys.argv[3]
    chromium = chromium_or_exit()
    with tempfile.TemporaryDirectory() as d:
        run = subprocess.run([shiftscan] + scan(d, examples, "supercell" if case == "supercell" else "registry"),
                             cwd=d, capture_output=True, text=True)
        if run.returncode != 0:
            sys.exit(f"shiftscan: exit {run.returncode}: {run.stderr}")
        with open(os.path.join(d, "shifts", "shifts.csv"), newline="") as f:
            rows = list(csv.DictReader(f))
        cell = ase.io.read(os.path.join(d, "shifts", "shift_0_0", "POSCAR"), format="vasp").cell.array
        plane = lambda f1, f2: (f1 * cell[0][0] + f2 * cell[1][0], f1 * cell[0][1] + f2 * cell[1][1])
        n_m = (3, 2) if case == "supercell" else (6, 6)
        svg = os.path.join(d, "map.svg")
        def picture(path):
            r1, r2, (n, m) = cell_vectors("supercell" if case == "supercell" else "registry", run.stdout, n_m)
            check(len(rows) == n * m, f"{len(rows)} images, not {n * m}")
            check_map(chromium, path, rows, plane, r1, r2, n, m)

        run_case(case, {"registry": lambda: picture(svg), "supercell": lambda: picture(svg),
                        "broken_svg": lambda: caught_unclosed(svg, picture)})


if __name__ == "__main__":
    main()
