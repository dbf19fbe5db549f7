#!/usr/bin/python3
"""Left-handed cells, which the standard orientation would turn over, through
the real programs; their right-handed twins stacked, each layer checked
through ASE.

Each row of the table is one layer written from textbook constants (Janus
MoSSe, graphene, MoS2, black P), left-handed (vector 2 below the x axis,
vector 3 along +z), with its right-handed twin (vector 2 and every position
mirrored y -> -y) and the left-handed cell fixed as the refusal says
(vectors 1 and 2 exchanged, and in Direct mode the first two coordinates of
every position), and a partner layer.

  refused  the left-handed cell: cellgrow (single, and --pair as either
           layer), shiftscan (as either supercell) and latticefit each print
           one line naming the file, exit 1, and leave no output file (an
           earlier one byte for byte as it was);
  stacked  the twin and the fixed cell: cellgrow --pair with the partner,
           then plystak and a one-image shiftscan; in every structure
           written, each species' heights relative to its layer's mean
           height are the input's (the layer is not turned over), and for
           MoSSe Se lies above Mo above S in the upper layer.

Usage: handedness_test.py CELLGROW PLYSTAK SHIFTSCAN LATTICEFIT
"""
import os
import shutil
import subprocess
import sys
import tempfile

try:
    import numpy as np
    import ase.io
except ImportError as exc:  # a missing module is a failure, never a skip
    sys.exit(f"handedness: {exc}; install python3-ase (Debian) for /usr/bin/python3")

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from checks import FAILURES, check, run  # noqa: E402

LEFT_HANDED = "lines 3 to 5: the cell is left-handed (vector 3 lies below the plane of vectors 1 and 2); " \
              "exchange vectors 1 and 2"
UNIT = "# TRANSFORMATION  MATRIX\n   1   0   0\n   0   1   0\n   0   0   1\n"
SQRT3 = "# TRANSFORMATION  MATRIX\n   2   1   0\n  -1   1   0\n   0   0   1\n"  # three cells
ANSWERS = b"15\n3.3\n0 0 0\n0 0 0\n"
R3 = 3 ** 0.5


class Layer:
    """One cell: lattice rows, species with counts, positions (Cartesian or
    fractional as `cartesian` says)."""

    def __init__(self, name, vectors, species, counts, positions, cartesian):
        self.name, self.vectors, self.species, self.counts = name, np.array(vectors, float), species, counts
        self.positions, self.cartesian = np.array(positions, float), cartesian

    def text(self):
        rows = [self.name, "1.0"] + ["  ".join(repr(float(x)) for x in v) for v in self.vectors]
        rows += ["  ".join(self.species), "  ".join(map(str, self.counts)), "Cartesian" if self.cartesian else "Direct"]
        rows += ["  ".join(repr(float(x)) for x in p) for p in self.positions]
        return "\n".join(rows) + "\n"

    def heights(self):
        """Cartesian z of every atom."""
        return (self.positions if self.cartesian else self.positions @ self.vectors)[:, 2]

    def mirrored(self):
        """y -> -y: vector 2 and, for Cartesian positions, every position
        (fractions of mirrored vectors stay as they are)."""
        v, p = self.vectors.copy(), self.positions.copy()
        v[:, 1] *= -1
        if self.cartesian:
            p[:, 1] *= -1
        return Layer(self.name, v, self.species, self.counts, p, self.cartesian)

    def fixed(self):
        """The refusal's fix: vectors 1 and 2 exchanged, and in Direct mode
        the first two coordinates of every position."""
        v, p = self.vectors[[1, 0, 2]], self.positions.copy()
        if not self.cartesian:
            p = p[:, [1, 0, 2]]
        return Layer(self.name, v, self.species, self.counts, p, self.cartesian)


def hexagonal_left(a, c=20.0):
    """Vector 2 at -120 degrees from vector 1, vector 3 along +z."""
    return [(a, 0, 0), (-a / 2, -a * R3 / 2, 0), (0, 0, c)]


# Left-handed cells; the chalcogens of MoSSe and MoS2 at fractions (2/3, 1/3).
MOSSE = Layer("MoSSe", [(3.25, 0, 0), (-1.625, -2.8145825622994254, 0), (0, 0, 20)], ["Mo", "S", "Se"], [1, 1, 1],
              [(0, 0, 10), (1.625, -0.9381941874331418, 8.45), (1.625, -0.9381941874331418, 11.67)], True)
