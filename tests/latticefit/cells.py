"""The layers the latticefit checks use, from textbook lattice constants.

  CELLS[name]          (title, vectors, species, fractional positions)
  write(name, path, vectors=None, frac=None, scale=1.0)
                       a POSCAR of that layer (optionally with other vectors,
                       positions or scale factor), Direct coordinates
  load(name)           the layer as lattice_oracle.Cell
  EXAMPLES             the example cells of the repository by their names here
  rectangular_symmetry(*names)
                       the latticefit options that keep a layer's own
                       rectangular symmetry (see RECTANGULAR)

The repository's example cells (graphene 2.46 A, MoS2 3.16 A, black P
3.31 x 4.38 A, rectangular graphene 2.46 x 4.26 A) are used as they are.
"""
import math
import os

import numpy as np

import lattice_oracle as lo

EXAMPLES_DIR = os.environ.get("SUITE_EXAMPLES", os.path.join(os.path.dirname(__file__), "..", "..", "examples"))
EXAMPLES = {
    "graphene": "02_Graphene_POSCAR",
    "mos2": "02_MoS2_POSCAR",
    "black_p": "03_black_P_POSCAR",
    "graphene_rect": "03_Graphene_POSCAR_rect",
}
C = 20.0
R3 = math.sqrt(3.0)

# The example's rectangular graphene (4.26 A, not 2.46 sqrt 3 = 4.2608 A) is
# hexagonal within latticefit's default --symprec of 0.01 A (its primitive
# cell's vectors differ by 3.7e-4 A). The checks written for a rectangular
# lattice with its rectangular symmetry run it at 1e-4 A, where it keeps
# exactly that symmetry; it is still searched as its primitive cell.
RECTANGULAR = {"graphene_rect": ["--symprec", "1e-4"]}


def rectangular_symmetry(*names):
    return [o for n in dict.fromkeys(names) for o in RECTANGULAR.get(n, [])]


def hexagonal(a):
    return [[a, 0.0, 0.0], [-a / 2, a * R3 / 2, 0.0], [0.0, 0.0, C]]


def oblique(a, b, gamma_deg):
    g = math.radians(gamma_deg)
    return [[a, 0.0, 0.0], [b * math.cos(g), b * math.sin(g), 0.0], [0.0, 0.0, C]]


def rectangle(a, b):
    return [[a, 0.0, 0.0], [0.0, b, 0.0], [0.0, 0.0, C]]


def _tmd(metal, chalcogen, a, dz):
    return (f"{metal}{chalcogen}2", hexagonal(a), [metal, chalcogen, chalcogen],
            [(0, 0, 0.5), (1 / 3, 2 / 3, 0.5 + dz / C), (1 / 3, 2 / 3, 0.5 - dz / C)])


# The quarter-turn images of the chiral square's second species: C4, no mirror.
_CHIRAL = [(0.2, 0.1), (-0.1, 0.2), (-0.2, -0.1), (0.1, -0.2)]

