#!/usr/bin/python3
"""The symmetry tolerance (--symprec) and cells that are not primitive.

  symprec_test.py CASE latticefit=PATH [cellgrow=PATH]

noise       a layer with every atom moved by a fixed distance (in random
            directions) gives, at the default tolerance, the bytes of the
            clean layer's run (table, CSV, matrix files); a tolerance below
            the noise gives the broken symmetry back (fewer operations, more
            rows)
ten_digits  graphene written with ten digits (|a2| = 2.466989 A for |a1| =
            2.467 A) on itself at zero strain: the classes of clean 2.467 A
            graphene (the search on the lattice made exact), each row with
            the numbers of its own matrices over the cell as read; at 1e-6 A
            the lattice keeps 2 rotations and the twisted classes are lost
primitive   a centred rectangular graphene and a 2x1 MoS2 supercell give the
            classes of their primitive cells, row by row the same numbers;
            rows over the cell as given where the supercell is one of it,
            else over POSCAR_primitive_<side> (the primitive cell, as
            written); cellgrow --pair builds from those files the supercells
            that the row's matrices, taken over the primitive cell, make
bad_values  --symprec that is not a positive number: exit 2 with the usage;
            one not below half a cell's shortest vector: exit 1
"""
import os
import shutil
import sys
import tempfile

import numpy as np

import ase.io
import cells
import lattice_oracle as lo
import lfrun
from lfrun import Checks


def noisy(name, noise, seed):
    """The layer's (title, vectors, species, frac) with every atom moved by
    `noise` Angstrom in a random direction."""
    title, vectors, species, frac = cells.layer_data(name)
    V = np.array(vectors)
    d = np.random.default_rng(seed).normal(size=(len(frac), 3))
    d *= noise / np.linalg.norm(d, axis=1)[:, None]
    moved = (np.array(frac) @ V + d) @ np.linalg.inv(V)
    return title, vectors, species, [tuple(f) for f in moved]


def write(path, data):
    with open(path, "w") as f:
        f.write(cells.poscar_text(*data))
    return path


def run_in(exe, work, args, expect=0):
    r = lfrun.run([exe, *args], work, expect=expect)
    files = {n: open(os.path.join(work, n), "rb").read() for n in sorted(os.listdir(work))}
    return r.stdout.decode(), files


# (what, layer A, layer B, the noisy side, noise / Angstrom, options)
NOISE = [
    ("MoS2 under graphene, 3e-4 A", "graphene", "mos2", "b", 3e-4, ["--max-area", "200"]),
    ("MoS2 under graphene, 1e-3 A", "graphene", "mos2", "b", 1e-3, ["--max-area", "200"]),
    ("MoS2 on WSe2, 1e-3 A", "mos2", "wse2", "a", 1e-3, ["--max-area", "150"]),
]


def noise(exe, checks):
    for k, (what, a, b, side, amount, options) in enumerate(NOISE):
        args = options + ["--show", "0", "--write", "5", "--csv", "m.csv", "A", "B"]
        runs = {}
        with tempfile.TemporaryDirectory() as tmp:
            for tag, d in (("clean", 0.0), ("noisy", amount)):
                work = os.path.join(tmp, tag)
                os.mkdir(work)
                for s, layer in (("a", a), ("b", b)):
                    data = noisy(layer, d if s == side else 0.0, 17 + k)
                    write(os.path.join(work, s.upper()), data)
                runs[tag] = run_in(exe, work, args)
            out, files = runs["clean"]
            nout, nfiles = runs["noisy"]
            checks.check(nout == out, f"{what}: the table differs from the clean layer's")
            for n in files:
                if n not in ("A", "B"):
                    checks.check(nfiles.get(n) == files[n], f"{what}: {n} differs from the clean layer's")
            checks.check(sorted(nfiles) == sorted(files), f"{what}: files {sorted(nfiles)}, clean {sorted(files)}")
            # below the noise the symmetry breaks again: the tolerance reaches the rule
            work = os.path.join(tmp, "noisy")
            os.remove(os.path.join(work, "m.csv"))
            small, sfiles = run_in(exe, work, ["--symprec", repr(amount / 4), "--overwrite"] + args)
            rows = lambda text: text.count("\n")
            checks.check(small.count("3 rotations, 3 mirror lines") < out.count("3 rotations, 3 mirror lines"),
                         f"{what}: --symprec {amount / 4} still finds the clean symmetry")
            checks.check(rows(sfiles["m.csv"].decode()) > rows(files["m.csv"].decode()),
                         f"{what}: --symprec {amount / 4}: {rows(sfiles['m.csv'].decode())} CSV records, "
                         f"clean {rows(files['m.csv'].decode())}")


def classes(rows):
    return sorted((r["cells_a"], r["cells_b"], r["atoms_a"], r["atoms_b"], r["variants"], round(r["twist_deg"], 3))
                  for r in rows)


