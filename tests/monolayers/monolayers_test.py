#!/usr/bin/python3
"""The monolayer set of examples/monolayers/ checked file by file.

Each file of LIST is read by ASE and by pymatgen (the two must agree), and
checked against this table, written from the textbook structures:
  - the title names the material first, and the constant it states is the
    cell's;
  - species in the order of the table's formula, with its counts;
  - vectors 1 and 2 in the xy plane, vector 3 along z, right-handed;
  - the layer whole inside the cell (as written, not wrapped) with 19.5 to
    20.5 A of vacuum along c;
  - no two atoms closer than 1.3 A; every contact of a bonded pair of
    elements within that bond's textbook range, each atom with the number
    of bonds of its structure, and no contact of an unbonded pair shorter
    than the file's shortest bond;
  - the space group of the layer with its vacuum (spglib through pymatgen's
    SpacegroupAnalyzer): 2H P-6m2, 1T P-3m1, graphene P6/mmm, ...
And latticefit reads every file (the cell paired with itself, a small area).

Usage: monolayers_test.py FOLDER LATTICEFIT
"""
import re
import subprocess
import sys
import tempfile
import warnings
from pathlib import Path

import numpy as np
from ase.io import read as ase_read
from pymatgen.io.vasp import Poscar
from pymatgen.symmetry.analyzer import SpacegroupAnalyzer

warnings.filterwarnings("ignore")  # pymatgen's notes on POSCAR titles

CLOSEST = 1.3      # no two atoms closer, A
VACUUM = (19.5, 20.5)
SYMPREC = 1e-3     # A, for spglib

# Bond lengths of the bulk crystals and films these layers come from, A.
BONDS = {
    ("C", "C"): (1.38, 1.46), ("B", "N"): (1.40, 1.48),
    ("Si", "Si"): (2.22, 2.35), ("Ge", "Ge"): (2.35, 2.48), ("Sn", "Sn"): (2.78, 2.90),
    ("P", "P"): (2.18, 2.30), ("As", "As"): (2.45, 2.55), ("Sb", "Sb"): (2.85, 2.95),
    ("Bi", "Bi"): (3.00, 3.12),
    ("Mo", "S"): (2.38, 2.45), ("Mo", "Se"): (2.49, 2.56), ("Mo", "Te"): (2.68, 2.76),
    ("S", "W"): (2.38, 2.45), ("Se", "W"): (2.49, 2.56),
    ("Nb", "S"): (2.44, 2.50), ("Nb", "Se"): (2.56, 2.63),
    ("S", "Ta"): (2.42, 2.50), ("Se", "Ta"): (2.56, 2.63),
    ("S", "Ti"): (2.40, 2.46), ("Se", "Ti"): (2.52, 2.58), ("Te", "Ti"): (2.74, 2.80),
    ("S", "Zr"): (2.54, 2.60), ("Se", "Zr"): (2.64, 2.70), ("Te", "Zr"): (2.83, 2.90),
    ("Hf", "S"): (2.52, 2.58), ("Hf", "Se"): (2.63, 2.69), ("Hf", "Te"): (2.83, 2.90),
    ("Se", "V"): (2.46, 2.53),
    ("Pt", "S"): (2.36, 2.44), ("Pt", "Se"): (2.48, 2.56), ("Pt", "Te"): (2.66, 2.74),
    ("Pd", "Te"): (2.64, 2.72),
    ("S", "Sn"): (2.54, 2.60), ("Se", "Sn"): (2.65, 2.72),
    ("Ga", "S"): (2.30, 2.37), ("Ga", "Se"): (2.44, 2.50), ("Ga", "Ga"): (2.37, 2.48),
    ("In", "Se"): (2.60, 2.95), ("In", "In"): (2.74, 2.84),
    ("Bi", "Se"): (2.82, 3.10), ("Bi", "Te"): (3.03, 3.28), ("Sb", "Te"): (2.94, 3.20),
    ("Cl", "Cr"): (2.34, 2.42), ("Br", "Cr"): (2.50, 2.60), ("Cr", "I"): (2.70, 2.78),
    ("C", "Ti"): (2.04, 2.25),
    ("Mo", "N"): (2.05, 2.12), ("N", "Si"): (1.72, 1.78),
    ("Fe", "Se"): (2.36, 2.42),
}
REACH = max(hi for _, hi in BONDS.values()) + 1.5  # contacts looked at, A


def row(file, name, formula, group, bonds):
    """file, title's first word, formula in the file's species order (the
    whole cell), space group number, bonds per atom by species."""
    return file, name, formula, group, bonds


def honeycomb(file, name, element, group=164):
    return row(file, name, f"{element}2", group, {element: [3, 3]})


