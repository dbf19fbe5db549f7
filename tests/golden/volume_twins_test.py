#!/usr/bin/python3
"""A negative scale is the cell volume: cellfit and orthofit print and write
for a cell given by its volume exactly what they do for its twin given by
the length factor.

  volume_twins_test.py CELLFIT ORTHOFIT

Each row runs a matcher twice in fresh folders, on the same lattices with
the scale record as a volume V and as the length factor it stands for,
f = cbrt(V / |det|), det the determinant of the vectors as written (the
lattices are chosen so that det is exact). Standard output, the matrix
files, standard error
and the status must agree, except the scale of cell A that orthofit
echoes (its console record 13); standard error holds one warning line
for each left-handed cell.
"""
import math
import os
import subprocess
import sys
import tempfile

FILES = {"cellfit": ("02_Graphene_POSCAR", "02_MoS2_POSCAR"),
         "orthofit": ("03_black_P_POSCAR", "03_Graphene_POSCAR_rect")}
ECHOED_SCALE = {"cellfit": None, "orthofit": 12}
S3 = math.sqrt(3.0) / 2  # vectors whose determinants are exact in any order


def hexagonal(c):
    return ((1.0, 0.0, 0.0), (-0.5, S3, 0.0), (0.0, 0.0, c))


def rectangular(b, c):
    return ((1.0, 0.0, 0.0), (0.0, b, 0.0), (0.0, 0.0, c))


def down(L):
    """Vector 3 below the plane of vectors 1 and 2: a left-handed cell."""
    return (L[0], L[1], tuple(-x for x in L[2]))


def determinant(L):
    (a, b, c), (d, e, f), (g, h, i) = L
    return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g)


def factor_of(volume, L):
    return math.cbrt(volume / abs(determinant(L)))


def poscar(title, scale, L):
    rows = "".join("  %r %r %r\n" % v for v in L)
    return "%s\n  %r\n%sC\n2\nDirect\n0 0 0.5\n0.5 0.5 0.5\n" % (title, scale, rows)


ROWS = [
    # (what, program, (volume, lattice) of cell A, of cell B, left-handed cells)
    ("hexagonal cells in units of a", "cellfit", (104.81678667083818, hexagonal(20 / 2.46)),
     (191.29, hexagonal(6.0)), 0),
    ("left-handed hexagonal cells", "cellfit", (104.8, down(hexagonal(8.0))), (191.29, down(hexagonal(6.0))), 2),
    ("rectangular cells in units of a", "orthofit", (289.956, rectangular(1.3232628398791542, 6.0)),
     (209.592, rectangular(1.7317073170731707, 8.0)), 0),
    ("left-handed rectangular cells", "orthofit", (289.956, down(rectangular(1.25, 6.0))),
     (209.592, down(rectangular(1.75, 8.0))), 2),
]


def run(exe, files):
    with tempfile.TemporaryDirectory() as d:
        for name, text in files.items():
            with open(os.path.join(d, name), "w") as f:
                f.write(text)
        r = subprocess.run([exe], cwd=d, capture_output=True)
        tran = {}
        for name in sorted(os.listdir(d)):
            if name.startswith("TRAN_"):
                with open(os.path.join(d, name), "rb") as f:
                    tran[name] = f.read()
        return r, tran


def main(argv):
    exes = {"cellfit": os.path.abspath(argv[1]), "orthofit": os.path.abspath(argv[2])}
    failures = []
    for what, program, (va, la), (vb, lb), left in ROWS:
        name_a, name_b = FILES[program]
        by_length = {name_a: poscar("A", factor_of(va, la), la), name_b: poscar("B", factor_of(vb, lb), lb)}
        by_volume = {name_a: poscar("A", -va, la), name_b: poscar("B", -vb, lb)}
        (r1, t1), (r2, t2) = run(exes[program], by_length), run(exes[program], by_volume)
        out1, out2 = r1.stdout.split(b"\n"), r2.stdout.split(b"\n")
        k = ECHOED_SCALE[program]
        if k is not None:
            if out1[k] == out2[k]:
                failures.append("%s: the echoed scale should be the one read" % what)
            out1[k] = out2[k] = b""
        if out1 != out2:
            failures.append("%s: standard output differs between the length factor and the volume" % what)
        if not t1 or t1 != t2:
            failures.append("%s: the matrix files differ (or none were written: %d)" % (what, len(t1)))
        if r1.stderr != r2.stderr or r1.returncode != r2.returncode or r1.returncode != 0:
            failures.append("%s: standard error or status differ: %r / %r" % (what, r1.stderr, r2.stderr))
        warned = [l for l in r2.stderr.decode().splitlines() if "is left-handed" in l]
        if len(warned) != left:
            failures.append("%s: %d left-handed warning line(s), expected %d" % (what, len(warned), left))
    for f in failures:
        print("FAIL", f)
    print("%d rows, %d failures" % (len(ROWS), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
