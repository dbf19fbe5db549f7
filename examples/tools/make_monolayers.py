#!/usr/bin/python3
"""Writes examples/monolayers/: one POSCAR per monolayer and the LIST of them.

Every cell is written from a textbook lattice constant and the standard
positions of its structure type; the title line names the material, its
constant and where the constant comes from (a bulk crystal, a grown film, or
a computed value where the layer has no bulk parent). Heights of the atom
planes are in Angstrom from the layer's middle plane and follow the bond
lengths of the bulk crystals.

Conventions shared by every file:
  - vectors 1 and 2 in the xy plane, vector 1 along +x; hexagonal cells at
    120 degrees, so that vector 3 = (0, 0, c) makes the cell right-handed;
  - c = thickness + 20 A: 20 A of vacuum, the layer at half height;
  - species in the order metal (or the cation), then the anions;
  - everything computed exactly (fractions, 50-digit decimals) and rounded
    to 12 decimals, so the files do not depend on the machine.

Usage: examples/tools/make_monolayers.py [write | check] [OUTPUT_DIR]
  write  (default) writes the files into OUTPUT_DIR (default examples/monolayers)
  check  compares the files there with what write would write; exit 1 on a difference
"""
import sys
from decimal import Decimal, getcontext, ROUND_HALF_EVEN
from fractions import Fraction
from pathlib import Path

from make_supercells import dec12  # the one rounding of the example files

getcontext().prec = 50
VACUUM = Fraction(20)
THIRD = Fraction(1, 3)
A_SITE = (Fraction(0), Fraction(0))   # the three sites of a triangular net
B_SITE = (THIRD, 2 * THIRD)
C_SITE = (2 * THIRD, THIRD)


def frac(text):
    return Fraction(Decimal(text))


class Layer:
    """A monolayer: in-plane vectors (Decimal pairs), atoms as (species,
    fx, fy, height in A from the middle plane), species in writing order."""

    def __init__(self, vectors, species, atoms):
        self.vectors = vectors
        self.species = species
        self.atoms = atoms


def hexagonal(a):
    a = Decimal(a)
    return (a, Decimal(0)), (-a / 2, a * Decimal(3).sqrt() / 2)


def rectangular(a, b):
    return (Decimal(a), Decimal(0)), (Decimal(0), Decimal(b))


def triangular_layer(a, species, planes):
    """A layer over a hexagonal cell; planes: (species, site, height)."""
    return Layer(hexagonal(a), species, [(s, site[0], site[1], frac(h)) for s, site, h in planes])


# ---- structure types -------------------------------------------------------

def honeycomb(a, first, second, buckling="0"):
    """Graphene, hBN and the buckled X-enes: two sites of a honeycomb,
    the second one `buckling` A below the first."""
    half = frac(buckling) / 2
    species = [first] if first == second else [first, second]
    return Layer(hexagonal(a), species,
                 [(first, *B_SITE, half), (second, *C_SITE, -half)])


def trigonal_prismatic(a, metal, top, h_top, bottom=None, h_bottom=None):
    """2H MX2 (and the Janus MXY): X above and below the metal, both on one site."""
    bottom = bottom or top
    h_bottom = h_bottom or h_top
    species = [metal, top] if bottom == top else [metal, top, bottom]
    return triangular_layer(a, species, [(metal, A_SITE, "0"), (top, B_SITE, h_top),
                                         (bottom, B_SITE, "-" + h_bottom)])


def octahedral(a, metal, anion, h):
    """1T MX2 (CdI2 type): X above on one hollow site, below on the other."""
    return triangular_layer(a, [metal, anion], [(metal, A_SITE, "0"), (anion, B_SITE, h),
                                                (anion, C_SITE, "-" + h)])


def metal_dimer(a, metal, anion, h_metal, h_anion):
    """GaS, GaSe, InSe: X-M-M-X with the M-M bond along z, a mirror plane in the middle."""
    return triangular_layer(a, [metal, anion], [
        (metal, B_SITE, h_metal), (metal, B_SITE, "-" + h_metal),
        (anion, A_SITE, h_anion), (anion, A_SITE, "-" + h_anion)])


def quintuple(a, metal, anion, h_metal, h_anion):
    """Bi2Se3-type quintuple layer X1-M-X2-M-X1, inversion at the middle X2."""
    return triangular_layer(a, [metal, anion], [
        (metal, B_SITE, h_metal), (metal, C_SITE, "-" + h_metal),
        (anion, A_SITE, "0"), (anion, C_SITE, h_anion), (anion, B_SITE, "-" + h_anion)])