GRAPHENE = Layer("graphene", hexagonal_left(2.46), ["C"], [2], [(0, 0, 0.5), (1 / 3, 2 / 3, 0.5)], False)
MOS2 = Layer("MoS2", hexagonal_left(3.16), ["Mo", "S"], [1, 2],
             [(0, 0, 10), (1.58, -3.16 * R3 / 6, 11.56), (1.58, -3.16 * R3 / 6, 8.44)], True)
_U, _H = 0.0806, 1.06 / 20  # black P: the armchair parameter, half the pucker over c
BLACK_P = Layer("blackP", [(3.30, 0, 0), (0, -4.42, 0), (0, 0, 20)], ["P"], [4],
                [(0, _U, 0.5 + _H), (0.5, 0.5 - _U, 0.5 + _H), (0.5, 0.5 + _U, 0.5 - _H), (0, 1 - _U, 0.5 - _H)],
                False)
WSE2 = Layer("WSe2", [(3.28, 0, 0), (-1.64, 3.28 * R3 / 2, 0), (0, 0, 20)], ["W", "Se"], [1, 2],
             [(0, 0, 0.5), (1 / 3, 2 / 3, 0.5 + 1.67 / 20), (1 / 3, 2 / 3, 0.5 - 1.67 / 20)], False)

# name, left-handed cell, partner layer (right-handed)
TABLE = [
    ("MoSSe on WSe2", MOSSE, WSE2),
    ("graphene", GRAPHENE, GRAPHENE.mirrored()),
    ("MoS2", MOS2, MOS2.mirrored()),
    ("black P", BLACK_P, BLACK_P.mirrored()),
]


def put(d, name, text):
    with open(os.path.join(d, name), "w") as f:
        f.write(text)


def snapshot(d):
    """Every file under d with its bytes."""
    out = {}
    for dirpath, _dirs, names in os.walk(d):
        for n in names:
            with open(os.path.join(dirpath, n), "rb") as f:
                out[os.path.relpath(os.path.join(dirpath, n), d)] = f.read()
    return out


def refused(label, d, cmd, left, program):
    """cmd refuses: one line naming `left` as left-handed, exit 1, every
    file of d as it was."""
    before = snapshot(d)
    r = subprocess.run(cmd, cwd=d, capture_output=True)
    lines = r.stderr.decode().splitlines()
    check(r.returncode == 1 and len(lines) == 1 and lines[0].startswith(f"{program}: {left}, {LEFT_HANDED}"),
          f"{label}: {' '.join(cmd[1:])}: status {r.returncode}, {lines}")
    check(r.stdout == b"", f"{label}: {' '.join(cmd[1:])}: printed {r.stdout!r}")
    check(snapshot(d) == before, f"{label}: {' '.join(cmd[1:])} changed the files")


def refusals(label, left, partner, tools, d):
    put(d, "LEFT.vasp", left.text())
    put(d, "PARTNER.vasp", partner.text())
    put(d, "UNIT", UNIT)
    cellgrow, shiftscan, latticefit = tools["cellgrow"], tools["shiftscan"], tools["latticefit"]
    refused(label, d, [cellgrow, "LEFT.vasp", "UNIT", "OUT.vasp"], "LEFT.vasp", "cellgrow")
    refused(label, d, [cellgrow, "--keep-orientation", "LEFT.vasp", "UNIT", "OUT.vasp"], "LEFT.vasp", "cellgrow")
    refused(label, d, [cellgrow, "--pair", "LEFT.vasp", "UNIT", "PARTNER.vasp", "UNIT"], "LEFT.vasp", "cellgrow")
    refused(label, d, [cellgrow, "--pair", "PARTNER.vasp", "UNIT", "LEFT.vasp", "UNIT"], "LEFT.vasp", "cellgrow")
    refused(label, d, [latticefit, "LEFT.vasp", "PARTNER.vasp"], "LEFT.vasp", "latticefit")
    refused(label, d, [latticefit, "PARTNER.vasp", "LEFT.vasp"], "LEFT.vasp", "latticefit")
    scan = ["--vacuum", "15", "--distance", "3.3", "--grid", "1"]
    refused(label, d, [shiftscan, "LEFT.vasp", "PARTNER.vasp"] + scan, "LEFT.vasp", "shiftscan")
    refused(label, d, [shiftscan, "PARTNER.vasp", "LEFT.vasp"] + scan, "LEFT.vasp", "shiftscan")
    # Earlier outputs are left byte for byte.
    for name in ("OUT.vasp", "SUPERCELL_A.vasp", "SUPERCELL_B.vasp"):
        put(d, name, "an earlier file\n")
    refused(label, d, [cellgrow, "LEFT.vasp", "UNIT", "OUT.vasp"], "LEFT.vasp", "cellgrow")
    refused(label, d, [cellgrow, "--pair", "PARTNER.vasp", "UNIT", "LEFT.vasp", "UNIT"], "LEFT.vasp", "cellgrow")


