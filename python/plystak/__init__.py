"""plystak: 2-D heterostructures for ASE and pymatgen users.

The suite's own code (latticefit, cellgrow, plystak, shiftscan) over
structures in memory:

    import plystak
    from ase.io import read
    matches = plystak.match(read("graphene.vasp"), read("MoS2.vasp"), max_strain=0.02)
    stack = plystak.build(graphene, mos2, matches[0], vacuum=15, distance=3.4)
    for image in plystak.scan(graphene, mos2, matches[0], vacuum=15, distance=3.4, grid=(3, 3)):
        print(image.shift, image.registry, image.closest_ab)

match       latticefit's ranked matches, every CSV column an attribute
build       the heterostructure of a match (cellgrow --pair, then plystak)
scan        shiftscan's images of a match
supercell   cellgrow's supercell of a structure
read_poscar, write_poscar   POSCAR files with the suite's reader and writer
"""
from ._files import read_poscar, supercell, write_poscar
from ._match import Match, MatchList, match
from ._stack import ScanImage, build, scan
from ._warning import PlystakWarning

__version__ = "1.0"
__all__ = ["match", "Match", "MatchList", "build", "scan", "ScanImage", "supercell", "read_poscar",
           "write_poscar", "PlystakWarning"]