def mxene(a, metal, h_carbon, h_outer):
    """M3C2 (M-C-M-C-M, octahedral C); with h_carbon None, M2C (M-C-M)."""
    if h_carbon is None:
        return triangular_layer(a, [metal, "C"], [
            (metal, B_SITE, h_outer), (metal, C_SITE, "-" + h_outer), ("C", A_SITE, "0")])
    return triangular_layer(a, [metal, "C"], [
        (metal, A_SITE, "0"), (metal, C_SITE, h_outer), (metal, B_SITE, "-" + h_outer),
        ("C", B_SITE, h_carbon), ("C", C_SITE, "-" + h_carbon)])


def septuple(a, metal, h_in, si_n, h_out):
    """MoSi2N4: a 2H MoN2 layer between two Si-N bilayers, Si on top of the
    inner N, the outer N over the metal (h_out above Si)."""
    h_si = frac(h_in) + frac(si_n)
    h_n = h_si + frac(h_out)
    planes = [(metal, A_SITE, frac("0"))]
    for sign in (1, -1):
        planes += [("Si", B_SITE, sign * h_si), ("N", B_SITE, sign * frac(h_in)),
                   ("N", A_SITE, sign * h_n)]
    return Layer(hexagonal(a), [metal, "Si", "N"], [(s, site[0], site[1], h) for s, site, h in planes])


def trihalide(a, metal, halide, h):
    """CrX3 (BiI3 type): the sqrt3 x sqrt3 cell of a 1T MX2 layer of constant
    a/sqrt3 with the metal at the origin left out, a honeycomb of metals."""
    small = octahedral("1", metal, halide, h)
    rows = ((2, 1), (-1, 1))  # vector 1 = 2 a1 + a2, vector 2 = -a1 + a2, 3 cells
    det = 3
    inverse = ((Fraction(rows[1][1], det), Fraction(-rows[0][1], det)),
               (Fraction(-rows[1][0], det), Fraction(rows[0][0], det)))
    atoms = []
    for s, fx, fy, z in small.atoms:
        for i in range(-3, 4):
            for j in range(-3, 4):
                rx, ry = fx + i, fy + j
                gx = rx * inverse[0][0] + ry * inverse[1][0]
                gy = rx * inverse[0][1] + ry * inverse[1][1]
                if 0 <= gx < 1 and 0 <= gy < 1 and not (s == metal and gx == 0 and gy == 0):
                    atoms.append((s, gx, gy, z))
    assert len(atoms) == 2 + 6
    return Layer(hexagonal(a), [metal, halide], atoms)


def phosphorene(a, b, y, h):
    """Black phosphorus, one puckered layer: a along the zigzag rows (x), b across (y)."""
    y = frac(y)
    half = Fraction(1, 2)
    return Layer(rectangular(a, b), ["P"], [
        ("P", Fraction(0), y, frac(h)), ("P", Fraction(0), 1 - y, -frac(h)),
        ("P", half, half + y, -frac(h)), ("P", half, half - y, frac(h))])


def anti_pbo(a, metal, anion, h):
    """FeSe (PbO type): a square net of metals, anions above and below its holes."""
    half = Fraction(1, 2)
    zero = Fraction(0)
    return Layer(rectangular(a, a), [metal, anion], [
        (metal, zero, zero, zero), (metal, half, half, zero),
        (anion, half, zero, frac(h)), (anion, zero, half, -frac(h))])


# ---- the set, by family ----------------------------------------------------
# (file, title, layer); a family is a (comment, entries) pair.

def entry(file, name, description, constant, source, layer):
    """A file of the set; its title names the material first."""
    details = [description] if description else []
    return file, ", ".join([f"{name} monolayer"] + details + [constant, source]), layer


def compound(formula, a, source, build, *heights):
    """A layer named by its formula, file and title alike, over one constant a."""
    return entry(f"{formula}.vasp", formula, "", f"a = {a} A", source, build(a, *heights))


def dichalcogenides(phase):
    """The entries of DICHALCOGENIDES in one phase: 2H trigonal prismatic, 1T octahedral."""
    build = {"2H": trigonal_prismatic, "1T": octahedral}[phase]
    out = []
    for row_phase, m, x, a, h, *source in DICHALCOGENIDES:
        if row_phase == phase:
            source = source[0] if source else f"bulk {phase}-{m}{x}2"
            out.append(entry(f"{m}{x}2_{phase}.vasp", f"{m}{x}2", phase, f"a = {a} A", source, build(a, m, x, h)))
    return out


