"""Structures between ASE, pymatgen, POSCAR files and the suite's cells.

The suite's code takes a cell as the tuple (name, scale, lattice, species,
counts, positions): the lattice rows and fractional positions as a POSCAR
file holds them, the species in runs of the same element (the order of the
atoms kept), the counts of the runs.
"""
import os

import numpy as np

from . import _plystak

KINDS = ("ase", "pymatgen", "file", "lattice")


class Layer:
    """One input: its cell tuple, its label (the file's name, or "A"/"B")
    and the kind of object it came from."""

    def __init__(self, cell, label, kind):
        self.cell, self.label, self.kind = cell, label, kind


def _runs(symbols):
    species, counts = [], []
    for s in symbols:
        if species and species[-1] == s:
            counts[-1] += 1
        else:
            species.append(s)
            counts.append(1)
    return species, counts


def _fractions(lattice, cartesian):
    """Fractional coordinates of Cartesian positions; zeros for a lattice
    that cannot be inverted, which the suite's check then refuses."""
    lattice = np.asarray(lattice, dtype=float)
    cartesian = np.asarray(cartesian, dtype=float).reshape(-1, 3)
    try:
        with np.errstate(all="ignore"):
            return np.linalg.solve(lattice.T, cartesian.T).T
    except np.linalg.LinAlgError:
        return np.zeros_like(cartesian)


def layer_of(obj, label, program):
    """The Layer of an ASE Atoms, a pymatgen Structure or Lattice, or a POSCAR
    path (str or os.PathLike), a file read with the problems in the words of
    `program`."""
    if isinstance(obj, (str, os.PathLike)):
        path = os.fspath(obj)
        return Layer(_plystak.read_cell(path, program), path, "file")
    try:
        from ase import Atoms
    except ImportError:  # pragma: no cover - ASE is a requirement of the package
        Atoms = ()
    if Atoms and isinstance(obj, Atoms):
        species, counts = _runs(obj.get_chemical_symbols())
        lattice = np.array(obj.cell[:], dtype=float)
        name = str(obj.info.get("poscar_title", obj.get_chemical_formula() or "cell"))
        frac = _fractions(lattice, obj.positions)
        return Layer((name, 1.0, lattice.tolist(), species, counts, frac), label, "ase")
    try:
        from pymatgen.core import Lattice, Structure
    except ImportError:
        Lattice = Structure = ()
    if Structure and isinstance(obj, Structure):
        species, counts = _runs([site.specie.symbol for site in obj])
        lattice = np.array(obj.lattice.matrix, dtype=float)
        frac = np.array(obj.frac_coords, dtype=float).reshape(-1, 3)
        name = obj.composition.reduced_formula if len(obj) else "cell"
        return Layer((name, 1.0, lattice.tolist(), species, counts, frac), label, "pymatgen")
    if Lattice and isinstance(obj, Lattice):
        # A lattice alone: one atom at its origin.
        lattice = np.array(obj.matrix, dtype=float)
        return Layer(("lattice", 1.0, lattice.tolist(), ["X"], [1], np.zeros((1, 3))), label, "lattice")
    raise TypeError(f"{label}: expected ASE Atoms, a pymatgen Structure or Lattice, or a POSCAR path, "
                    f"not {type(obj).__name__}")


def cartesian_lattice(cell):
    """The lattice rows of a cell tuple in Angstrom (its scale applied)."""
    _, scale, lattice, *_ = cell
    return np.array(lattice, dtype=float) * _plystak.length_factor(scale, lattice)


def symbols_of(cell):
    _, _, _, species, counts, _ = cell
    return [s for s, n in zip(species, counts) for _ in range(n)]


def to_ase(cell):
    """ASE Atoms of a cell tuple, periodic along all three vectors, its name
    kept as info["poscar_title"]."""
    from ase import Atoms
    lattice = cartesian_lattice(cell)
    atoms = Atoms(symbols=symbols_of(cell), scaled_positions=np.asarray(cell[5]), cell=lattice, pbc=True)
    atoms.info["poscar_title"] = cell[0]
    return atoms


def to_pymatgen(cell):
    """A pymatgen Structure of a cell tuple."""
    from pymatgen.core import Lattice, Structure
    return Structure(Lattice(cartesian_lattice(cell)), symbols_of(cell), np.asarray(cell[5]),
                     coords_are_cartesian=False)


def as_kind(cell, kind):
    """The cell as a pymatgen Structure for pymatgen inputs, else as ASE Atoms."""
    return to_pymatgen(cell) if kind == "pymatgen" else to_ase(cell)