def ten_digits(exe, checks):
    clean, ten = cells.load("graphene_2467"), cells.load("graphene_ten_digits")
    options = ["--max-area", repr(60.5 * clean.area), "--max-strain", "1e-9"]
    with tempfile.TemporaryDirectory() as tmp:
        pc, pt = cells.write("graphene_2467", f"{tmp}/clean"), cells.write("graphene_ten_digits", f"{tmp}/ten")
        want, _ = lfrun.run_latticefit(exe, pc, pc, options, tmp)
        got, r = lfrun.run_latticefit(exe, pt, pt, options, tmp)
        broken, rb = lfrun.run_latticefit(exe, pt, pt, options + ["--symprec", "1e-6"], tmp)
    out = r.stdout.decode()
    checks.check([s for s, *_ in classes(want)] == [1, 7, 13, 19, 31, 37, 43, 49],
                 f"clean graphene: classes {classes(want)}")
    checks.check(classes(got) == classes(want), f"ten digits: classes {classes(got)}, clean graphene {classes(want)}")
    checks.check(out.count("6 rotations, 6 mirror lines") == 2 and "made exact for these operations" in out,
                 f"ten digits: the table shows\n{out[:900]}")
    for row in got:
        lfrun.check_row(checks, ten, ten, row, "ten digits")
    checks.check("2 rotations" in rb.stdout.decode() and [c[:2] for c in classes(broken)] == [(1, 1)],
                 f"ten digits at --symprec 1e-6: {classes(broken)}")


# (what, reduced layer, its primitive layer, partner, the reduced side, atoms of each)
PRIMITIVE = [
    ("centred rectangular graphene under MoS2", "graphene_centred", "graphene", "mos2", "b", (4, 2)),
    ("2x1 MoS2 on graphene", "mos2_2x1", "mos2", "graphene", "a", (6, 3)),
]
SAME = ("atoms_a", "atoms_b", "area_a", "area_b", "twist_deg", "strain_max", "strain_1", "strain_2", "variants",
        "len_a1", "len_a2", "len_b1", "len_b2")


def supercell(path):
    s = ase.io.read(path, format="vasp")
    return np.array(s.cell), len(s)


def pair(exe, work, files):
    lfrun.run([exe, "--pair", *files], work)
    return supercell(os.path.join(work, "SUPERCELL_A.vasp")), supercell(os.path.join(work, "SUPERCELL_B.vasp"))