# Dichalcogenides MX2: phase, metal, chalcogen, a (A), chalcogen height (A),
# and where the numbers come from when it is not the bulk crystal of that phase.
DICHALCOGENIDES = [
    ("2H", "Mo", "S", "3.16", "1.59"),
    ("2H", "Mo", "Se", "3.29", "1.67"),
    ("2H", "Mo", "Te", "3.52", "1.81"),
    ("2H", "W", "S", "3.15", "1.57"),
    ("2H", "W", "Se", "3.28", "1.68"),
    ("2H", "Nb", "S", "3.31", "1.57"),
    ("2H", "Nb", "Se", "3.44", "1.67"),
    ("2H", "Ta", "S", "3.31", "1.57"),
    ("2H", "Ta", "Se", "3.43", "1.67"),
    ("1T", "Ti", "S", "3.41", "1.43"),
    ("1T", "Ti", "Se", "3.54", "1.53"),
    ("1T", "Ti", "Te", "3.78", "1.70"),
    ("1T", "Zr", "S", "3.66", "1.46"),
    ("1T", "Zr", "Se", "3.77", "1.54"),
    ("1T", "Zr", "Te", "3.95", "1.72"),
    ("1T", "Hf", "S", "3.63", "1.46"),
    ("1T", "Hf", "Se", "3.75", "1.54"),
    ("1T", "Hf", "Te", "3.95", "1.72"),
    ("1T", "V", "Se", "3.36", "1.56"),
    ("1T", "Ta", "S", "3.37", "1.47", "bulk 1T-TaS2 (undistorted)"),
    ("1T", "Pt", "S", "3.54", "1.26"),
    ("1T", "Pt", "Se", "3.73", "1.30"),
    ("1T", "Pt", "Te", "4.03", "1.37"),
    ("1T", "Pd", "Te", "4.04", "1.32"),
    ("1T", "Sn", "S", "3.65", "1.48", "bulk SnS2 (CdI2 type)"),
    ("1T", "Sn", "Se", "3.81", "1.54", "bulk SnSe2 (CdI2 type)"),
]

FAMILIES = [
    ("Honeycombs: graphene, hBN and the buckled X-enes of groups 14 and 15", [
        compound("graphene", "2.46", "graphite", honeycomb, "C", "C"),
        compound("hBN", "2.50", "bulk h-BN", honeycomb, "B", "N"),
        entry("silicene.vasp", "silicene", "buckled 0.44 A", "a = 3.87 A", "computed (DFT)",
              honeycomb("3.87", "Si", "Si", "0.44")),
        entry("germanene.vasp", "germanene", "buckled 0.64 A", "a = 4.02 A", "computed (DFT)",
              honeycomb("4.02", "Ge", "Ge", "0.64")),
        entry("stanene.vasp", "stanene", "buckled 0.85 A", "a = 4.67 A", "computed (DFT)",
              honeycomb("4.67", "Sn", "Sn", "0.85")),
        entry("blue_phosphorene.vasp", "blue_P", "blue phosphorene, buckled 1.24 A", "a = 3.28 A",
              "computed (DFT)", honeycomb("3.28", "P", "P", "1.24")),
        entry("arsenene.vasp", "arsenene", "one layer of grey As, buckled 1.27 A", "a = 3.76 A",
              "bulk grey As (A7)", honeycomb("3.76", "As", "As", "1.27")),
        entry("antimonene.vasp", "antimonene", "one layer of grey Sb, buckled 1.51 A", "a = 4.31 A",
              "bulk Sb (A7)", honeycomb("4.31", "Sb", "Sb", "1.51")),
        entry("bismuthene.vasp", "bismuthene", "one layer of Bi, buckled 1.60 A", "a = 4.55 A",
              "bulk Bi (A7)", honeycomb("4.55", "Bi", "Bi", "1.60")),
        entry("black_phosphorene.vasp", "black_P", "black phosphorene",
              "a = 3.314 A (zigzag, x), b = 4.376 A (armchair, y)", "bulk black P (A17)",
              phosphorene("3.314", "4.376", "0.08056", "1.065")),
    ]),
    ("Transition-metal dichalcogenides, 2H (trigonal prismatic), and Janus MoSSe", [
        *dichalcogenides("2H"),
        entry("MoSSe_Janus.vasp", "MoSSe", "Janus 2H, S above, Se below", "a = 3.22 A",
              "grown film", trigonal_prismatic("3.22", "Mo", "S", "1.56", "Se", "1.71")),
    ]),
    ("Transition-metal and tin dichalcogenides, 1T (octahedral)", dichalcogenides("1T")),
    ("Group-13 monochalcogenides, X-M-M-X", [
        compound("GaS", "3.59", "bulk beta-GaS", metal_dimer, "Ga", "S", "1.225", "2.295"),
        compound("GaSe", "3.75", "bulk epsilon-GaSe", metal_dimer, "Ga", "Se", "1.195", "2.38"),
        compound("InSe", "4.00", "bulk gamma-InSe", metal_dimer, "In", "Se", "1.395", "2.675"),
    ]),
    ("Quintuple layers, X-M-X-M-X", [
        entry("In2Se3_beta.vasp", "In2Se3", "beta", "a = 4.00 A", "bulk beta-In2Se3",
              quintuple("4.00", "In", "Se", "1.754", "3.247")),
        compound("Bi2Se3", "4.14", "bulk Bi2Se3", quintuple, "Bi", "Se", "1.933", "3.494"),
        compound("Bi2Te3", "4.39", "bulk Bi2Te3", quintuple, "Bi", "Te", "2.033", "3.770"),
        compound("Sb2Te3", "4.26", "bulk Sb2Te3", quintuple, "Sb", "Te", "1.995", "3.670"),
    ]),
    ("Chromium trihalides, a honeycomb of Cr between halide planes", [
        compound("CrCl3", "5.94", "bulk CrCl3", trihalide, "Cr", "Cl", "1.32"),
        compound("CrBr3", "6.30", "bulk CrBr3", trihalide, "Cr", "Br", "1.45"),
        compound("CrI3", "6.87", "bulk CrI3", trihalide, "Cr", "I", "1.49"),
    ]),
    ("MXenes, bare", [
        compound("Ti2C", "3.04", "from Ti2AlC", mxene, "Ti", None, "1.15"),
        compound("Ti3C2", "3.07", "from Ti3AlC2", mxene, "Ti", "1.32", "2.39"),
    ]),
    ("Others: a septuple layer and a square net", [
        compound("MoSi2N4", "2.91", "grown film", septuple, "Mo", "1.24", "1.75", "0.49"),
        compound("FeSe", "3.77", "bulk tetragonal FeSe", anti_pbo, "Fe", "Se", "1.47"),
    ]),
]