def layer_heights(structure, first, count, species):
    """Each species' sorted heights, relative to the mean height of atoms
    first .. first + count - 1 of an ASE structure."""
    z = structure.positions[first:first + count, 2]
    sym = structure.get_chemical_symbols()[first:first + count]
    z = z - z.mean()
    return {s: np.sort(z[[k for k, t in enumerate(sym) if t == s]]) for s in species}


def input_heights(layer, cells):
    z = np.repeat(layer.heights(), cells)
    sym = [s for s, c in zip(layer.species, layer.counts) for _ in range(c * cells)]
    z = z - z.mean()
    return {s: np.sort(z[[k for k, t in enumerate(sym) if t == s]]) for s in layer.species}


def same_heights(label, got, want):
    for s in want:
        check(len(got[s]) == len(want[s]) and np.allclose(got[s], want[s], atol=1e-6, rtol=0),
              f"{label}: heights of {s} {got[s]} where the layer has {want[s]}")


def stacked(label, layer, partner, tools, d):
    """cellgrow --pair, then plystak and shiftscan: neither layer turned over."""
    put(d, "A.vasp", layer.text())
    put(d, "B.vasp", partner.text())
    put(d, "SQRT3", SQRT3)
    run([tools["cellgrow"], "--pair", "A.vasp", "SQRT3", "B.vasp", "SQRT3"], d)
    for name in ("SUPERCELL_A.vasp", "SUPERCELL_B.vasp"):
        cell = np.array(ase.io.read(os.path.join(d, name), format="vasp").cell)
        check(np.linalg.det(cell) > 0 and cell[2, 2] > 0, f"{label}: {name} has vector 3 {cell[2]}")
    run([tools["plystak"]], d, ANSWERS)
    run([tools["shiftscan"], "SUPERCELL_A.vasp", "SUPERCELL_B.vasp", "--vacuum", "15", "--distance", "3.3",
         "--grid", "1"], d)
    na = 3 * sum(layer.counts)
    nb = 3 * sum(partner.counts)
    for written in ("POSCAR", os.path.join("shifts", "shift_0_0", "POSCAR")):
        s = ase.io.read(os.path.join(d, written), format="vasp")
        check(len(s) == na + nb, f"{label}: {written} holds {len(s)} atoms")
        a = layer_heights(s, 0, na, layer.species)
        same_heights(f"{label}: {written} layer A", a, input_heights(layer, 3))
        same_heights(f"{label}: {written} layer B", layer_heights(s, na, nb, partner.species),
                     input_heights(partner, 3))
        if "Se" in a and "S" in a:
            check(a["Se"].min() > a["Mo"].max() > a["S"].max(), f"{label}: {written}: not Se above Mo above S")


def main(cellgrow, plystak, shiftscan, latticefit):
    tools = {"cellgrow": cellgrow, "plystak": plystak, "shiftscan": shiftscan, "latticefit": latticefit}
    tools = {k: os.path.abspath(v) for k, v in tools.items()}
    for label, left, partner in TABLE:
        check(np.linalg.det(left.vectors) < 0, f"{label}: the fixture is not left-handed")
        check(np.linalg.det(partner.vectors) > 0, f"{label}: the partner is not right-handed")
        for kind, cell in (("twin", left.mirrored()), ("fixed", left.fixed())):
            check(np.linalg.det(cell.vectors) > 0, f"{label} {kind}: the fixture is not right-handed")
        with tempfile.TemporaryDirectory() as d:
            refusals(label, left, partner, tools, d)
        for kind, cell in (("twin", left.mirrored()), ("fixed", left.fixed())):
            with tempfile.TemporaryDirectory() as d:
                stacked(f"{label} {kind}", cell, partner, tools, d)
    if FAILURES:
        print(f"{len(FAILURES)} check(s) failed")
        return 1
    print(f"{len(TABLE)} left-handed cells refused, their twins and fixed cells stacked")
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    sys.exit(main(*sys.argv[1:]))
