#!/usr/bin/python3
"""Bad inputs to every function of the package: each raises the exception
of its row with the program's one-line message, and the interpreter lives
on (a crash, an abort or an exit of the process fails the whole table).

Usage: bad_inputs_test.py WORK_DIR
"""
import math
import os
import sys
import tempfile

import numpy as np

import structures as st


def _atoms(cell, symbols=("C",), positions=((0.0, 0.0, 0.0),)):
    from ase import Atoms
    return Atoms(symbols=list(symbols), positions=list(positions), cell=cell, pbc=True)


def _left_handed():
    from ase import Atoms
    g = st.ase_graphene()
    cell = np.array(g.cell[:])[[1, 0, 2]]
    return Atoms(symbols=g.get_chemical_symbols(), positions=g.positions, cell=cell, pbc=True)


def _file(tmp, name, text):
    path = os.path.join(tmp, name)
    with open(path, "w") as f:
        f.write(text)
    return path


def rows(tmp):
    import plystak
    g, m = st.ase_graphene(), st.ase_mos2()
    graphene_file, mos2_file = st.example("02_Graphene_POSCAR"), st.example("02_MoS2_POSCAR")
    first = plystak.match(g, m, max_strain=0.02)[0]
    nan_cell = [[math.nan, 0, 0], [0, 2.46, 0], [0, 0, 20]]
    long_record = _file(tmp, "long", "x\n1.0\n" + "1 " * 3000 + "\n")
    garbage = _file(tmp, "garbage", "title\n1.0\n2.46 0 0\n0 2.46 0\n0 0 20\nC\ntwo\nDirect\n0 0 0\n")
    return [
        # name, call, exception, text in the message
        ("an int for a cell", lambda: plystak.match(42, m), TypeError, "A: expected ASE Atoms"),
        ("a list for a cell", lambda: plystak.build(g, [1, 2], first, vacuum=15, distance=3), TypeError, "B: expected"),
        ("a missing file", lambda: plystak.match("no/such/POSCAR", m), OSError,
         "latticefit: no/such/POSCAR: no such file"),
        ("a directory", lambda: plystak.read_poscar(tmp), OSError, "is a directory, not a file"),
        ("a record that never ends", lambda: plystak.read_poscar(long_record), ValueError, "longer than 4096"),
        ("a count that is no number", lambda: plystak.read_poscar(garbage), ValueError,
         "line 7: expected a positive atom count, found 'two'"),
        ("a NaN cell", lambda: plystak.match(_atoms(nan_cell), m), ValueError, "latticefit: A: the three lattice vectors lie in one plane"),
        ("NaN positions", lambda: plystak.match(_atoms(g.cell, positions=[(math.nan, 0, 0)]), m), ValueError,
         "the position of atom 1 lies far outside the cell"),
        ("a flat cell", lambda: plystak.match(_atoms([[2.46, 0, 0], [0, 2.46, 0], [0, 0, 0]]), m), ValueError,
         "lie in one plane"),
        ("an empty structure", lambda: plystak.match(_atoms(g.cell, symbols=(), positions=()), m), ValueError,
         "A: the cell holds no atoms"),
        ("a left-handed cell", lambda: plystak.match(_left_handed(), m), ValueError, "the cell is left-handed"),
        ("a left-handed cell built", lambda: plystak.supercell(_left_handed(), [[1, 0, 0], [0, 1, 0], [0, 0, 1]]),
         ValueError, "left-handed"),
        ("huge limits", lambda: plystak.match(g, m, max_area=1e9), ValueError, "the limits would try more than"),
        ("huge strain", lambda: plystak.match(g, m, max_strain=0.9, max_area=5000), ValueError, "the limits would"),
        ("a search past the memory bound", lambda: plystak.match(g, m, max_area=4000), ValueError,
         "would take more than --max-memory 2G of memory"),
        ("a small memory bound", lambda: plystak.match(g, m, max_memory="1K"), ValueError, "--max-memory 1K"),
        ("a small memory bound in bytes", lambda: plystak.match(g, m, max_memory=1024), ValueError, "--max-memory 1024"),
        ("a memory bound that is no size", lambda: plystak.match(g, m, max_memory="lots"), ValueError,
         "latticefit: --max-memory expects a size such as 2G or 500M, not 'lots'"),
        ("a memory bound of the wrong type", lambda: plystak.match(g, m, max_memory=1.5), TypeError, "max_memory"),
        ("a strain of 1", lambda: plystak.match(g, m, max_strain=1.0), ValueError,
         "latticefit: --max-strain expects a number from 0 up to (not including) 1"),
        ("a NaN area", lambda: plystak.match(g, m, max_area=math.nan), ValueError, "--max-area"),
        ("an infinite area", lambda: plystak.match(g, m, max_area=math.inf), ValueError, "--max-area"),
        ("a text for a strain", lambda: plystak.match(g, m, max_strain="0.02"), TypeError, "max_strain must be a number"),
        ("no atoms allowed", lambda: plystak.match(g, m, max_atoms=0), ValueError, "--max-atoms"),
        ("a twist of one number", lambda: plystak.match(g, m, twist=(10,)), TypeError, "twist must be two numbers"),
        ("a twist the wrong way round", lambda: plystak.match(g, m, twist=(30, 10)), ValueError, "--twist expects"),
        ("a symprec past the cell", lambda: plystak.match(g, m, symprec=2.0), ValueError, "is not below half"),
        ("a negative vacuum", lambda: plystak.build(g, m, first, vacuum=-1, distance=3), ValueError,
         "plystak: the vacuum height -1 is negative, the layers would overlap; nothing written"),
        ("a singular matrix", lambda: plystak.build(g, m, ([[1, 0, 0], [2, 0, 0], [0, 0, 1]], first.matrix_b), vacuum=15,
                                                    distance=3), ValueError, "the matrix is singular"),
        ("a matrix of the wrong shape", lambda: plystak.build(g, m, ([[1, 0]], first.matrix_b), vacuum=15, distance=3),
         ValueError, "a matrix is three rows"),
        ("a matrix of huge entries", lambda: plystak.supercell(g, [[10 ** 12, 0, 0], [0, 1, 0], [0, 0, 1]]), ValueError,
         "out of range"),
        ("a supercell too large", lambda: plystak.supercell(g, [[1000, 0, 0], [0, 1000, 0], [0, 0, 1]]), ValueError,
         "more than 1000000 atoms"),
        ("no match", lambda: plystak.build(g, m, None, vacuum=15, distance=3), TypeError, "match must be a Match"),
        ("strain on a third layer", lambda: plystak.build(g, m, first, vacuum=15, distance=3, strain_on="C"), ValueError,
         "cellgrow: --strain-on"),
        ("a grid of no points", lambda: list(plystak.scan(g, m, first, vacuum=15, distance=3, grid=(0, 3))), ValueError,
         "shiftscan: --grid expects"),
        ("an over of nothing", lambda: list(plystak.scan(g, m, first, vacuum=15, distance=3, over="cell")), ValueError,
         "shiftscan: --over"),
        ("a write that fails (a full device)", lambda: plystak.write_poscar(g, "/dev/full"), OSError, "cellgrow: "),
        ("a file into a missing folder", lambda: plystak.write_poscar(g, os.path.join(tmp, "no", "POSCAR")), OSError,
         "cellgrow: "),
    ]


