#!/usr/bin/python3
"""shiftscan's registry column against ASE's positions.

Usage: registry_labels.py CELLGROW SHIFTSCAN EXAMPLES

For a table of homobilayers (graphene; MoS2 from the example 1 x 1 and
2 x 2 cells; MoS2 from ase.build.mx2, as built and turned in the plane),
each with layer A as it is and turned by 180 degrees, and of the
heterobilayer of sqrt7 x sqrt7 graphene and 2 x 2 MoS2 (both ways up, built
by cellgrow --pair from the 1 x 1 cells and the pair's matrices, scanned
over the registry cell and over the supercell): every image of the scan
carries the label that ASE's positions show (for each species of A, the
species of the B atoms nearest below its atoms in the plane, over periodic
images, within 0.1 Angstrom, else "hollow"), and the stackings AA, AB and
AA' sit at the shifts expected for the cell.
Missing modules are a failure, never a skip.
"""
import csv
import os
import subprocess
import sys
import tempfile

try:
    import numpy as np
    import ase.io
    from ase.build import mx2
    from ase.geometry import get_distances
except ImportError as exc:
    sys.exit(f"registry_labels.py: {exc}")

CELLGROW, SHIFTSCAN, EXAMPLES = sys.argv[1:4]
TOLERANCE = 0.1
TURN = "# TRANSFORMATION  MATRIX\n  -1   0   0\n   0  -1   0\n   0   0   1\n"
# The matrices of sqrt7 x sqrt7 graphene on 2 x 2 MoS2.
SQRT7 = "# TRANSFORMATION  MATRIX\n   1   3   0\n  -3  -2   0\n   0   0   1\n"
TWO = "# TRANSFORMATION  MATRIX\n   2   0   0\n   0   2   0\n   0   0   1\n"
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def run(args, cwd):
    p = subprocess.run(args, cwd=cwd, capture_output=True, text=True)
    if p.returncode != 0:
        sys.exit(f"registry_labels.py: {' '.join(args)}: exit {p.returncode}: {p.stderr}")


def ase_label(image, n_a):
    """The label from the positions: A is the first n_a atoms of the POSCAR."""
    pos = image.get_positions().copy()
    pos[:, 2] = 0.0  # in the plane
    cell = image.cell.array.copy()
    cell[2] = [0.0, 0.0, 1.0]
    sym = image.get_chemical_symbols()
    _, d = get_distances(pos[:n_a], pos[n_a:], cell=cell, pbc=[True, True, False])
    parts, order = {}, []
    for i in range(n_a):
        k = int(np.argmin(d[i]))
        below = sym[n_a + k] if d[i][k] < TOLERANCE else "hollow"
        if sym[i] not in parts:
            parts[sym[i]] = []
            order.append(sym[i])
        if below not in parts[sym[i]]:
            parts[sym[i]].append(below)
    return " ".join(f"{s}:{'/'.join(parts[s])}" for s in order)


def write_mx2(path, turned_by):
    layer = mx2(formula="MoS2", kind="2H", vacuum=8.0)
    if turned_by:
        layer.rotate(turned_by, "z", rotate_cell=True)
    ase.io.write(path, layer, format="vasp", direct=True)


def put(d, name, text):
    with open(os.path.join(d, name), "w") as f:
        f.write(text)


def homobilayer(make):
    """The layers of a homobilayer of the cell that make(d) names: A is the
    cell (turned by 180 degrees when turn), B the cell; no matrices."""
    def layers(d, turn):
        cell = make(d)
        if not turn:
            return cell, cell, []
        put(d, "TURN", TURN)
        run([CELLGROW, cell, "TURN", "A.vasp"], d)
        return "A.vasp", cell, []
    return layers


def heterobilayer(upper, lower, tran):
    """The supercells of sqrt7 x sqrt7 graphene and 2 x 2 MoS2 that
    cellgrow --pair builds, the example cell upper (02_Graphene_POSCAR or
    02_MoS2_POSCAR) as A; with tran, the matrices for the registry cell. A
    is not turned (no case when turn)."""
    def layers(d, turn):
        if turn:
            return None
        matrix = {"02_Graphene_POSCAR": ("TRAN_G", SQRT7), "02_MoS2_POSCAR": ("TRAN_M", TWO)}
        for name, text in matrix.values():
            put(d, name, text)
        run([CELLGROW, "--pair", os.path.join(EXAMPLES, upper), matrix[upper][0], os.path.join(EXAMPLES, lower),
             matrix[lower][0]], d)
        return "SUPERCELL_A.vasp", "SUPERCELL_B.vasp", ["--tran", matrix[upper][0], matrix[lower][0]] if tran else []
    return layers


