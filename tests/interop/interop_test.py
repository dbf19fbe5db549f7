#!/usr/bin/python3
"""Interoperability of the suite with ASE and pymatgen (Debian's python3-ase
and python3-pymatgen, through /usr/bin/python3).

  interop_test.py readers  PLYSTAK
      ASE and pymatgen read every POSCAR that plystak writes here (2+1
      species, 2+2 with a repeated species, 4+3 species, lattice components
      of 100 A and more) with the right species, counts and cell; the
      stacked geometry read by ASE has the mean in-plane cell, the gap DIST
      between B's top and A's bottom and the vacuum VACUUM from A's top to
      B's next image, to 1e-9 A.
  interop_test.py supercells CELLFIT ORTHOFIT CELLGROW EXAMPLES
      cellgrow agrees with ASE's make_supercell (same lattice, same atoms
      modulo lattice translations) for every matrix the matchers find on the
      example cells, and for harder matrices (negative determinant, three-
      dimensional, determinant 100 and more, long skewed rows) and for
      Cartesian and selective-dynamics input. A negative determinant on a
      right-handed cell would give a left-handed supercell: refused, naming
      the matrix; on the mirrored (left-handed) cell it is compared.
  interop_test.py pairs CELLFIT ORTHOFIT CELLGROW PLYSTAK EXAMPLES
      for every match of both matchers, cellgrow --pair writes supercells in
      the standard orientation whose vectors agree within the deviations the
      matcher printed, and the POSCAR plystak makes from them keeps every
      interatomic distance within each layer to within that strain (and
      within the strain cellgrow printed for the layer).
  interop_test.py golden ORACLE_CASES
      the expected files of cellgrow's golden cases are what the exact model
      supercell_oracle.py derives.

Missing modules are a failure, never a skip.
"""
import io
import os
import re
import subprocess
import sys
import tempfile
import warnings

try:
    import numpy as np
    import ase.io
    from ase.build import make_supercell
    from ase.constraints import FixAtoms
    from pymatgen.io.vasp import Poscar
except ImportError as exc:  # the tests must run: say what is missing and fail
    sys.exit(f"interop: {exc}; install python3-ase and python3-pymatgen (Debian) for /usr/bin/python3")

warnings.filterwarnings("ignore")
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
from checks import FAILURES, check, run  # noqa: E402


def poscar_text(title, scale, vectors, species, counts, positions, mode="Direct", selective=False):
    lines = [title, f"  {scale}"]
    lines += ["  " + "  ".join(repr(float(x)) for x in v) for v in vectors]
    lines += ["   " + "   ".join(species), "   " + "   ".join(str(c) for c in counts)]
    if selective:
        lines.append("Selective dynamics")
    lines.append(mode)
    lines += ["  " + "  ".join(repr(float(x)) for x in p) + ("  T T F" if selective else "") for p in positions]
    return "\n".join(lines) + "\n"


# ---- readers: plystak's POSCAR through ASE and pymatgen ------------------

def hexagonal(a, c):
    return [(a, 0.0, 0.0), (-a / 2, a * 3 ** 0.5 / 2, 0.0), (0.0, 0.0, c)]


