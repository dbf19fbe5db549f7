"""plystak.match: latticefit's matches of two cells, as Python objects."""
import warnings

from . import _plystak
from ._arguments import integer, number, pair
from ._cells import layer_of
from ._warning import PlystakWarning

# The columns of latticefit's CSV that hold whole numbers or texts; every
# other column is a real number.
_INTEGERS = {"n", "cells_a", "cells_b", "atoms_a", "atoms_b", "variants",
             "pa11", "pa12", "pa21", "pa22", "pb11", "pb12", "pb21", "pb22"}
_TEXTS = {"tran_a", "tran_b", "cell_a", "cell_b"}


def _value(column, text):
    if column in _TEXTS:
        return text
    return int(text) if column in _INTEGERS else float(text)


class Match:
    """One ranked match: every column of latticefit's CSV as an attribute
    (n, cells_a, cells_b, atoms_a, atoms_b, area_a, area_b, twist_deg,
    twist_stacked_deg, strain_max, strain_1, strain_2, exx, eyy, exy,
    layer_a_strain_1, layer_a_strain_2, layer_b_strain_1, layer_b_strain_2,
    len_a1, len_a2, angle_a, len_b1, len_b2, angle_b, variants, pa11 ... pb22,
    tran_a, tran_b, and cell_a, cell_b when a cell was reduced to its
    primitive cell), with the matrices as `matrix_a` and `matrix_b` (3 x 3,
    as the matrix files hold them) and `atoms`, the atoms of both supercells.
    """

    def __init__(self, columns, texts, over_primitive, primitive_cells):
        self._columns = tuple(columns)
        self.__dict__.update({column: _value(column, text) for column, text in zip(columns, texts)})
        self.over_primitive_a, self.over_primitive_b = over_primitive
        # The cells a matrix is over when it is over a primitive cell.
        self._primitive = tuple(cell if over else None for cell, over in zip(primitive_cells, over_primitive))

    @property
    def matrix_a(self):
        return [[self.pa11, self.pa12, 0], [self.pa21, self.pa22, 0], [0, 0, 1]]

    @property
    def matrix_b(self):
        return [[self.pb11, self.pb12, 0], [self.pb21, self.pb22, 0], [0, 0, 1]]

    @property
    def atoms(self):
        return self.atoms_a + self.atoms_b

    def to_dict(self):
        """The columns in the order of latticefit's CSV."""
        return {c: getattr(self, c) for c in self._columns}

    def __repr__(self):
        return (f"Match(n={self.n}, atoms={self.atoms}, twist_deg={self.twist_deg!r}, "
                f"strain_max={self.strain_max!r}, matrix_a={self.matrix_a}, matrix_b={self.matrix_b})")


class MatchList(list):
    """The ranked matches of a run."""

    def to_dataframe(self):
        """A pandas DataFrame with one row per match, latticefit's CSV columns."""
        import pandas
        columns = list(self[0]._columns) if self else []
        return pandas.DataFrame([m.to_dict() for m in self], columns=columns or None)


def match(a, b, max_strain=0.05, max_area=400, max_atoms=None, twist=None, max_length=None,
          multiples=False, keep_mirrors=False, symmetry=True, symprec=0.01, zsl=None, write=20,
          max_memory=None):
    """Every pair of supercells of a (upper layer) and b (lower layer) that fits,
    merged into distinct structures and ranked as latticefit ranks them.

    a, b         ASE Atoms, pymatgen Structure or Lattice (one atom at its
                 origin), or the path of a POSCAR file
    max_strain   largest principal strain of B fitted onto A (latticefit
                 --max-strain; from 0 up to, not including, 1)
    max_area     each supercell at most this many square Angstrom (--max-area)
    max_atoms    both supercells together at most this many atoms, None for
                 any number (--max-atoms)
    twist        (LO, HI): twist angles from LO to HI degrees only, None for
                 all (--twist)
    max_length   no supercell vector longer than this, Angstrom, None for any
                 (--max-length)
    multiples    also list supercells that repeat a smaller match (--multiples)
    keep_mirrors list mirror images of the bilayer separately (--keep-mirrors)
    symmetry     merge by the layers' symmetry; False merges only identical
                 correspondences (--no-symmetry)
    symprec      judge symmetry within this many Angstrom (--symprec)
    zsl          (LEN, ANG): also require pymatgen's ZSL test with these
                 tolerances, None for none (--zsl LEN:ANG)
    write        the rows whose tran_a and tran_b name the matrix files that
                 latticefit would write (--write; no file is written here)
    max_memory   the most memory the search may keep, a size as latticefit
                 reads it ("2G", "500M") or a whole number of bytes; None for
                 latticefit's default (--max-memory)

    Returns a MatchList of Match objects, the same rows in the same order as
    latticefit's CSV on the same cells. Bad values and cells raise ValueError
    (or TypeError for values of the wrong type) with latticefit's message;
    warnings it prints are given as PlystakWarning. The search runs without
    the interpreter's lock.
    """
    la, lb = layer_of(a, "A", "latticefit"), layer_of(b, "B", "latticefit")
    args = ["--max-strain", number("max_strain", max_strain), "--max-area", number("max_area", max_area),
            "--symprec", number("symprec", symprec), "--write", integer("write", write)]
    if max_atoms is not None:
        args += ["--max-atoms", integer("max_atoms", max_atoms)]
    if twist is not None:
        args += ["--twist", pair("twist", twist)]
    if max_length is not None:
        args += ["--max-length", number("max_length", max_length)]
    if zsl is not None:
        args += ["--zsl", pair("zsl", zsl)]
    if max_memory is not None:
        args += ["--max-memory", max_memory if isinstance(max_memory, str) else integer("max_memory", max_memory)]
    for flag, on in (("--multiples", multiples), ("--keep-mirrors", keep_mirrors), ("--no-symmetry", not symmetry)):
        if on:
            args.append(flag)
    found = _plystak.match(la.cell, la.label, lb.cell, lb.label, args)
    for line in found["warnings"]:
        warnings.warn(line, PlystakWarning, stacklevel=2)
    primitive = (found["primitive_a"], found["primitive_b"])
    return MatchList(Match(found["columns"], row, over, primitive)
                     for row, over in zip(found["rows"], found["over_primitive"]))
