"""POSCAR files and supercells with the suite's own readers and writers."""
import os

from . import _plystak
from ._cells import as_kind, layer_of


def read_poscar(path):
    """The cell of the POSCAR file at path read by the suite's cell reader (as latticefit
    and cellgrow read it), as ASE Atoms: species and order as in the file,
    periodic along all three vectors, its title's first word as
    info["poscar_title"]. A file that cannot be read raises OSError, a cell
    that the reader refuses ValueError, with the reader's message."""
    return as_kind(_plystak.read_cell(os.fspath(path), "cellgrow"), "ase")


def write_poscar(structure, path):
    """Writes structure (ASE Atoms or a pymatgen Structure) to the file at path
    as cellgrow writes a supercell:
    the title (info["poscar_title"], else the formula), the scale 1, the
    lattice and the fractional positions in F16.12 (wider where a value needs
    it), species and counts in runs of the atoms' order, "Direct". The file is
    replaced whole; a problem raises OSError with cellgrow's message."""
    layer = layer_of(structure, os.fspath(path), "cellgrow")
    _plystak.write_supercell(layer.cell, os.fspath(path))


def supercell(structure, matrix, keep_orientation=False):
    """The supercell of rows `matrix` (3 x 3 integers, as a matrix file of
    cellfit, orthofit or latticefit holds it) of a structure (ASE Atoms,
    pymatgen Structure or POSCAR path), as cellgrow builds it: every image of
    the atoms inside, the images of each atom together, in the standard
    orientation unless keep_orientation is set. Returns the kind given (ASE
    Atoms for a path); write_poscar writes the bytes cellgrow writes."""
    layer = layer_of(structure, "CELL", "cellgrow")
    label = layer.label
    cell = _plystak.supercell(layer.cell, label, [list(r) for r in matrix], "TRAN", bool(keep_orientation))
    return as_kind(cell, layer.kind)