FIXTURES = [
    # name, A (species, counts, vectors, positions), B (...), vacuum, dist, off A, off B
    ("2+1", (["Mo", "S"], [1, 2], hexagonal(3.16, 20.0),
             [(0, 0, 0.5), (1 / 3, 2 / 3, 0.578), (1 / 3, 2 / 3, 0.422)]),
     (["C"], [2], hexagonal(3.10, 18.0), [(0, 0, 0.5), (1 / 3, 2 / 3, 0.5)]),
     15.0, 3.3, (0.0, 0.0, 0.0), (0.0, 0.0, 0.0)),
    ("2+2 repeated S", (["Mo", "S"], [1, 2], hexagonal(3.16, 20.0),
                        [(0, 0, 0.5), (1 / 3, 2 / 3, 0.578), (1 / 3, 2 / 3, 0.422)]),
     (["W", "S"], [1, 2], hexagonal(3.18, 25.0),
      [(0, 0, 0.4), (1 / 3, 2 / 3, 0.463), (1 / 3, 2 / 3, 0.337)]),
     12.5, 3.1, (0.1, 0.2, 0.3), (0.05, -0.1, 0.25)),
    ("4+3", (["Mo", "W", "S", "Se"], [1, 1, 1, 1], [(6.4, 0, 0), (0, 5.5, 0), (0, 0, 22.0)],
             [(0, 0, 0.5), (0.5, 0.5, 0.5), (0.25, 0.25, 0.57), (0.75, 0.75, 0.43)]),
     (["B", "N", "C"], [1, 1, 1], [(6.3, 0, 0), (0, 5.6, 0), (0, 0, 16.0)],
      [(0, 0, 0.5), (0.5, 0.5, 0.5), (0.25, 0.75, 0.52)]),
     20.0, 3.4, (0.5, 0.5, 0.0), (0.0, 0.0, 0.5)),
    ("components of 100 A and more", (["C"], [2], [(1200.5, 0, 0), (-600.25, 1039.6, 0), (0, 0, 150.0)],
                                      [(0, 0, 0.5), (0.001, 0.002, 0.51)]),
     (["Si"], [1], [(1180.0, 0, 0), (-590.0, -101.5, 0), (0, 0, 120.0)], [(0.5, 0.5, 0.5)]),
     100.0, 3.0, (0.0, 0.0, 0.1), (0.2, 0.0, 0.0)),
]


def readers(plystak):
    for name, a, b, vacuum, dist, off_a, off_b in FIXTURES:
        with tempfile.TemporaryDirectory() as d:
            for fn, (sp, cn, vec, pos) in (("SUPERCELL_A.vasp", a), ("SUPERCELL_B.vasp", b)):
                with open(os.path.join(d, fn), "w") as f:
                    f.write(poscar_text(fn, 1.0, vec, sp, cn, pos))
            answers = f"{vacuum}\n{dist}\n{off_a[0]} {off_a[1]} {off_a[2]}\n{off_b[0]} {off_b[1]} {off_b[2]}\n"
            run([plystak], d, answers.encode())
            path = os.path.join(d, "POSCAR")
            at = ase.io.read(path, format="vasp")
            pm = Poscar.from_file(path, check_for_POTCAR=False)
            symbols = [s for sp, cn in ((a[0], a[1]), (b[0], b[1])) for s, c in zip(sp, cn) for _ in range(c)]
            check(at.get_chemical_symbols() == symbols, f"{name}: ASE species {at.get_chemical_symbols()}")
            check([str(s.specie) for s in pm.structure] == symbols, f"{name}: pymatgen species")
            check(pm.site_symbols == a[0] + b[0] and pm.natoms == a[1] + b[1],
                  f"{name}: pymatgen species and counts records {pm.site_symbols} {pm.natoms}")
            cell = np.array(at.cell)
            check(np.allclose(pm.structure.lattice.matrix, cell, atol=1e-9, rtol=0), f"{name}: pymatgen cell")
            va, vb = np.array(a[2]), np.array(b[2])
            check(np.allclose(cell[:2], (va[:2] + vb[:2]) / 2, atol=1e-9, rtol=0), f"{name}: in-plane cell {cell[:2]}")
            na = sum(a[1])
            z = at.positions[:, 2]
            za, zb = z[:na], z[na:]
            c = cell[2, 2]
            check(np.allclose(cell[2, :2], 0, atol=0), f"{name}: vector 3 along z")
            check(abs((za.min() - zb.max()) - dist) < 1e-9, f"{name}: gap {za.min() - zb.max()} != {dist}")
            check(abs((zb.min() + c - za.max()) - vacuum) < 1e-9, f"{name}: vacuum {zb.min() + c - za.max()}")
            # Within a layer: in-plane fractions moved by the off-centre
            # triple, heights kept relative to each other.
            frac = at.get_scaled_positions(wrap=False)
            for (sp, cn, vec, pos), sl, off in ((a, slice(0, na), off_a), (b, slice(na, None), off_b)):
                p = np.array(pos, dtype=float)
                check(np.allclose(frac[sl, :2], p[:, :2] - np.array(off[:2]), atol=1e-11, rtol=0),
                      f"{name}: in-plane fractions of a layer")
                h = p[:, 2] * vec[2][2]
                check(np.allclose(z[sl] - z[sl][0], h - h[0], atol=1e-9, rtol=0), f"{name}: heights within a layer")


