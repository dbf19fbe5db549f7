#!/usr/bin/python3
"""plystak.match, build and scan against the programs on the same cells.

For each row: the two layers (the example files, or ASE and pymatgen
structures, written to POSCAR files by ASE's or pymatgen's own writers for
the programs); latticefit's CSV on the files against match on the objects
(the same columns, the same matrices in the same order, integers and texts
equal, every number within 1e-12 relative; byte for byte when the objects
are the files themselves); for the builds of the row, the POSCAR of the
chain latticefit -> cellgrow --pair -> plystak read back by ASE against
build (species and order the same, cell and positions within 1e-9 A); for
the row's scan, shiftscan's table and images against scan.

Usage: equality_test.py BUILD_DIR ROW
"""
import os
import sys
import tempfile

import numpy as np

import chain
import structures as st

# name, layer A, layer B, match options as keywords and as latticefit's
# words, builds (match number, vacuum, distance, origin A, origin B,
# strain on), scan (match number, grid) or None.
ROWS = {
    "examples_files": (lambda: st.example("02_Graphene_POSCAR"), lambda: st.example("02_MoS2_POSCAR"),
                       {"max_strain": 0.02}, ["--max-strain", "0.02"],
                       [(1, 15.0, 3.3, (0, 0, 0), (0, 0, 0), "both"), (3, 20.0, 3.1, (0.25, 0.5, 0), (0.1, 0.2, 0.3), "A")],
                       (1, (2, 3))),
    "examples_rect_ase": (lambda: _ase_read("03_Graphene_POSCAR_rect"), lambda: _ase_read("03_black_P_POSCAR"),
                          {"max_strain": 0.03, "max_area": 150, "symprec": 1e-4},
                          ["--max-strain", "0.03", "--max-area", "150", "--symprec", "1e-4"],
                          [(1, 12.0, 3.4, (0, 0, 0), (0, 0, 0), "both"), (2, 12.0, 3.4, (0, 0, 0), (0, 0, 0), "B")], None),
    "ase_graphene_hbn": (st.ase_graphene, st.ase_hbn, {"max_strain": 0.02, "max_area": 300, "multiples": True},
                         ["--max-strain", "0.02", "--max-area", "300", "--multiples"],
                         [(1, 15.0, 3.33, (0, 0, 0), (0, 0, 0), "both")], (1, (3, 3))),
    "ase_mos2_wse2": (st.ase_mos2, st.ase_wse2, {"max_strain": 0.05, "max_area": 200, "keep_mirrors": True},
                      ["--max-strain", "0.05", "--max-area", "200", "--keep-mirrors"],
                      [(1, 15.0, 3.2, (0, 0, 0), (0, 0, 0), "both"), (2, 15.0, 3.2, (0, 0, 0), (0.5, 0, 0), "both")],
                      None),
    "pymatgen_graphene_mos2": (st.pmg_graphene, st.pmg_mos2, {"max_strain": 0.02, "twist": (0, 30), "max_atoms": 120},
                               ["--max-strain", "0.02", "--twist", "0:30", "--max-atoms", "120"],
                               [(1, 15.0, 3.4, (0, 0, 0), (0, 0, 0), "both")], None),
    "pymatgen_black_p_ase_graphene": (st.pmg_black_p, st.ase_graphene,
                                      {"max_strain": 0.03, "max_area": 120, "symmetry": False, "max_length": 20},
                                      ["--max-strain", "0.03", "--max-area", "120", "--no-symmetry", "--max-length", "20"],
                                      [(1, 15.0, 3.4, (0, 0, 0), (0, 0, 0), "both")], None),
    "ase_graphene_mos2_zsl": (st.ase_graphene, st.ase_mos2, {"max_strain": 0.05, "max_area": 150, "zsl": (0.03, 0.01)},
                              ["--max-strain", "0.05", "--max-area", "150", "--zsl", "0.03:0.01"],
                              [(1, 15.0, 3.4, (0, 0, 0), (0, 0, 0), "both")], None),
}

INTEGERS = {"n", "cells_a", "cells_b", "atoms_a", "atoms_b", "variants"} | {f"p{s}{i}{j}" for s in "ab" for i in "12"
                                                                           for j in "12"}
TEXTS = {"tran_a", "tran_b", "cell_a", "cell_b"}


def _ase_read(name):
    from ase.io import read
    return read(st.example(name), format="vasp")