CELLS = {
    "hbn": ("hBN", hexagonal(2.50), ["B", "N"], [(0, 0, 0.5), (1 / 3, 2 / 3, 0.5)]),
    "wse2": _tmd("W", "Se", 3.28, 1.67),
    # two oblique layers with two species at general positions: no operation
    # but the identity
    "oblique_73": ("Oblique73", oblique(3.10, 3.70, 73.0), ["Ga", "Se"], [(0, 0, 0.5), (0.31, 0.17, 0.56)]),
    "oblique_101": ("Oblique101", oblique(2.90, 3.40, 101.0), ["In", "Te"], [(0, 0, 0.5), (0.62, 0.23, 0.45)]),
    # one atom: the half turn only
    "oblique_one": ("OneAtom", oblique(3.30, 3.90, 78.0), ["Sn"], [(0, 0, 0.5)]),
    "square": ("Square", rectangle(2.0, 2.0), ["Fe"], [(0, 0, 0.5)]),
    "square_chiral": ("Chiral", rectangle(2.0, 2.0), ["Fe", "Se", "Se", "Se", "Se"],
                      [(0, 0, 0.5)] + [(x, y, 0.5) for x, y in _CHIRAL]),
    "square_100": ("Square100", rectangle(1.00, 1.00), ["Cu"], [(0, 0, 0.5)]),
    "square_105": ("Square105", rectangle(1.05, 1.05), ["Ag"], [(0, 0, 0.5)]),
    "rect_300_302": ("RectX", rectangle(3.00, 3.02), ["Ni"], [(0, 0, 0.5)]),
    # graphene at 2.467 A, and as written with ten digits (|a2| = 2.466989 A)
    "graphene_2467": ("Graphene", hexagonal(2.467), ["C", "C"], [(0, 0, 0.5), (1 / 3, 2 / 3, 0.5)]),
    "graphene_ten_digits": ("Graphene", [[2.4670000000, 0.0, 0.0], [-1.2335000000, 2.1364725083, 0.0], [0.0, 0.0, C]],
                            ["C", "C"], [(0, 0, 0.5), (1 / 3, 2 / 3, 0.5)]),
    # cells that are not primitive: centred rectangular graphene (b = a sqrt 3
    # exactly) and MoS2 doubled along vector 1
    "graphene_centred": ("Graphene", rectangle(2.46, 2.46 * R3), ["C"] * 4,
                         [(0, 0, 0.5), (0.5, 1 / 6, 0.5), (0.5, 0.5, 0.5), (0, 2 / 3, 0.5)]),
    "mos2_2x1": ("MoS2", [[6.32, 0.0, 0.0], [-1.58, 1.58 * R3, 0.0], [0.0, 0.0, C]], ["Mo", "S", "S"] * 2,
                 [(x / 2 + h, y, z) for h in (0, 0.5)
                  for x, y, z in [(0, 0, 0.5), (1 / 3, 2 / 3, 0.57825), (1 / 3, 2 / 3, 0.42175)]]),
    "rect_302_300": ("RectY", rectangle(3.02, 3.00), ["Co"], [(0, 0, 0.5)]),
}


def _example(name):
    path = os.path.join(EXAMPLES_DIR, EXAMPLES[name])
    with open(path) as f:
        lines = f.read().splitlines()
    scale = float(lines[1].split()[0])
    vectors = [[float(v) * scale for v in lines[i].split()[:3]] for i in (2, 3, 4)]
    names, counts = lines[5].split(), [int(c) for c in lines[6].split()]
    species = [n for n, c in zip(names, counts) for _ in range(c)]
    frac = [tuple(float(v) for v in lines[8 + i].split()[:3]) for i in range(len(species))]
    return lines[0].split()[0], vectors, species, frac


def layer_data(name):
    """(title, vectors, species, fractional positions) of a layer."""
    return _example(name) if name in EXAMPLES else CELLS[name]


def poscar_text(title, vectors, species, frac, scale=1.0):
    names = list(dict.fromkeys(species))
    order = sorted(range(len(species)), key=lambda i: names.index(species[i]))
    lines = [title, f"  {scale!r}"]
    lines += ["  " + "  ".join(repr(float(x)) for x in v) for v in vectors]
    lines.append("  " + "  ".join(names))
    lines.append("  " + "  ".join(str(species.count(n)) for n in names))
    lines.append("Direct")
    lines += ["  " + "  ".join(repr(float(x)) for x in frac[i]) for i in order]
    return "\n".join(lines) + "\n"


def write(name, path, vectors=None, frac=None, scale=1.0):
    """Writes layer `name` as a POSCAR to path and returns path; vectors are
    given as they go in the file (before the scale factor)."""
    title, v0, species, f0 = layer_data(name)
    with open(path, "w") as f:
        f.write(poscar_text(title, v0 if vectors is None else vectors, species, f0 if frac is None else frac, scale))
    return path


def load(name):
    title, vectors, species, frac = layer_data(name)
    return lo.cell_from_vectors(title, np.array(vectors), species, frac)