# ---- supercells: cellgrow against ASE's make_supercell -------------------

def read_tran(path):
    with open(path) as f:
        lines = f.read().split("\n")
    return np.array([[int(x) for x in lines[k].split()] for k in (1, 2, 3)])


def tran_text(m):
    return "# TRANSFORMATION  MATRIX\n" + "".join("".join(f"{x:4d}" for x in row) + "\n" for row in m)


def run_matchers(cellfit, orthofit, examples, d):
    """Runs both matchers in d/cellfit and d/orthofit; returns their stdout."""
    out = {}
    for prog, cells in ((cellfit, ("02_Graphene_POSCAR", "02_MoS2_POSCAR")),
                        (orthofit, ("03_black_P_POSCAR", "03_Graphene_POSCAR_rect"))):
        w = os.path.join(d, os.path.basename(prog))
        os.makedirs(w)
        for c in cells:
            with open(os.path.join(examples, c)) as f, open(os.path.join(w, c), "w") as g:
                g.write(f.read())
        out[os.path.basename(prog)] = (w, cells, run([prog], w))
    return out


def file_positions(path):
    """The fractional coordinates as written in a Direct POSCAR (records 9 on)."""
    with open(path) as f:
        lines = f.read().split("\n")
    n = sum(int(x) for x in lines[6].split())
    return np.array([[float(x) for x in lines[8 + i].split()[:3]] for i in range(n)])


def same_sites(ours_frac, ours_sym, ref_frac, ref_sym, tol=1e-8):
    """True when both lists hold the same sites modulo lattice translations."""
    if len(ours_frac) != len(ref_frac) or sorted(ours_sym) != sorted(ref_sym):
        return False
    used = np.zeros(len(ref_frac), bool)
    ref_sym = np.array(ref_sym)
    for f, s in zip(ours_frac, ours_sym):
        diff = ref_frac - f
        diff -= np.round(diff)
        dist = np.abs(diff).max(axis=1)
        dist[(ref_sym != s) | used] = np.inf
        k = int(np.argmin(dist))
        if dist[k] > tol:
            return False
        used[k] = True
    return True


def compare_supercell(cellgrow, cell_path, m, d, label):
    prim = ase.io.read(cell_path, format="vasp")
    det = int(round(np.linalg.det(m)))
    tran = os.path.join(d, "TRAN")
    with open(tran, "w") as f:
        f.write(tran_text(m))
    keep, std = os.path.join(d, "keep.vasp"), os.path.join(d, "std.vasp")
    run([cellgrow, "--keep-orientation", cell_path, tran, keep], d)
    run([cellgrow, cell_path, tran, std], d)
    ours = ase.io.read(keep, format="vasp")
    turned = ase.io.read(std, format="vasp")
    # ASE wants a positive determinant; the last row negated spans the same lattice.
    p = m.copy()
    if det < 0:
        p[2] = -p[2]
    ref = make_supercell(prim, p)
    check(np.allclose(np.array(ours.cell), m @ np.array(prim.cell), atol=1e-9, rtol=0), f"{label}: lattice M.L")
    n = abs(det) * len(prim)
    check(len(ours) == n and len(turned) == n, f"{label}: {len(ours)} atoms, expected {n}")
    # Species by species, in the cell's order.
    want = [s for s, c in zip(*np.unique(prim.get_chemical_symbols(), return_index=True)) for _ in range(0)]
    order = []
    for s in prim.get_chemical_symbols():
        if s not in order:
            order.append(s)
    want = [s for s in order for _ in range(abs(det) * prim.get_chemical_symbols().count(s))]
    check(ours.get_chemical_symbols() == want, f"{label}: species order")
    frac = file_positions(keep)
    check(bool(((frac >= 0) & (frac < 1)).all()), f"{label}: coordinates in [0, 1)")
    ref_frac = np.linalg.solve(np.array(ours.cell).T, ref.positions.T).T
    check(same_sites(frac, ours.get_chemical_symbols(), ref_frac, ref.get_chemical_symbols()),
          f"{label}: sites differ from make_supercell")
    # Standard orientation: the same fractions, the same metric, a proper rotation.
    c0, c1 = np.array(ours.cell), np.array(turned.cell)
    check(np.array_equal(file_positions(std), frac), f"{label}: fractions changed by the orientation")
    check(np.allclose(c1 @ c1.T, c0 @ c0.T, rtol=1e-12, atol=1e-9), f"{label}: lengths or angles changed")
    check(c1[0, 1] == 0 and c1[0, 2] == 0 and c1[1, 2] == 0 and c1[0, 0] > 0 and c1[1, 1] > 0,
          f"{label}: not in the standard orientation: {c1}")
    check(np.sign(np.linalg.det(c1)) == np.sign(np.linalg.det(c0)), f"{label}: orientation mirrored")