def mx2(m, x, phase):
    group = {"2H": 187, "1T": 164}[phase]
    return row(f"{m}{x}2_{phase}.vasp", f"{m}{x}2", f"{m}{x}2", group, {m: [6], x: [3, 3]})


CELLS = [
    honeycomb("graphene.vasp", "graphene", "C", 191),
    row("hBN.vasp", "hBN", "BN", 187, {"B": [3], "N": [3]}),
    honeycomb("silicene.vasp", "silicene", "Si"),
    honeycomb("germanene.vasp", "germanene", "Ge"),
    honeycomb("stanene.vasp", "stanene", "Sn"),
    honeycomb("blue_phosphorene.vasp", "blue_P", "P"),
    honeycomb("arsenene.vasp", "arsenene", "As"),
    honeycomb("antimonene.vasp", "antimonene", "Sb"),
    honeycomb("bismuthene.vasp", "bismuthene", "Bi"),
    row("black_phosphorene.vasp", "black_P", "P4", 53, {"P": [3] * 4}),
    *(mx2(m, x, "2H") for m, x in [("Mo", "S"), ("Mo", "Se"), ("Mo", "Te"), ("W", "S"), ("W", "Se"),
                                   ("Nb", "S"), ("Nb", "Se"), ("Ta", "S"), ("Ta", "Se")]),
    row("MoSSe_Janus.vasp", "MoSSe", "MoSSe", 156, {"Mo": [6], "S": [3], "Se": [3]}),
    *(mx2(m, x, "1T") for m, x in [("Ti", "S"), ("Ti", "Se"), ("Ti", "Te"), ("Zr", "S"), ("Zr", "Se"),
                                   ("Zr", "Te"), ("Hf", "S"), ("Hf", "Se"), ("Hf", "Te"), ("V", "Se"),
                                   ("Ta", "S"), ("Pt", "S"), ("Pt", "Se"), ("Pt", "Te"), ("Pd", "Te"),
                                   ("Sn", "S"), ("Sn", "Se")]),
    *(row(f"{m}{x}.vasp", f"{m}{x}", f"{m}2{x}2", 187, {m: [4, 4], x: [3, 3]})
      for m, x in [("Ga", "S"), ("Ga", "Se"), ("In", "Se")]),
    row("In2Se3_beta.vasp", "In2Se3", "In2Se3", 164, {"In": [6, 6], "Se": [3, 3, 6]}),
    *(row(f"{m}2{x}3.vasp", f"{m}2{x}3", f"{m}2{x}3", 164, {m: [6, 6], x: [3, 3, 6]})
      for m, x in [("Bi", "Se"), ("Bi", "Te"), ("Sb", "Te")]),
    *(row(f"Cr{x}3.vasp", f"Cr{x}3", f"Cr2{x}6", 162, {"Cr": [6, 6], x: [2] * 6})
      for x in ["Cl", "Br", "I"]),
    row("Ti2C.vasp", "Ti2C", "Ti2C", 164, {"Ti": [3, 3], "C": [6]}),
    row("Ti3C2.vasp", "Ti3C2", "Ti3C2", 164, {"Ti": [3, 3, 6], "C": [6, 6]}),
    row("MoSi2N4.vasp", "MoSi2N4", "MoSi2N4", 187, {"Mo": [6], "Si": [4, 4], "N": [3, 3, 4, 4]}),
    row("FeSe.vasp", "FeSe", "Fe2Se2", 129, {"Fe": [4, 4], "Se": [4, 4]}),
]


def list_entries(path):
    """LIST's entries: '#' starts a comment, blank lines left out."""
    entries = []
    for line in path.read_text().splitlines():
        line = line.split("#", 1)[0].strip()
        if line:
            entries.append(line)
    return entries


def ordered_formula(formula):
    return [(e, int(n) if n else 1) for e, n in re.findall(r"([A-Z][a-z]?)(\d*)", formula)]


def title_problems(title, name, lattice):
    found = []
    if not title.startswith(f"{name} monolayer, "):
        found.append(f"title {title!r} does not start with '{name} monolayer, '")
    stated = [float(v) for v in re.findall(r"\b[ab] = (\d+\.\d+) A", title)]
    lengths = [float(np.linalg.norm(lattice[k])) for k in range(len(stated))]
    if not stated or any(abs(s - l) > 1e-9 for s, l in zip(stated, lengths)):
        found.append(f"title states {stated} A, vectors are {lengths} A")
    return found