def warned(tmp):
    """Calls whose programs warn: each gives a PlystakWarning with the line."""
    import plystak
    g, m = st.example("02_Graphene_POSCAR"), st.example("02_MoS2_POSCAR")
    square = ([[2, 0, 0], [0, 2, 0], [0, 0, 1]], [[2, 0, 0], [0, 2, 0], [0, 0, 1]])
    return [
        ("a build strained by 14 %", lambda: plystak.build(g, m, square, vacuum=15, distance=3), [
            "cellgrow: warning: layer A is strained by +14.23 % and +14.23 %, layer B by -11.08 % and -11.08 %",
            "plystak: warning: layer A (SUPERCELL_A.vasp) has principal strains +14.23 %"]),
        ("a scan strained by 14 %", lambda: list(plystak.scan(g, m, square, vacuum=15, distance=3, grid=1)), [
            "cellgrow: warning: layer A is strained by +14.23 %", "shiftscan: warning: layer B (SUPERCELL_B.vasp)"]),
    ]


def main(work):
    import plystak  # noqa: F401  (imported before the table: a broken module fails here)
    bad = 0
    with tempfile.TemporaryDirectory(dir=work) as tmp:
        table = rows(tmp)
        for name, call, kind, text in table:
            try:
                call()
            except kind as e:
                if text not in str(e) or "\n" in str(e):
                    print(f"{name}: {type(e).__name__} {str(e)!r}, expected one line with {text!r}")
                    bad += 1
            except Exception as e:  # noqa: BLE001 - the wrong exception is the failure reported
                print(f"{name}: {type(e).__name__} {e!r}, expected {kind.__name__} with {text!r}")
                bad += 1
            else:
                print(f"{name}: no exception, expected {kind.__name__} with {text!r}")
                bad += 1
        import warnings
        for name, call, lines in warned(tmp):
            with warnings.catch_warnings(record=True) as caught:
                warnings.simplefilter("always")
                call()
            given = [str(w.message) for w in caught if issubclass(w.category, plystak.PlystakWarning)]
            for line in lines:
                if not any(g.startswith(line) for g in given):
                    print(f"{name}: no warning {line!r} among {given}")
                    bad += 1
    print(f"{len(table)} bad inputs, {bad} problems")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