def refused_negative_matrix(cellgrow, cell_path, m, d, label):
    """cellgrow refuses a matrix of negative determinant on a right-handed
    cell in one line naming the matrix, status 1, nothing written."""
    tran, out = os.path.join(d, "TRAN"), os.path.join(d, "refused.vasp")
    with open(tran, "w") as f:
        f.write(tran_text(m))
    for keep in ([], ["--keep-orientation"]):
        r = subprocess.run([cellgrow] + keep + [cell_path, tran, out], cwd=d, capture_output=True)
        lines = r.stderr.decode().splitlines()
        check(r.returncode == 1 and len(lines) == 1 and
              lines[0].startswith(f"cellgrow: {tran}, lines 2 to 4: the matrix has a negative determinant"),
              f"{label} {keep}: not refused: status {r.returncode}, {lines}")
        check(not os.path.exists(out), f"{label} {keep}: the refusal wrote {out}")


def mirrored_cell(cell_path, d):
    """The cell mirrored y -> -y (left-handed), written Direct into d."""
    prim = ase.io.read(cell_path, format="vasp")
    cell = np.array(prim.cell)
    cell[:, 1] *= -1
    prim.set_cell(cell, scale_atoms=True)
    path = os.path.join(d, "mirrored_" + os.path.basename(cell_path))
    ase.io.write(path, prim, format="vasp", direct=True, vasp5=True)
    return path


HARD_MATRICES = [
    [[1, 3, 0], [-3, -2, 0], [0, 0, -1]],   # negative determinant: refused, then on the mirrored cell
    [[-1, 0, 0], [0, 1, 0], [0, 0, 1]],     # a mirror of the cell
    [[2, 1, 1], [0, 3, 1], [1, 0, 2]],      # three-dimensional
    [[7, -3, 0], [3, 10, 0], [0, 0, 1]],    # determinant 79
    [[10, 0, 0], [0, 10, 0], [0, 0, 1]],    # determinant 100
    [[1, 40, 0], [0, 1, 0], [0, 0, 1]],     # long skewed row, determinant 1
    [[-3, 10, 0], [10, -3, 0], [0, 0, 2]],  # determinant -182
]


