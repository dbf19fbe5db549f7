#!/usr/bin/python3
"""Structures through the package and back: ASE and pymatgen objects, CIF
files read by ASE, POSCAR files with the suite's reader and writer.

  round_trips   supercell with the identity (the cell kept) returns each
                input's kind with its species, their order, cell and pbc
  cellgrow      write_poscar(supercell(...)) writes the bytes of cellgrow on
                the same cell and matrix
  poscar        read_poscar agrees with ASE's reader; write_poscar then
                read_poscar gives the structure back; ASE reads what it wrote
  cif           a CIF file read by ASE matches as the structure it holds
  dataframe     to_dataframe holds every match's to_dict, in order
  docstrings    help() of each function names every one of its arguments

Usage: objects_test.py BUILD_DIR CHECK
"""
import os
import subprocess
import sys
import tempfile

import numpy as np

import structures as st

IDENTITY = [[1, 0, 0], [0, 1, 0], [0, 0, 1]]


def _interleaved():
    """MoS2 with its species out of runs (S, Mo, S): the order must stay."""
    from ase import Atoms
    m = st.ase_mos2()
    order = [1, 0, 2]
    return Atoms(symbols=[m[i].symbol for i in order], positions=m.positions[order], cell=m.cell, pbc=True)


def _summary(obj):
    """Species in order, the lattice rows, Cartesian positions, pbc."""
    if hasattr(obj, "get_chemical_symbols"):
        return obj.get_chemical_symbols(), np.array(obj.cell[:]), obj.positions, list(obj.pbc)
    return ([s.specie.symbol for s in obj], np.array(obj.lattice.matrix), np.array(obj.cart_coords),
            [True, True, True])


def _same(a, b, tol=1e-9):
    sa, sb = _summary(a), _summary(b)
    if sa[0] != sb[0]:
        return f"species {sa[0]} and {sb[0]}"
    for what, x, y in (("cell", sa[1], sb[1]), ("positions", sa[2], sb[2])):
        if x.shape != y.shape or not np.allclose(x, y, rtol=0, atol=tol):
            return f"{what} differ"
    if sa[3] != sb[3]:
        return f"pbc {sa[3]} and {sb[3]}"
    return None


def round_trips(build, tmp):
    import plystak
    from ase.io import read
    rows = [("ASE graphene (pbc made whole)", st.ase_graphene()), ("ASE MoS2 out of species runs", _interleaved()),
            ("pymatgen MoS2", st.pmg_mos2()), ("pymatgen black P", st.pmg_black_p()),
            ("POSCAR path", st.example("02_MoS2_POSCAR"))]
    problems = []
    for name, obj in rows:
        got = plystak.supercell(obj, IDENTITY, keep_orientation=True)
        want = read(obj, format="vasp") if isinstance(obj, str) else obj
        if hasattr(want, "get_chemical_symbols"):
            want = want.copy()
            want.pbc = True  # a supercell is periodic along all three vectors
        if type(got).__name__ != type(want).__name__:
            problems.append(f"{name}: a {type(got).__name__} back")
        elif why := _same(got, want):
            problems.append(f"{name}: {why}")
    return problems


def cellgrow(build, tmp):
    import plystak
    cellgrow_exe = os.path.join(build, "cellgrow", "cellgrow")
    rows = [("graphene 3x3", "02_Graphene_POSCAR", [[3, 0, 0], [0, 3, 0], [0, 0, 1]]),
            ("MoS2 sqrt7", "02_MoS2_POSCAR", [[3, 1, 0], [-1, 2, 0], [0, 0, 1]]),
            ("black P 2x1 with vector 3 doubled", "03_black_P_POSCAR", [[2, 0, 0], [0, 1, 0], [0, 0, 2]]),
            ("rectangular graphene sheared", "03_Graphene_POSCAR_rect", [[1, 1, 0], [0, 2, 0], [0, 0, 1]])]
    problems = []
    for name, cell, m in rows:
        tran = os.path.join(tmp, "TRAN")
        with open(tran, "w") as f:
            f.write("# TRANSFORMATION MATRIX\n" + "".join(" ".join(map(str, r)) + "\n" for r in m))
        want_path, got_path = os.path.join(tmp, "want.vasp"), os.path.join(tmp, "got.vasp")
        subprocess.run([cellgrow_exe, st.example(cell), tran, want_path], check=True, capture_output=True)
        plystak.write_poscar(plystak.supercell(st.example(cell), m), got_path)
        with open(want_path, "rb") as f, open(got_path, "rb") as g:
            if f.read() != g.read():
                problems.append(f"{name}: write_poscar's bytes are not cellgrow's")
    return problems


