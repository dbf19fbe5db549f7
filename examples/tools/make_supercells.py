#!/usr/bin/python3
"""Writes examples/SUPERCELL_A.vasp and examples/SUPERCELL_B.vasp.

The two supercells of one of cellfit's example matches, built from the
textbook cells of examples/02_Graphene_POSCAR and examples/02_MoS2_POSCAR:

  A, graphene (the upper layer), a = 2.46 A, supercell rows (1,3,0),
     (-3,-2,0), (0,0,1): the sqrt(7) x sqrt(7) cell, 14 atoms;
  B, MoS2 (2H), a = 3.16 A, supercell rows (2,0,0), (0,2,0), (0,0,1):
     the 2 x 2 cell, 12 atoms, S at 1.56 A above and below the Mo plane.

Both cells have c = 20 A and the layer at half height. Each supercell is
turned about z so that its vector 1 lies along +x and its vector 2 in the
xy plane with positive y; that leaves the fractional coordinates unchanged.
Everything is computed exactly (fractions, and decimals of 50 digits for
the lattice), then rounded to 12 decimals, so the files do not depend on
the machine.

Usage: examples/tools/make_supercells.py [OUTPUT_DIR]   (default: examples/)
"""
import sys
from decimal import Decimal, getcontext, ROUND_HALF_EVEN
from fractions import Fraction
from pathlib import Path

getcontext().prec = 50
C = Decimal(20)  # cell height, Angstrom


def hexagonal(a):
    """In-plane vectors of a hexagonal cell with a 120 degree angle."""
    a = Decimal(a)
    return (a, Decimal(0)), (-a / 2, a * Decimal(3).sqrt() / 2)


def supercell_vectors(prim, rows):
    """Vectors 1 and 2 of the supercell whose rows give them over prim."""
    out = []
    for r in rows[:2]:
        x = r[0] * prim[0][0] + r[1] * prim[1][0]
        y = r[0] * prim[0][1] + r[1] * prim[1][1]
        out.append((x, y))
    return out


def standard_orientation(v1, v2):
    """The same two vectors turned about z: v1 along +x, v2 with y > 0."""
    l1 = (v1[0] * v1[0] + v1[1] * v1[1]).sqrt()
    dot = v1[0] * v2[0] + v1[1] * v2[1]
    cross = v1[0] * v2[1] - v1[1] * v2[0]
    assert cross > 0, "the supercell must be right-handed"
    return (l1, Decimal(0)), (dot / l1, cross / l1)


def fractional_sites(rows, basis):
    """Every site of the primitive basis inside the supercell, as fractions
    of the supercell vectors in [0, 1): r = f M, so f = r M^-1."""
    (m11, m12), (m21, m22) = rows[0][:2], rows[1][:2]
    det = m11 * m22 - m12 * m21
    inv = ((Fraction(m22, det), Fraction(-m12, det)), (Fraction(-m21, det), Fraction(m11, det)))
    n = abs(det)
    span = range(-3 * n, 3 * n + 1)
    sites = set()
    for bx, by, bz in basis:
        for i in span:
            for j in span:
                rx, ry = i + bx, j + by
                fx = rx * inv[0][0] + ry * inv[1][0]
                fy = rx * inv[0][1] + ry * inv[1][1]
                if 0 <= fx < 1 and 0 <= fy < 1:
                    sites.add((fx, fy, bz))
    assert len(sites) == n * len(basis)
    return sorted(sites, key=lambda s: (s[2], s[0], s[1]))


def dec12(x):
    """A number with exactly 12 decimals, rounded half to even."""
    if isinstance(x, Fraction):
        x = Decimal(x.numerator) / Decimal(x.denominator)
    q = Decimal(x).quantize(Decimal("1e-12"), rounding=ROUND_HALF_EVEN)
    if q == 0:
        q = abs(q)
    return f"{q:.12f}"


def poscar(title, vectors, species):
    """POSCAR text: title, scale 1, lattice, species, counts, Direct, sites."""
    (v1, v2) = vectors
    lines = [title, "   1.0"]
    for x, y, z in ((v1[0], v1[1], 0), (v2[0], v2[1], 0), (0, 0, C)):
        lines.append("  " + "  ".join(f"{dec12(c):>18}" for c in (x, y, z)))
    lines.append("   " + "".join(f"{name:<5}" for name, _ in species).rstrip())
    lines.append("   " + "".join(f"{len(sites):<5}" for _, sites in species).rstrip())
    lines.append("Direct")
    for _, sites in species:
        for f in sites:
            lines.append("  " + "  ".join(f"{dec12(c):>16}" for c in f))
    return "\n".join(lines) + "\n"


def main():
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent
    third = Fraction(1, 3)

    rows_a = ((1, 3, 0), (-3, -2, 0), (0, 0, 1))
    cell_a = standard_orientation(*supercell_vectors(hexagonal("2.46"), rows_a))
    carbon = fractional_sites(rows_a, [(0, 0, Fraction(1, 2)), (third, 2 * third, Fraction(1, 2))])
    text_a = poscar("Graphene sqrt7 x sqrt7 supercell, rows (1,3,0) (-3,-2,0) (0,0,1), a = 2.46 A",
                    cell_a, [("C", carbon)])

    rows_b = ((2, 0, 0), (0, 2, 0), (0, 0, 1))
    cell_b = standard_orientation(*supercell_vectors(hexagonal("3.16"), rows_b))
    dz = Fraction(156, 100) / 20  # 1.56 A of a 20 A cell
    half = Fraction(1, 2)
    mo = fractional_sites(rows_b, [(0, 0, half)])
    s = fractional_sites(rows_b, [(third, 2 * third, half + dz), (third, 2 * third, half - dz)])
    text_b = poscar("MoS2 2H 2 x 2 supercell, rows (2,0,0) (0,2,0) (0,0,1), a = 3.16 A",
                    cell_b, [("Mo", mo), ("S", s)])

    (out / "SUPERCELL_A.vasp").write_text(text_a)
    (out / "SUPERCELL_B.vasp").write_text(text_b)


if __name__ == "__main__":
    main()
