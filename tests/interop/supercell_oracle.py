#!/usr/bin/python3
"""An independent model of the supercell that cellgrow writes, in exact arithmetic.

From a Direct-mode POSCAR cell and a matrix file it derives the text of the
supercell file by the rules the program follows, without sharing any of its
code or method:

  lattice    rows M times the cell's vectors, in rational arithmetic; in the
             standard orientation (vector 1 along +x, vector 2 in the xy plane
             with y > 0, a proper rotation) computed with 60-digit decimals;
  atoms      every r + n (n integer, found by brute force over a box) whose
             coordinates r·M^-1 + n·M^-1, as exact fractions, lie in [0, 1);
             the images of each atom together, ordered along vector 1, then 2,
             then 3; species by species as in the cell;
  scale      a positive one kept, a negative one (a volume) times |det M|;
  records    title "<name> supercell (row 1) (row 2) (row 3)", the scale and
             every real in F16.12 (wider when needed), species in A4 fields
             and counts in I4 fields each followed by two blanks (none after
             the last), "  Direct"; a coordinate that rounds to 1 is written 0.

Every rounding to 12 decimals is checked to be unambiguous (the exact value
is not within 1e-15 of a rounding boundary), so the text does not depend on
how the program's double arithmetic rounds.

Usage: supercell_oracle.py CELL TRAN [--keep-orientation]   (prints the file)
"""
import itertools
import sys
from decimal import Decimal, getcontext, ROUND_HALF_EVEN
from fractions import Fraction

getcontext().prec = 60


def first_word(title):
    word = ""
    for ch in title.strip(" \t"):
        if ch in " \t,/":
            break
        word += ch
    return word


def read_cell(text):
    lines = text.split("\n")
    name = first_word(lines[0])
    scale = Fraction(lines[1].split()[0])
    lattice = [[Fraction(x) for x in lines[k].split()[:3]] for k in (2, 3, 4)]
    species = lines[5].split()
    counts = [int(x) for x in lines[6].split()]
    assert lines[7].strip()[0] in "Dd", "the model reads Direct cells only"
    atoms = [[Fraction(x) for x in lines[8 + i].split()[:3]] for i in range(sum(counts))]
    return name, scale, lattice, species, counts, atoms


def read_matrix(text):
    lines = text.split("\n")
    return [[int(x) for x in lines[k].split()] for k in (1, 2, 3)]


def det3(m):
    return (m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1])
            - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0])
            + m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]))


def inverse(m):
    d = Fraction(det3(m))
    cof = [[(m[(j + 1) % 3][(i + 1) % 3] * m[(j + 2) % 3][(i + 2) % 3]
             - m[(j + 1) % 3][(i + 2) % 3] * m[(j + 2) % 3][(i + 1) % 3]) for j in range(3)] for i in range(3)]
    # cof[i][j] is the cofactor of m[j][i], so cof / d is the inverse.
    return [[cof[i][j] / d for j in range(3)] for i in range(3)]


def row_times(v, m):
    return [sum(v[i] * m[i][j] for i in range(3)) for j in range(3)]


def images(r, m):
    """Every r + n with coordinates in [0, 1) of the rows m, by brute force."""
    inv = inverse(m)
    # Corners of the supercell in cell coordinates bound the n to try.
    corners = [row_times(list(c), m) for c in itertools.product((0, 1), repeat=3)]
    lo = [min(c[i] for c in corners) - 2 for i in range(3)]
    hi = [max(c[i] for c in corners) + 2 for i in range(3)]
    rb = [x - (x.numerator // x.denominator) for x in r]  # r moved into [0, 1)
    found = []
    for n in itertools.product(*(range(lo[i], hi[i] + 1) for i in range(3))):
        s = row_times([rb[i] + n[i] for i in range(3)], inv)
        if all(0 <= x < 1 for x in s):
            found.append(tuple(s))
    assert len(found) == abs(det3(m)), (len(found), det3(m))
    return sorted(found)


def dec(x):
    return Decimal(x.numerator) / Decimal(x.denominator) if isinstance(x, Fraction) else Decimal(x)


def standard(rows):
    s1, s2, s3 = [[dec(x) for x in r] for r in rows]
    dot = lambda a, b: sum(p * q for p, q in zip(a, b))
    cross = lambda a, b: [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]]
    a = dot(s1, s1).sqrt()
    c12 = cross(s1, s2)
    n12 = dot(c12, c12).sqrt()
    e1 = [x / a for x in s1]
    e3 = [x / n12 for x in c12]
    e2 = cross(e3, e1)
    return [[a, Decimal(0), Decimal(0)], [dot(s2, s1) / a, n12 / a, Decimal(0)], [dot(s3, e1), dot(s3, e2), dot(s3, e3)]]


def fixed12(x, width=16):
    d = dec(x)
    q = d.quantize(Decimal("1e-12"), rounding=ROUND_HALF_EVEN)
    boundary = abs(abs(d - q) - Decimal("0.5e-12"))
    assert boundary > Decimal("1e-15"), f"{d} lies too close to a rounding boundary for a fixed answer"
    if q == 0:
        q = abs(q)
    text = f"{q:.12f}"
    return text.rjust(max(width, len(text) + 1))


def supercell_text(cell_text, matrix_text, keep_orientation=False):
    name, scale, lattice, species, counts, atoms = read_cell(cell_text)
    m = read_matrix(matrix_text)
    d = det3(m)
    assert d != 0
    rows = [[sum(m[k][i] * lattice[i][c] for i in range(3)) for c in range(3)] for k in range(3)]
    if not keep_orientation:
        rows = standard(rows)
    title = (name or "cell") + " supercell" + "".join(" (" + " ".join(str(x) for x in row) + ")" for row in m)
    out = [title, fixed12(scale if scale > 0 else scale * abs(d))]
    out += ["".join(fixed12(x) for x in row) for row in rows]
    out.append("  ".join(s.rjust(4) for s in species))
    out.append("  ".join(str(c * abs(d)).rjust(4) for c in counts))
    out.append("  Direct")
    # A matrix that keeps vector 3 (row 3 and column 3 both 0 0 1) builds
    # the supercell in the plane: the coordinate along vector 3 stays as read.
    kept = m[2] == [0, 0, 1] and m[0][2] == 0 and m[1][2] == 0
    for r in atoms:
        for s in images(r, m):
            shown = [0 if dec(x).quantize(Decimal("1e-12")) == 1 else x for x in s]
            if kept:
                shown[2] = r[2]
            out.append("".join(fixed12(x) for x in shown))
    return "\n".join(out) + "\n"


def main():
    args = [a for a in sys.argv[1:] if a != "--keep-orientation"]
    keep = len(args) != len(sys.argv) - 1
    with open(args[0]) as f, open(args[1]) as g:
        sys.stdout.write(supercell_text(f.read(), g.read(), keep))


if __name__ == "__main__":
    main()