def scan(d, a, b, extra, grid):
    """The table of shiftscan on layers a and b, and the atoms of a."""
    run([SHIFTSCAN, a, b, "--vacuum", "15", "--distance", "3", "--grid", str(grid), "-o", "shifts"] + extra, d)
    with open(os.path.join(d, "shifts", "shifts.csv")) as f:
        rows = list(csv.DictReader(f))
    return rows, len(ase.io.read(os.path.join(d, a), format="vasp"))


# name, the layers, grid over the scanned cell, {(turned, i, j): label}
MOS2_AA, MOS2_AA_PRIME = "Mo:Mo S:S", "Mo:S S:Mo"
CASES = [
    ("graphene", homobilayer(lambda d: os.path.join(EXAMPLES, "02_Graphene_POSCAR")), 3,
     {(False, 0, 0): "C:C", (False, 1, 2): "C:hollow/C", (False, 2, 1): "C:C/hollow"}),
    ("MoS2 example 1x1", homobilayer(lambda d: os.path.join(EXAMPLES, "02_MoS2_POSCAR")), 3,
     {(False, 0, 0): MOS2_AA, (False, 1, 2): "Mo:hollow S:Mo", (False, 2, 1): "Mo:S S:hollow",
      (True, 2, 1): MOS2_AA_PRIME, (True, 0, 0): "Mo:Mo S:hollow"}),
    ("MoS2 example 2x2", homobilayer(lambda d: os.path.join(EXAMPLES, "SUPERCELL_B.vasp")), 6,
     {(False, 0, 0): MOS2_AA, (True, 2, 1): MOS2_AA_PRIME, (True, 0, 0): "Mo:Mo S:hollow"}),
    ("MoS2 mx2", homobilayer(lambda d: (write_mx2(os.path.join(d, "mx2.vasp"), 0), "mx2.vasp")[1]), 3,
     {(False, 0, 0): MOS2_AA, (True, 1, 2): MOS2_AA_PRIME, (True, 0, 0): "Mo:Mo S:hollow"}),
    ("MoS2 mx2 turned 37 degrees", homobilayer(lambda d: (write_mx2(os.path.join(d, "mx2.vasp"), 37),
                                                          "mx2.vasp")[1]), 3,
     {(False, 0, 0): MOS2_AA, (True, 1, 2): MOS2_AA_PRIME, (True, 0, 0): "Mo:Mo S:hollow"}),
    # one carbon over the Mo at the origin at shift 0, the other 13 over no atom
    ("graphene on MoS2 sqrt7 on 2x2, registry cell", heterobilayer("02_Graphene_POSCAR", "02_MoS2_POSCAR", True), 6,
     {(False, 0, 0): "C:Mo/hollow"}),
    ("graphene on MoS2 sqrt7 on 2x2, supercell", heterobilayer("02_Graphene_POSCAR", "02_MoS2_POSCAR", False), 7,
     {(False, 0, 0): "C:Mo/hollow"}),
    # the Mo at the origin over a carbon at shift 0, the other three and every S over none
    ("MoS2 on graphene 2x2 on sqrt7, registry cell", heterobilayer("02_MoS2_POSCAR", "02_Graphene_POSCAR", True), 6,
     {(False, 0, 0): "Mo:C/hollow S:hollow"}),
]

for name, layers, grid, expected in CASES:
    for turn in (False, True):
        with tempfile.TemporaryDirectory() as d:
            pair = layers(d, turn)
            if pair is None:
                continue
            rows, n_a = scan(d, *pair, grid)
            check(len(rows) == grid * grid, f"{name}: {len(rows)} rows")
            labels = {}
            for r in rows:
                image = ase.io.read(os.path.join(d, "shifts", f"shift_{r['i']}_{r['j']}", "POSCAR"), format="vasp")
                want = ase_label(image, n_a)
                labels[(int(r["i"]), int(r["j"]))] = r["registry"]
                check(r["registry"] == want,
                      f"{name}, A turned {turn}: image {r['i']},{r['j']} labelled {r['registry']!r}, ASE shows {want!r}")
            for (t, i, j), label in expected.items():
                if t == turn:
                    check(labels.get((i, j)) == label,
                          f"{name}, A turned {turn}: image {i},{j} is {labels.get((i, j))!r}, expected {label!r}")
            if turn and name.startswith("MoS2"):
                found = [k for k, v in labels.items() if v == MOS2_AA_PRIME]
                check(len(found) > 0, f"{name}: no image labelled AA' ({MOS2_AA_PRIME})")

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