def primitive(exe, cellgrow, checks):
    for what, reduced, prim, partner, side, (n_given, n_prim) in PRIMITIVE:
        layers = {side: reduced, "b" if side == "a" else "a": partner}
        primitive_layers = {side: prim, "b" if side == "a" else "a": partner}
        G, P = cells.load(reduced), cells.load(prim)
        with tempfile.TemporaryDirectory() as tmp:
            paths, ppaths = {}, {}
            for s in "ab":
                paths[s] = cells.write(layers[s], f"{tmp}/{s.upper()}")
                ppaths[s] = cells.write(primitive_layers[s], f"{tmp}/prim_{s.upper()}")
            for d in ("out", "pout"):
                os.mkdir(f"{tmp}/{d}")
            options = ["--max-area", "120", "--write", "1000"]
            rows, r = lfrun.run_latticefit(exe, paths["a"], paths["b"], options + ["--out", "out"], tmp)
            prows, _ = lfrun.run_latticefit(exe, ppaths["a"], ppaths["b"], options + ["--out", "pout"], tmp)
            out = r.stdout.decode()
            checks.check(f"reduced to its primitive cell ({n_prim} of {n_given} atoms" in out,
                         f"{what}: the table does not say the cell was reduced:\n{out[:1200]}")
            checks.check(len(rows) == len(prows) and len(rows) > 0, f"{what}: {len(rows)} rows, primitive {len(prows)}")
            cell = {"a": cells.load(layers["a"]), "b": cells.load(layers["b"])}
            Q = lfrun.over_primitive(rows, side, G)
            checks.check(round(abs(np.linalg.det(Q))) == n_given // n_prim, f"{what}: the primitive cell written: {Q}")
            written = lo.read_poscar(f"{tmp}/out/POSCAR_primitive_{side.upper()}")
            checks.check(written.natoms == n_prim and np.abs(written.gram - P.gram).max() <= 1e-9,
                         f"{what}: POSCAR_primitive_{side.upper()}: {written.natoms} atoms, metric {written.gram}")
            over = {"given": [], "primitive": []}
            for row, prow in zip(rows, prows):
                lfrun.check_row(checks, cell["a"], cell["b"], row, what)
                for c in SAME:
                    checks.check(abs(row[c] - prow[c]) <= 1e-9 * max(1.0, abs(prow[c])),
                                 f"{what}: row {row['n']}: {c} {row[c]!r}, primitive {prow[c]!r}")
                for c in ("angle_a", "angle_b"):
                    checks.check(lfrun.angle_diff(row[c], prow[c]) <= 1e-9, f"{what}: row {row['n']}: {c} {row[c]!r}, "
                                                                             f"primitive {prow[c]!r}")
                mats = lfrun.row_matrices(row)
                # over the primitive only where the supercell is none of the cell as given
                if f"primitive_{side}" in row:
                    Y = mats["ab".index(side)] @ np.linalg.inv(Q)
                    checks.check(np.abs(Y - np.rint(Y)).max() > 1e-6,
                                 f"{what}: row {row['n']} is over the primitive cell but fits in the cell as given")
                over["primitive" if f"primitive_{side}" in row else "given"].append(row)
            checks.check(all(over.values()), f"{what}: rows over the cell as given {len(over['given'])}, "
                                             f"over the primitive cell {len(over['primitive'])}")
            # cellgrow builds from the files written the supercells of the
            # same matrices over the primitive cell
            X = G.basis @ np.linalg.inv(P.basis)
            QP = np.rint(X).astype(np.int64)
            checks.check(np.abs(X - QP).max() <= 1e-9, f"{what}: the cell is no supercell of {prim}: {X}")
            for kind in ("given", "primitive"):
                for row in over[kind][:2]:
                    n = row["n"]
                    work, pwork = tempfile.mkdtemp(dir=tmp), tempfile.mkdtemp(dir=tmp)
                    named = [paths[s] if f"primitive_{s}" not in row else f"{tmp}/out/{row[f'cell_{s}']}" for s in "ab"]
                    got = pair(cellgrow, work, [named[0], f"{tmp}/out/TRAN_A{n}", named[1], f"{tmp}/out/TRAN_B{n}"])
                    trans = []
                    for k, s in enumerate("ab"):
                        M = lfrun.row_matrices(row)[k]
                        if s == side and f"primitive_{s}" not in row:
                            M = M @ QP
                        trans.append(write_tran(f"{pwork}/T{s}", M))
                    want = pair(cellgrow, pwork, [ppaths["a"], trans[0], ppaths["b"], trans[1]])
                    for (c, count), (pc, pcount), s in zip(got, want, "AB"):
                        checks.check(np.abs(c - pc).max() <= 1e-9 and count == pcount,
                                     f"{what}: row {n} ({kind}): cellgrow's supercell {s} {c.tolist()} ({count} atoms), "
                                     f"from the primitive cell {pc.tolist()} ({pcount} atoms)")


def write_tran(path, M):
    with open(path, "w") as f:
        f.write(f"# TRANSFORMATION  MATRIX\n{M[0][0]} {M[0][1]} 0\n{M[1][0]} {M[1][1]} 0\n0 0 1\n")
    return path


# (arguments before the cells, exit status, first line of standard error)
BAD = [
    (["--symprec", "0"], 2, "latticefit: --symprec expects a number above 0, not '0'"),
    (["--symprec", "-0.01"], 2, "latticefit: --symprec expects a number above 0, not '-0.01'"),
    (["--symprec", "nan"], 2, "latticefit: --symprec expects a number, not 'nan'"),
    (["--symprec", "inf"], 2, "latticefit: --symprec expects a number, not 'inf'"),
    (["--symprec", "1e400"], 2, "latticefit: --symprec expects a number, not '1e400'"),
    (["--symprec", "0.01A"], 2, "latticefit: --symprec expects a number, not '0.01A'"),
    (["--symprec"], 2, "latticefit: --symprec expects a value"),
    (["--symprec", "1.23"], 1, "latticefit: G: --symprec 1.23 Ang is not below half the shortest lattice vector "
                               "of this cell (2.46 Ang)"),
]


def bad_values(exe, checks):
    with tempfile.TemporaryDirectory() as tmp:
        shutil.copy(os.path.join(cells.EXAMPLES_DIR, cells.EXAMPLES["graphene"]), f"{tmp}/G")
        for args, status, first in BAD:
            cmd = args + ["G", "G"] if args != ["--symprec"] else ["G", "G"] + args
            r = lfrun.run([exe, *cmd], tmp, expect=None)
            line = r.stderr.decode().split("\n")[0]
            checks.check(r.returncode == status and line == first,
                         f"{cmd}: exit {r.returncode}, {line!r}; expected {status}, {first!r}")
            checks.check(r.stdout == b"" and os.listdir(tmp) == ["G"], f"{cmd}: wrote {r.stdout[:200]!r} {os.listdir(tmp)}")


def main():
    case = sys.argv[1]
    exe = lfrun.programs(sys.argv[2:])
    checks = Checks(f"symprec {case}")
    if case == "primitive":
        primitive(exe["latticefit"], exe["cellgrow"], checks)
    else:
        {"noise": noise, "ten_digits": ten_digits, "bad_values": bad_values}[case](exe["latticefit"], checks)
    checks.done()


if __name__ == "__main__":
    main()
