"""plystak.build and plystak.scan: a match made into its heterostructure, as
cellgrow --pair and then plystak (or shiftscan) make it."""
import warnings

from . import _plystak
from ._arguments import integer, number
from ._cells import as_kind, layer_of
from ._match import Match
from ._warning import PlystakWarning


def _matrix(m):
    """A 3 x 3 matrix, or a 2 x 2 in-plane one with vector 3 kept."""
    rows = [list(r) for r in m]
    if len(rows) == 2 and all(len(r) == 2 for r in rows):
        return [[rows[0][0], rows[0][1], 0], [rows[1][0], rows[1][1], 0], [0, 0, 1]]
    return rows


def _pair(a, b, match, strain_on, orientation):
    """Both supercells as cellgrow --pair writes them, the layers' kinds and
    the names of the matrices (as latticefit's files)."""
    la, lb = layer_of(a, "A", "cellgrow"), layer_of(b, "B", "cellgrow")
    if isinstance(match, Match):
        ma, mb = match.matrix_a, match.matrix_b
        names = (f"TRAN_A{match.n}", f"TRAN_B{match.n}")
        # A matrix over a primitive cell builds on that cell.
        cell_a, cell_b = (p if p is not None else layer.cell for p, layer in zip(match._primitive, (la, lb)))
    else:
        try:
            ma, mb = match
        except (TypeError, ValueError):
            raise TypeError("match must be a Match of plystak.match or two matrices (matrix_a, matrix_b)") from None
        ma, mb = _matrix(ma), _matrix(mb)
        names = ("TRAN_A", "TRAN_B")
        cell_a, cell_b = la.cell, lb.cell
    args = ["--strain-on", str(strain_on)]
    if orientation is not None:
        if orientation not in ("aligned", "crossed"):
            raise ValueError(f"orientation must be None, 'aligned' or 'crossed', not {orientation!r}")
        args.append("--" + orientation)
    sa, sb, _, lines = _plystak.pair_supercells(cell_a, la.label, ma, names[0], cell_b, lb.label, mb, names[1], args)
    kind = "pymatgen" if la.kind == lb.kind == "pymatgen" else "ase"
    return sa, sb, kind, (ma, mb), names, lines


def _warn(lines):
    for line in lines:
        warnings.warn(line, PlystakWarning, stacklevel=3)


def build(a, b, match, *, vacuum, distance, origin_a=(0.0, 0.0, 0.0), origin_b=(0.0, 0.0, 0.0),
          strain_on="both", orientation=None):
    """The heterostructure of a match: a above b, as `cellgrow --pair` and
    then `plystak` with these answers build it.

    a, b         the cells given to match (ASE Atoms, pymatgen Structure or a
                 POSCAR path); a match over a primitive cell builds on it
    match        a Match of plystak.match, or two matrices (matrix_a,
                 matrix_b), each 3 x 3 as a matrix file holds it or 2 x 2
    vacuum       the vacuum height, Angstrom, not negative (plystak's first answer)
    distance     the distance between the layers, Angstrom, not negative
    origin_a     layer A's new origin, three fractions of its supercell
    origin_b     layer B's new origin, likewise
    strain_on    "both": each layer strained to the mean cell; "A" or "B":
                 that layer takes all the strain (cellgrow --strain-on)
    orientation  None (cellgrow decides from the lengths), "aligned" or
                 "crossed" for diagonal matrices (cellgrow --aligned/--crossed)

    Returns ASE Atoms, or a pymatgen Structure when a and b were. The
    warnings cellgrow and plystak print are given as PlystakWarning; bad
    cells and values raise ValueError with the programs' messages.
    """
    sa, sb, kind, _, _, lines = _pair(a, b, match, strain_on, orientation)
    _warn(lines)
    origin_a, origin_b = [float(x) for x in origin_a], [float(x) for x in origin_b]
    cell, lines = _plystak.stack(sa, sb, float(number("vacuum", vacuum)), float(number("distance", distance)),
                                 origin_a, origin_b)
    _warn(lines)
    return as_kind(cell, kind)


class ScanImage:
    """One shift of a scan: grid point (i, j), the shift of B as fractions
    of the supercell vectors (`shift`) and in Angstrom (dx, dy), the closest
    distance between an atom of A and one of B (`closest_ab`), the registry
    label (what sits over what: "Mo:S S:Mo") and the stacked structure
    (`structure`, ASE Atoms or a pymatgen Structure)."""

    def __init__(self, row, kind):
        self.i, self.j, s1, s2, self.dx, self.dy, self.closest_ab, self.registry, cell = row
        self.shift = (s1, s2)
        self.structure = as_kind(cell, kind)

    def __repr__(self):
        return (f"ScanImage(i={self.i}, j={self.j}, shift={self.shift}, closest_ab={self.closest_ab!r}, "
                f"registry={self.registry!r})")


def scan(a, b, match, *, vacuum, distance, grid=(6, 6), over="registry", strain_on="both", orientation=None):
    """The images of shiftscan for a match: B shifted over a grid of
    n x m points of the cell of distinct registries (over="registry") or of
    B's whole supercell (over="supercell"), each stacked as plystak stacks
    it with A's origin 0 0 0 and B's moved by the shift.

    a, b, match, strain_on, orientation   as for build
    vacuum, distance                      as for build
    grid         (n, m), or n for n x n, each from 1 to 100

    Yields ScanImage objects, i slower than j; the warnings of cellgrow and
    shiftscan are given as PlystakWarning when the scan starts.
    """
    n, m = (grid, grid) if isinstance(grid, int) else grid
    sa, sb, kind, (ma, mb), names, lines = _pair(a, b, match, strain_on, orientation)
    args = ["--vacuum", number("vacuum", vacuum), "--distance", number("distance", distance),
            "--grid", integer("grid", n) + "x" + integer("grid", m), "--over", str(over), "--tran", *names]
    run = _plystak.Scan(sa, sb, ma, mb, args)

    def images():
        _warn(lines + list(run.warnings))
        for k in range(len(run)):
            yield ScanImage(run.image(k), kind)

    return images()