def cell_problems(lattice, frac):
    found = []
    if abs(lattice[0][2]) > 1e-12 or abs(lattice[1][2]) > 1e-12 or np.abs(lattice[2][:2]).max() > 1e-12:
        found.append("vectors 1 and 2 are not in the xy plane, or vector 3 not along z")
    if np.linalg.det(lattice) <= 0:
        found.append("the cell is not right-handed")
    z = frac[:, 2]
    if z.min() < 0 or z.max() >= 1:
        found.append(f"fractional heights {z.min()} .. {z.max()} leave [0, 1)")
    c = float(lattice[2][2])
    vacuum = c - (z.max() - z.min()) * c
    if not VACUUM[0] <= vacuum <= VACUUM[1]:
        found.append(f"vacuum {vacuum:.3f} A, not within {VACUUM}")
    return found


def contacts(structure):
    """(i, species i, species j, distance) of every pair within REACH."""
    out = []
    for i, site in enumerate(structure):
        for n in structure.get_neighbors(site, REACH):
            out.append((i, site.specie.symbol, n.specie.symbol, n.nn_distance))
    return out


def bond_problems(structure, bonds):
    found = []
    pairs = contacts(structure)
    count = [0] * len(structure)
    bonded = []
    for i, a, b, d in pairs:
        if d < CLOSEST:
            found.append(f"atoms {a} and {b} {d:.3f} A apart")
        lo_hi = BONDS.get(tuple(sorted((a, b))))
        if lo_hi and d <= lo_hi[1]:
            count[i] += 1
            bonded.append(d)
            if d < lo_hi[0]:
                found.append(f"bond {a}-{b} of {d:.3f} A shorter than {lo_hi[0]} A")
    shortest = min(bonded, default=0.0)
    for i, a, b, d in pairs:
        lo_hi = BONDS.get(tuple(sorted((a, b))))
        if not (lo_hi and d <= lo_hi[1]) and d < shortest:
            found.append(f"unbonded {a}-{b} contact of {d:.3f} A shorter than the shortest bond")
    got = {}
    for i, site in enumerate(structure):
        got.setdefault(site.specie.symbol, []).append(count[i])
    got = {s: sorted(v) for s, v in got.items()}
    want = {s: sorted(v) for s, v in bonds.items()}
    if got != want:
        found.append(f"bonds per atom {got}, expected {want}")
    return found


def file_problems(path, name, formula, group, bonds):
    found = []
    atoms = ase_read(path, format="vasp")
    poscar = Poscar.from_file(str(path), read_velocities=False)
    structure = poscar.structure
    if not np.allclose(atoms.cell[:], structure.lattice.matrix, atol=1e-12, rtol=0) or \
            not np.allclose(atoms.get_scaled_positions(wrap=False), structure.frac_coords, atol=1e-12, rtol=0) or \
            atoms.get_chemical_symbols() != [s.specie.symbol for s in structure]:
        found.append("ASE and pymatgen read different cells")
    species = [s for s, _ in ordered_formula(formula)]
    counts = [n for _, n in ordered_formula(formula)]
    if poscar.site_symbols != species or poscar.natoms != counts:
        found.append(f"species {poscar.site_symbols} x {poscar.natoms}, expected {species} x {counts}")
    lattice = np.array(structure.lattice.matrix)
    found += title_problems(path.read_text().splitlines()[0], name, lattice)
    found += cell_problems(lattice, np.array(structure.frac_coords))
    found += bond_problems(structure, bonds)
    number = SpacegroupAnalyzer(structure, symprec=SYMPREC).get_space_group_number()
    if number != group:
        found.append(f"space group {number}, expected {group}")
    return found


def latticefit_problem(latticefit, path):
    with tempfile.TemporaryDirectory() as work:
        run = subprocess.run([latticefit, "--max-area", "60", "--write", "0", "--show", "0", str(path), str(path)],
                             cwd=work, capture_output=True, text=True)
    if run.returncode != 0:
        return [f"latticefit exit {run.returncode}: {run.stderr.strip()}"]
    return []


def main(argv):
    folder, latticefit = Path(argv[1]).resolve(), str(Path(argv[2]).resolve())
    problems = []
    entries = list_entries(folder / "LIST")
    table = {r[0]: r for r in CELLS}
    files = sorted(p.name for p in folder.glob("*.vasp"))
    for name in sorted(set(table) - set(entries)):
        problems.append(f"LIST: {name} missing")
    for name in sorted(set(entries) - set(table)):
        problems.append(f"LIST: {name} is not one of the table's cells")
    for name in sorted({e for e in entries if entries.count(e) > 1}):
        problems.append(f"LIST: {name} more than once")
    for name in sorted(set(files) ^ set(entries)):
        problems.append(f"{name}: {'in the folder, not in LIST' if name in files else 'in LIST, not in the folder'}")
    for file in entries:
        path = folder / file
        if file not in table or not path.is_file():
            continue
        found = file_problems(path, *table[file][1:]) + latticefit_problem(latticefit, path)
        problems += [f"{file}: {p}" for p in dict.fromkeys(found)]
    print("\n".join(problems) if problems else f"{len(entries)} cells as their structures have them")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