def supercells(cellfit, orthofit, cellgrow, examples):
    with tempfile.TemporaryDirectory() as d:
        done = 0
        for prog, (w, cells, _) in run_matchers(cellfit, orthofit, examples, d).items():
            seen = set()
            names = sorted(f for f in os.listdir(w) if re.fullmatch(r"TRAN_[AB]\d+", f))
            check(len(names) > 0, f"{prog} found no match")
            for t in names:
                cell = cells[0] if t[5] == "A" else cells[1]
                m = read_tran(os.path.join(w, t))
                key = (cell, m.tobytes())
                if key in seen:
                    continue
                seen.add(key)
                compare_supercell(cellgrow, os.path.join(w, cell), m, d, f"{prog} {t} on {cell}")
                done += 1
        for m in HARD_MATRICES:
            for cell in ("02_MoS2_POSCAR", "03_black_P_POSCAR"):
                path = os.path.join(examples, cell)
                if np.linalg.det(m) < 0:
                    # The supercell would be left-handed: refused, naming the
                    # matrix; on the mirrored cell it is right-handed.
                    refused_negative_matrix(cellgrow, path, np.array(m), d, f"{m} on {cell}")
                    path = mirrored_cell(path, d)
                compare_supercell(cellgrow, path, np.array(m), d, f"{m} on {cell}")
        # Cartesian and selective-dynamics input: the same supercell as from the Direct file.
        prim = ase.io.read(os.path.join(examples, "02_MoS2_POSCAR"), format="vasp")
        cart = os.path.join(d, "cart.vasp")
        ase.io.write(cart, prim, format="vasp", direct=False, vasp5=True)
        compare_supercell(cellgrow, cart, np.array([[1, 3, 0], [-3, -2, 0], [0, 0, 1]]), d, "Cartesian cell")
        sel = prim.copy()
        sel.set_constraint(FixAtoms(indices=[0]))
        seld = os.path.join(d, "selective.vasp")
        ase.io.write(seld, sel, format="vasp", direct=True, vasp5=True)
        compare_supercell(cellgrow, seld, np.array([[2, 2, 0], [-2, 0, 0], [0, 0, 1]]), d, "selective dynamics")
        print(f"{done} matcher matrices and {len(HARD_MATRICES)} harder ones compared")


# ---- pairs: matched supercells and the stacked layers -------------------

def cellfit_deviations(text):
    """DEV of each cellfit match, in order: the line of one double and four integers."""
    devs = []
    for line in text.split("\n"):
        t = line.split()
        if len(t) == 5 and re.search(r"[.E]", t[0]) and all(re.fullmatch(r"-?\d+", x) for x in t[1:]):
            devs.append((float(t[0]), float(t[0])))
    return devs


def orthofit_deviations(text):
    """(dev1, dev2) of each orthofit match: two doubles and two integers on one line."""
    devs = []
    for line in text.split("\n"):
        t = line.split()
        if len(t) == 4 and "." in t[0] and "." in t[1] and all(re.fullmatch(r"-?\d+", x) for x in t[2:]):
            devs.append((float(t[0]), float(t[1])))
    return devs


def printed_strains(text):
    """Largest printed strain (a fraction) of layer A and of layer B."""
    sa = sb = 0.0
    for line in text.split("\n"):
        m = re.fullmatch(r"\s+[12]\s+\S+\s+\S+\s+(\S+) %\s+(\S+) %", line)
        if m:
            sa, sb = max(sa, abs(float(m.group(1)) / 100)), max(sb, abs(float(m.group(2)) / 100))
    return sa, sb


def layer_distance_change(orig, frac_new, cell_new, cutoff=5.0):
    """Largest |d_new / d - 1| over pairs of a layer and in-plane translations."""
    f0 = orig.get_scaled_positions(wrap=False)
    c0 = np.array(orig.cell)
    worst = 0.0
    for n1 in (-1, 0, 1):
        for n2 in (-1, 0, 1):
            shift = np.array([n1, n2, 0.0])
            d0 = (f0[None, :, :] + shift - f0[:, None, :]) @ c0
            d1 = (frac_new[None, :, :] + shift - frac_new[:, None, :]) @ cell_new
            l0, l1 = np.linalg.norm(d0, axis=2), np.linalg.norm(d1, axis=2)
            mask = (l0 > 1e-6) & (l0 < cutoff)
            if mask.any():
                worst = max(worst, float(np.abs(l1[mask] / l0[mask] - 1).max()))
    return worst


