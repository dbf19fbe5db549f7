#!/usr/bin/python3
"""Reads POSCAR files written by plystak back with ASE and pymatgen.

Runs plystak on the inputs of two golden cases, in a scratch directory:
  writing_wide_lattice  lattice components 103.3 and -12.5 and a cell height
                        of 103.3, fields that F16.12 fills to the last column;
  writing_elements_4_3   seven species, in one species and one counts record.
Both readers must find the species, the counts and the cell that the inputs
give (the values below follow from the inputs, not from the output).

Usage: readback_test.py PLYSTAK CASES_DIR   (CASES_DIR: the plystak cases)
"""
import math
import shutil
import subprocess
import sys
import tempfile
import warnings
from pathlib import Path

import ase.io
from pymatgen.io.vasp import Poscar

R3 = math.sqrt(3.0) / 2
EXPECTED = {
    # vacuum 100, distance 3.3, flat layers: cell height 103.3
    "writing_wide_lattice": (["C", "N"], [2, 1],
                             [[103.3, -12.5, 0], [0, 30.0, 0], [0, 0, 103.3]]),
    # vectors (6.4 + 6.6) / 2 and the 120-degree vector of a = (3.2 + 3.3) / 2;
    # height 15 + 3.3 + 3.12 (S at 0.578 / 0.422) + 3.4 (Te at 0.585 / 0.415)
    "writing_elements_4_3": (["Mo", "W", "S", "Se", "Nb", "Ta", "Te"], [1, 1, 2, 2, 1, 1, 4],
                            [[6.5, 0, 0], [-1.625, 3.25 * R3, 0], [0, 0, 24.82]]),
}


def close(a, b, tol=1e-9):
    return all(abs(x - y) <= tol for ra, rb in zip(a, b) for x, y in zip(ra, rb))


def run_case(plystak, case, work):
    shutil.copytree(case / "in", work, dirs_exist_ok=True)
    with open(case / "stdin", "rb") as fin:
        r = subprocess.run([plystak], cwd=work, stdin=fin, capture_output=True)
    if r.returncode != 0:
        raise AssertionError(f"plystak exited {r.returncode}: {r.stderr.decode()[:300]}")
    return work / "POSCAR"


def check(name, poscar, species, counts, cell):
    problems = []
    symbols = [s for s, n in zip(species, counts) for _ in range(n)]

    atoms = ase.io.read(str(poscar), format="vasp")
    if atoms.get_chemical_symbols() != symbols:
        problems.append(f"ASE symbols {atoms.get_chemical_symbols()}")
    if not close(atoms.cell.tolist(), cell):
        problems.append(f"ASE cell {atoms.cell.tolist()}")

    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        p = Poscar.from_file(str(poscar))
    if p.site_symbols != species:
        problems.append(f"pymatgen species {p.site_symbols}")
    if list(p.natoms) != counts:
        problems.append(f"pymatgen counts {list(p.natoms)}")
    if [str(s.specie) for s in p.structure] != symbols:
        problems.append("pymatgen site species")
    if not close(p.structure.lattice.matrix.tolist(), cell):
        problems.append(f"pymatgen cell {p.structure.lattice.matrix.tolist()}")
    # Both readers see the same fractional positions.
    if not close(atoms.get_scaled_positions(wrap=False).tolist(), p.structure.frac_coords.tolist()):
        problems.append("ASE and pymatgen positions differ")
    return [f"{name}: {m}" for m in problems]


def main():
    plystak, cases = sys.argv[1], Path(sys.argv[2])
    problems = []
    for name, (species, counts, cell) in EXPECTED.items():
        with tempfile.TemporaryDirectory(prefix="readback-") as tmp:
            poscar = run_case(plystak, cases / name, Path(tmp))
            try:
                problems += check(name, poscar, species, counts, cell)
            except Exception as e:  # a reader that refuses the file
                problems.append(f"{name}: not readable: {type(e).__name__}: {e}")
    for p in problems:
        print("FAIL:", p)
    if not problems:
        print("ok: ASE and pymatgen read", ", ".join(EXPECTED))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