def poscar(build, tmp):
    import plystak
    from ase.io import read
    problems = []
    for name in ("02_Graphene_POSCAR", "02_MoS2_POSCAR", "03_black_P_POSCAR", "SUPERCELL_A.vasp"):
        ours, ase = plystak.read_poscar(st.example(name)), read(st.example(name), format="vasp")
        if why := _same(ours, ase, 1e-12):
            problems.append(f"read_poscar {name}: {why}")
        path = os.path.join(tmp, name)
        plystak.write_poscar(ours, path)
        if why := _same(plystak.read_poscar(path), ours, 1e-11):
            problems.append(f"write_poscar then read_poscar {name}: {why}")
        if why := _same(read(path, format="vasp"), ours, 1e-11):
            problems.append(f"ASE reading write_poscar's {name}: {why}")
    return problems


def cif(build, tmp):
    import plystak
    from ase.io import read, write
    problems = []
    for name, a, b in (("graphene / MoS2", st.ase_graphene(), st.ase_mos2()), ("black P / graphene", st.ase_black_p(),
                                                                                 st.ase_graphene())):
        path = os.path.join(tmp, "a.cif")
        write(path, a, format="cif")
        from_cif = read(path, format="cif")
        got = [m.to_dict() for m in plystak.match(from_cif, b, max_strain=0.03, max_area=150)]
        want = [m.to_dict() for m in plystak.match(a, b, max_strain=0.03, max_area=150)]
        if not want:
            problems.append(f"{name}: no matches, nothing compared")
        keys = [(d["pa11"], d["pa12"], d["pa21"], d["pa22"], d["pb11"], d["pb12"], d["pb21"], d["pb22"]) for d in got]
        if keys != [(d["pa11"], d["pa12"], d["pa21"], d["pa22"], d["pb11"], d["pb12"], d["pb21"], d["pb22"])
                    for d in want]:
            problems.append(f"{name}: the CIF's matches are not the structure's")
        elif any(not st.close(x[k], y[k], 1e-9) for x, y in zip(got, want) for k in x if isinstance(x[k], float)):
            problems.append(f"{name}: the CIF's numbers differ from the structure's")
    return problems


def dataframe(build, tmp):
    import plystak
    matches = plystak.match(st.example("02_Graphene_POSCAR"), st.example("02_MoS2_POSCAR"), max_strain=0.02)
    frame = matches.to_dataframe()
    problems = []
    if list(frame.columns) != list(matches[0].to_dict()):
        problems.append(f"columns {list(frame.columns)}")
    if [frame.iloc[k].to_dict() for k in range(len(frame))] != [m.to_dict() for m in matches]:
        problems.append("the frame's rows are not the matches' to_dict, in order")
    return problems


def docstrings(build, tmp):
    import inspect
    import re
    import plystak
    problems = []
    for f in (plystak.match, plystak.build, plystak.scan, plystak.supercell, plystak.read_poscar, plystak.write_poscar):
        doc = inspect.getdoc(f) or ""
        for name in inspect.signature(f).parameters:
            if not re.search(rf"\b{name}\b", doc):
                problems.append(f"help({f.__name__}) does not name its argument {name}")
    return problems


CHECKS = {f.__name__: f for f in (round_trips, cellgrow, poscar, cif, dataframe, docstrings)}


def main(build, check):
    with tempfile.TemporaryDirectory() as tmp:
        problems = CHECKS[check](build, tmp)
    for p in problems:
        print(p)
    print(f"{check}: {'FAIL' if problems else 'ok'}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