def rows_differ(columns, rows, matches, exact, names):
    """What differs between latticefit's rows and match's, or None; names
    maps the files latticefit names to the names match gives the objects."""
    if len(rows) != len(matches):
        return f"{len(rows)} rows from latticefit, {len(matches)} from match"
    if not rows:
        return "no rows: the row checks nothing"
    got_columns = list(matches[0].to_dict())
    if got_columns != columns:
        return f"columns {got_columns}, latticefit's {columns}"
    for row, m in zip(rows, matches):
        for column, text in zip(columns, row):
            value = getattr(m, column)
            if column in TEXTS or column in INTEGERS:
                if str(value) != names.get(text, text):
                    return f"row {row[0]} {column}: {value!r}, latticefit {text!r}"
            elif exact and repr(value) != repr(float(text)):
                return f"row {row[0]} {column}: {value!r}, latticefit {text}"
            elif not st.close(value, float(text)):
                return f"row {row[0]} {column}: {value!r}, latticefit {text}"
    return None


def structures_differ(ours, theirs, what):
    ours = st.to_ase(ours)
    if ours.get_chemical_symbols() != theirs.get_chemical_symbols():
        return f"{what}: species {ours.get_chemical_formula()} in another order than {theirs.get_chemical_formula()}"
    for name, a, b in (("cell", ours.cell[:], theirs.cell[:]), ("positions", ours.positions, theirs.positions)):
        worst = float(np.max(np.abs(np.asarray(a) - np.asarray(b)))) if len(a) else 0.0
        if not worst <= 1e-9:
            return f"{what}: {name} differ by {worst} A"
    return None


def main(build, name):
    import plystak
    programs = chain.Programs(build)
    make_a, make_b, kwargs, words, builds, scan = ROWS[name]
    a, b = make_a(), make_b()
    problems = []
    with tempfile.TemporaryDirectory() as tmp:
        file_a = st.write_poscar(a, os.path.join(tmp, "A.vasp"))
        file_b = st.write_poscar(b, os.path.join(tmp, "B.vasp"))
        out = os.path.join(tmp, "matches")
        columns, rows = chain.latticefit_rows(programs, file_a, file_b, words, out)
        matches = plystak.match(a, b, **kwargs)
        names = {file_a: a if isinstance(a, str) else "A", file_b: b if isinstance(b, str) else "B"}
        why = rows_differ(columns, rows, matches, isinstance(a, str) and isinstance(b, str), names)
        if why:
            problems.append("match: " + why)
        by_n = {int(r[0]): dict(zip(columns, r)) for r in rows}
        for n, vacuum, distance, origin_a, origin_b, strain_on in builds:
            row = by_n[n]
            # A row over a primitive cell names it; latticefit wrote it beside the matrices.
            cell_a = os.path.join(out, row["cell_a"]) if row.get("cell_a", file_a) != file_a else file_a
            cell_b = os.path.join(out, row["cell_b"]) if row.get("cell_b", file_b) != file_b else file_b
            work = os.path.join(tmp, f"build{n}{strain_on}")
            chain.built_pair(programs, cell_a, os.path.join(out, row["tran_a"]), cell_b, os.path.join(out, row["tran_b"]),
                             work, strain_on)
            theirs = chain.stacked(programs, work, vacuum, distance, origin_a, origin_b)
            ours = plystak.build(a, b, matches[n - 1], vacuum=vacuum, distance=distance, origin_a=origin_a,
                                 origin_b=origin_b, strain_on=strain_on)
            kind_ok = (type(ours).__name__ == "Structure") == (type(a).__name__ == type(b).__name__ == "Structure")
            if not kind_ok:
                problems.append(f"build {n}: a {type(ours).__name__} for inputs {type(a).__name__}, {type(b).__name__}")
            why = structures_differ(ours, theirs, f"build {n} (strain on {strain_on})")
            if why:
                problems.append(why)
        if scan:
            n, grid = scan
            row = by_n[n]
            work = os.path.join(tmp, f"scan{n}")
            chain.built_pair(programs, file_a, os.path.join(out, row["tran_a"]), file_b, os.path.join(out, row["tran_b"]),
                             work)
            table, images = chain.scanned(programs, work, 15.0, 3.3, grid, os.path.join(out, row["tran_a"]),
                                          os.path.join(out, row["tran_b"]))
            ours = list(plystak.scan(a, b, matches[n - 1], vacuum=15.0, distance=3.3, grid=grid))
            if len(ours) != len(table):
                problems.append(f"scan: {len(ours)} images, shiftscan {len(table)}")
            for image, r, theirs in zip(ours, table, images):
                got = (str(image.i), str(image.j), repr(image.shift[0]), repr(image.shift[1]), f"{image.closest_ab:.6f}",
                       image.registry)
                want = (r["i"], r["j"], repr(float(r["shift_1"])), repr(float(r["shift_2"])), r["closest_ab"], r["registry"])
                if got != want:
                    problems.append(f"scan image {r['i']},{r['j']}: {got}, shiftscan {want}")
                why = structures_differ(image.structure, theirs, f"scan image {r['i']},{r['j']}")
                if why:
                    problems.append(why)
    for p in problems:
        print(p)
    print(f"{name}: {len(rows)} rows, {len(builds)} builds, {'a scan' if scan else 'no scan'}: "
          f"{'FAIL' if problems else 'ok'}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