def pairs(cellfit, orthofit, cellgrow, plystak, examples):
    with tempfile.TemporaryDirectory() as d:
        runs = run_matchers(cellfit, orthofit, examples, d)
        total = crossed = 0
        # cellfit takes the square roots of its supercell factors in single
        # precision, so its printed deviation can be short of the true one by
        # a few parts in 1e8; orthofit's multiples are exact.
        for prog, parse, slack in (("cellfit", cellfit_deviations, 1e-7), ("orthofit", orthofit_deviations, 1e-12)):
            w, cells, text = runs[os.path.basename(cellfit if prog == "cellfit" else orthofit)]
            devs = parse(text)
            check(len(devs) == len([f for f in os.listdir(w) if f.startswith("TRAN_A")]), f"{prog}: deviations parsed")
            for n, (dev1, dev2) in enumerate(devs, 1):
                label = f"{prog} match {n}"
                p = os.path.join(d, f"{prog}{n}")
                os.makedirs(p)
                out = run([cellgrow, "--pair", os.path.join(w, cells[0]), os.path.join(w, f"TRAN_A{n}"),
                           os.path.join(w, cells[1]), os.path.join(w, f"TRAN_B{n}")], p)
                crossed += "crossed match" in out
                sa, sb = ase.io.read(os.path.join(p, "SUPERCELL_A.vasp"), format="vasp"), \
                    ase.io.read(os.path.join(p, "SUPERCELL_B.vasp"), format="vasp")
                for s in (sa, sb):
                    c = np.array(s.cell)
                    check(c[0, 1] == 0 and c[0, 2] == 0 and c[1, 2] == 0 and c[1, 1] > 0,
                          f"{label}: not in the standard orientation")
                la = np.linalg.norm(np.array(sa.cell), axis=1)
                lb = np.linalg.norm(np.array(sb.cell), axis=1)
                check(abs(la[0] / lb[0] - 1) <= dev1 + slack, f"{label}: vectors 1 {la[0]} {lb[0]}, deviation {dev1}")
                check(abs(la[1] / lb[1] - 1) <= dev2 + slack, f"{label}: vectors 2 {la[1]} {lb[1]}, deviation {dev2}")
                run([plystak], p, b"15\n3.3\n0 0 0\n0 0 0\n")
                st = ase.io.read(os.path.join(p, "POSCAR"), format="vasp")
                frac, cell = st.get_scaled_positions(wrap=False), np.array(st.cell)
                strain_a, strain_b = printed_strains(out)
                bound = max(dev1, dev2)
                for layer, sl, printed in ((sa, slice(0, len(sa)), strain_a), (sb, slice(len(sa), None), strain_b)):
                    change = layer_distance_change(layer, frac[sl], cell)
                    check(change <= bound + 1e-9, f"{label}: a distance changed by {change}, deviation {bound}")
                    check(change <= printed + 1e-6, f"{label}: a distance changed by {change}, printed {printed}")
                total += 1
        check(crossed > 0, "no crossed orthofit match was aligned")
        print(f"{total} matched pairs built and stacked, {crossed} crossed")


# ---- golden: the stored cellgrow cases against the exact model ------------

def golden(cases):
    sys.path.insert(0, HERE)
    import supercell_oracle
    checked = 0
    for case in sorted(os.listdir(cases)):
        c = os.path.join(cases, case)
        if not os.path.isfile(os.path.join(c, "args")):
            continue
        with open(os.path.join(c, "expected", "status")) as f:
            if f.read().strip() != "0":
                continue
        args = open(os.path.join(c, "args")).read().split("\n")[:-1]
        keep = "--keep-orientation" in args
        pos = [a for a in args if not a.startswith("-")]
        if "--pair" in args or len(pos) != 3:
            continue  # pair cases are derived by hand from the exchange rule
        cell, tran, out = (os.path.join(c, "in", pos[0]), os.path.join(c, "in", pos[1]),
                           os.path.join(c, "expected", "files", pos[2]))
        want = supercell_oracle.supercell_text(open(cell).read(), open(tran).read(), keep)
        check(open(out).read() == want, f"golden case {case}: expected file differs from the exact model")
        checked += 1
    check(checked > 0, "no golden cellgrow case checked")


def main():
    mode, args = sys.argv[1], sys.argv[2:]
    {"readers": readers, "supercells": supercells, "pairs": pairs, "golden": golden}[mode](*args)
    if FAILURES:
        sys.exit(f"{len(FAILURES)} check(s) failed")
    print("ok")


if __name__ == "__main__":
    main()
