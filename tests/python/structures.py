"""The layers of the package's tests, built with ASE and pymatgen from
textbook lattice constants, and the repository's example cells."""
import math
import os

EXAMPLES = os.environ.get("SUITE_EXAMPLES", os.path.join(os.path.dirname(__file__), "..", "..", "examples"))


def example(name):
    return os.path.join(EXAMPLES, name)


def ase_graphene(a=2.46):
    from ase.build import graphene
    return graphene(a=a, vacuum=10.0)


def ase_hbn():
    from ase.build import graphene
    return graphene(formula="BN", a=2.504, vacuum=10.0)


def ase_mos2():
    from ase.build import mx2
    return mx2("MoS2", kind="2H", a=3.16, thickness=3.17, vacuum=10.0)


def ase_wse2():
    from ase.build import mx2
    return mx2("WSe2", kind="2H", a=3.28, thickness=3.34, vacuum=10.0)


def pmg_graphene():
    from pymatgen.core import Lattice, Structure
    return Structure(Lattice.hexagonal(2.46, 20.0), ["C", "C"], [[0, 0, 0.5], [1 / 3, 2 / 3, 0.5]])


def pmg_mos2():
    from pymatgen.core import Lattice, Structure
    dz = 1.585 / 20.0
    return Structure(Lattice.hexagonal(3.16, 20.0), ["Mo", "S", "S"],
                     [[0, 0, 0.5], [1 / 3, 2 / 3, 0.5 + dz], [1 / 3, 2 / 3, 0.5 - dz]])


def pmg_black_p():
    """Phosphorene: a = 3.31 A (zigzag), b = 4.38 A (armchair), puckered."""
    from pymatgen.core import Lattice, Structure
    y, dz = 0.08056, 0.05327
    return Structure(Lattice.orthorhombic(3.31, 4.38, 20.0), ["P"] * 4,
                     [[0, y, 0.5 + dz], [0, 1 - y, 0.5 - dz], [0.5, 0.5 + y, 0.5 - dz], [0.5, 0.5 - y, 0.5 + dz]])


def ase_black_p():
    from ase import Atoms
    s = pmg_black_p()
    return Atoms(symbols=["P"] * 4, scaled_positions=s.frac_coords, cell=s.lattice.matrix, pbc=True)


def write_poscar(obj, path):
    """The structure as a POSCAR file that the programs read (ASE's or
    pymatgen's own writer), or the path of one given."""
    if isinstance(obj, str):
        return obj
    if hasattr(obj, "get_chemical_symbols"):
        from ase.io import write
        write(path, obj, format="vasp", direct=True)
    else:
        from pymatgen.io.vasp import Poscar
        Poscar(obj).write_file(path)
    return path


def to_ase(obj):
    if hasattr(obj, "get_chemical_symbols"):
        return obj
    from pymatgen.io.ase import AseAtomsAdaptor
    return AseAtomsAdaptor.get_atoms(obj)


def close(x, y, rel=1e-12):
    """Equal within a relative `rel` (an absolute `rel` for values below 1 in
    size, whose last digits are noise of the inputs' decimal text)."""
    return abs(x - y) <= rel * max(1.0, abs(x), abs(y)) or (math.isnan(x) and math.isnan(y))