def poscar(title, layer):
    """POSCAR text: title, scale 1, lattice, species, counts, Direct, sites."""
    heights = [z for _, _, _, z in layer.atoms]
    low, high = min(heights), max(heights)
    c = high - low + VACUUM
    middle = (high + low) / 2
    (v1, v2) = layer.vectors
    lines = [title, "   1.0"]
    for x, y, z in ((v1[0], v1[1], 0), (v2[0], v2[1], 0), (0, 0, c)):
        lines.append("  " + "  ".join(f"{dec12(value):>18}" for value in (x, y, z)))
    rows = {s: [] for s in layer.species}
    for s, fx, fy, z in layer.atoms:
        rows[s].append((fx, fy, Fraction(1, 2) + (z - middle) / c))
    assert sum(len(r) for r in rows.values()) == len(layer.atoms)
    lines.append("   " + "".join(f"{s:<5}" for s in layer.species).rstrip())
    lines.append("   " + "".join(f"{len(rows[s]):<5}" for s in layer.species).rstrip())
    lines.append("Direct")
    for s in layer.species:
        for f in sorted(rows[s], key=lambda p: (-p[2], p[0], p[1])):
            lines.append("  " + "  ".join(f"{dec12(value):>16}" for value in f))
    return "\n".join(lines) + "\n"


def list_text():
    lines = ["# Monolayers to screen, one POSCAR per line; written by examples/tools/make_monolayers.py.",
             "# Paths are relative to this folder; '#' starts a comment."]
    for comment, entries in FAMILIES:
        lines += ["#", f"# {comment}"] + [file for file, _, _ in entries]
    return "\n".join(lines) + "\n"


def contents():
    files = {"LIST": list_text()}
    for _, entries in FAMILIES:
        for file, title, layer in entries:
            assert file not in files
            files[file] = poscar(title, layer)
    return files


def main():
    args = sys.argv[1:]
    mode = args.pop(0) if args and args[0] in ("write", "check") else "write"
    out = Path(args[0]) if args else Path(__file__).resolve().parent.parent / "monolayers"
    files = contents()
    if mode == "write":
        out.mkdir(parents=True, exist_ok=True)
        for name, text in files.items():
            (out / name).write_text(text)
        return 0
    bad = [name for name, text in files.items()
           if not (out / name).is_file() or (out / name).read_text() != text]
    extra = sorted(p.name for p in out.iterdir() if p.name not in files)
    for name in bad:
        print(f"make_monolayers: {out / name} differs from what write writes", file=sys.stderr)
    for name in extra:
        print(f"make_monolayers: {out / name} is not one of the set", file=sys.stderr)
    return 1 if bad or extra else 0


if __name__ == "__main__":
    sys.exit(main())
