"""The plystak job done with ASE, for the benchmark comparison.

Reads SUPERCELL_A.vasp and SUPERCELL_B.vasp from the working directory,
stacks A above B with the same vacuum, distance and averaged in-plane cell
(origins at 0 0 0), and writes a Direct POSCAR (ASE_POSCAR).
Usage: /usr/bin/python3 ase_stack.py VACUUM DIST
"""
import sys

import numpy as np
from ase import Atoms
from ase.io import read, write


def main():
    vacuum, dist = float(sys.argv[1]), float(sys.argv[2])
    a = read("SUPERCELL_A.vasp", format="vasp")
    b = read("SUPERCELL_B.vasp", format="vasp")
    fa = a.get_scaled_positions(wrap=False)
    fb = b.get_scaled_positions(wrap=False)
    ha = fa[:, 2] * a.cell[2, 2]
    hb = fb[:, 2] * b.cell[2, 2]
    delta_a = ha.max() - ha.min()
    delta_b = hb.max() - hb.min()
    cell_c = vacuum + dist + delta_a + delta_b
    shift_a = dist - ha.min() + hb.max()
    cell = np.zeros((3, 3))
    cell[0] = (a.cell[0] + b.cell[0]) * 0.5
    cell[1] = (a.cell[1] + b.cell[1]) * 0.5
    cell[2, 2] = cell_c
    frac = np.vstack([
        np.column_stack([fa[:, 0], fa[:, 1], (ha + shift_a) / cell_c]),
        np.column_stack([fb[:, 0], fb[:, 1], hb / cell_c]),
    ])
    stacked = Atoms(symbols=list(a.get_chemical_symbols()) + list(b.get_chemical_symbols()),
                    cell=cell, pbc=True)
    stacked.set_scaled_positions(frac)
    write("ASE_POSCAR", stacked, format="vasp", direct=True, sort=False)


if __name__ == "__main__":
    main()
