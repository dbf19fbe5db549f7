#!/usr/bin/python3
"""shiftscan as a whole program, against plystak and against ASE and pymatgen
(Debian's python3-ase and python3-pymatgen, through /usr/bin/python3).

Usage: scan_test.py CELLFIT ORTHOFIT CELLGROW PLYSTAK SHIFTSCAN EXAMPLES

For three pairs built by the matchers and cellgrow --pair (graphene on MoS2,
the sqrt7 cell on 2 x 2; black P on rectangular graphene, a crossed match;
a 1 x 1 graphene homobilayer):
  - image (0, 0) is byte for byte plystak's POSCAR with origins 0 0 0 / 0 0 0;
  - every image is byte for byte plystak's POSCAR fed the table's B off_centre;
  - shifting B by either basis vector of the registry cell the program
    reports gives the unshifted structure moved as a whole (atom positions
    modulo the lattice), half of one does not;
  - the table's closest A-B distance is what ASE finds with periodic images;
  - ASE and pymatgen read the multi-frame file as N x M frames with one
    cell, frame k holding the atoms of image k;
  - a write refused half-way leaves no scan and no temporary behind.
On the inputs of plystak's own golden runs (CR LF, Cartesian, selective
dynamics, scale factors, layers across the face, a misfit warning), every
image of a small scan is plystak's POSCAR too, and shiftscan gives plystak's
warnings once in its own name.
Missing modules are a failure, never a skip.
"""
import csv
import fractions
import os
import re
import resource
import signal
import subprocess
import sys
import tempfile
import warnings

try:
    import numpy as np
    import ase.io
    from pymatgen.io.vasp.outputs import Xdatcar
except ImportError as exc:
    sys.exit(f"scan_test: {exc}; install python3-ase and python3-pymatgen (Debian) for /usr/bin/python3")

warnings.filterwarnings("ignore")
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from checks import FAILURES, check, run  # noqa: E402

VACUUM, DIST = "15", "3.3"
IDENTITY = "# TRANSFORMATION  MATRIX\n   1   0   0\n   0   1   0\n   0   0   1\n"


def plystak_poscar(plystak, d, off_b):
    """The POSCAR plystak writes in d with origin 0 0 0 for A and off_b for B."""
    run([plystak], d, f"{VACUUM}\n{DIST}\n0 0 0\n{off_b}\n".encode())
    with open(os.path.join(d, "POSCAR"), "rb") as f:
        return f.read()


def registry_vectors(report):
    """The two basis vectors of the registry cell as the report prints them."""
    m = re.search(r"vectors \(([^,]+), ([^)]+)\) and \(([^,]+), ([^)]+)\)", report)
    if not m:
        raise RuntimeError("no registry cell vectors in the report:\n" + report)
    f = [fractions.Fraction(x) for x in m.groups()]
    return (f[0], f[1]), (f[2], f[3])


def same_up_to_translation(p, q, layer_sizes, tol=1e-7):
    """True when structure q is structure p moved as a whole: the same cell and
    species, and one translation maps every atom of p onto an atom of q of the
    same species and layer, modulo the lattice."""
    if not np.allclose(p.cell, q.cell, atol=1e-12) or p.get_chemical_symbols() != q.get_chemical_symbols():
        return False
    fp, fq = p.get_scaled_positions(wrap=False), q.get_scaled_positions(wrap=False)
    label = [(s, 0 if i < layer_sizes[0] else 1) for i, s in enumerate(p.get_chemical_symbols())]
    for k in range(len(q)):
        if label[k] != label[0]:
            continue
        t = fq[k] - fp[0]
        moved = fp + t
        ok = True
        for i in range(len(p)):
            d = fq - moved[i]
            d -= np.round(d)
            near = np.where(np.all(np.abs(d) < tol, axis=1))[0]
            if not any(label[j] == label[i] for j in near):
                ok = False
                break
        if ok:
            return True
    return False


def read_table(path):
    with open(path, newline="") as f:
        return list(csv.DictReader(f))


def same_as_plystak(name, plystak, d, out, rows):
    """Image (0, 0) and every other image of the scan in d/out are plystak's."""
    with open(os.path.join(d, out, "shift_0_0", "POSCAR"), "rb") as f:
        check(f.read() == plystak_poscar(plystak, d, "0 0 0"), f"{name}: image (0, 0) is not plystak's POSCAR")
    for r in rows:
        with open(os.path.join(d, out, f"shift_{r['i']}_{r['j']}", "POSCAR"), "rb") as f:
            image = f.read()
        check(image == plystak_poscar(plystak, d, r["b_off_centre"]),
              f"{name}: image {r['i']},{r['j']} differs from plystak fed '{r['b_off_centre']}'")


def scan_pair(name, tools, d, tran, grid, layer_sizes, expect_registries):
    cellgrow, plystak, shiftscan = tools["cellgrow"], tools["plystak"], tools["shiftscan"]
    n, m = grid
    report = run([shiftscan, "SUPERCELL_A.vasp", "SUPERCELL_B.vasp", "--vacuum", VACUUM, "--distance", DIST,
                  "--tran", tran[0], tran[1], "--grid", f"{n}x{m}", "--images", "frames.xdatcar"], d)
    check(f"registry cell: 1/{expect_registries} of the supercell" in report,
          f"{name}: registry cell size in the report:\n{report}")
    rows = read_table(os.path.join(d, "shifts", "shifts.csv"))
    check([(int(r["i"]), int(r["j"])) for r in rows] == [(i, j) for i in range(n) for j in range(m)],
          f"{name}: table rows are not the grid in order")

    same_as_plystak(name, plystak, d, "shifts", rows)

    # Over B's whole supercell the shifts are i/N, j/M, and the images are
    # plystak's all the same.
    run([shiftscan, "SUPERCELL_A.vasp", "SUPERCELL_B.vasp", "--vacuum", VACUUM, "--distance", DIST,
         "--tran", tran[0], tran[1], "--over", "supercell", "--grid", f"{m}x{n}", "-o", "whole"], d)
    whole = read_table(os.path.join(d, "whole", "shifts.csv"))
    check([(float(r["shift_1"]), float(r["shift_2"])) for r in whole] ==
          [(i / m, j / n) for i in range(m) for j in range(n)], f"{name}: --over supercell shifts")
    same_as_plystak(name + " --over supercell", plystak, d, "whole", whole)

    # The table's shift is how far B's atoms moved from image (0, 0), in
    # fractions and in Angstrom of the written cell.
    base = ase.io.read(os.path.join(d, "shifts", "shift_0_0", "POSCAR"), format="vasp")
    na = layer_sizes[0]
    for r in rows:
        at = ase.io.read(os.path.join(d, "shifts", f"shift_{r['i']}_{r['j']}", "POSCAR"), format="vasp")
        moved = at.get_scaled_positions(wrap=False)[na:] - base.get_scaled_positions(wrap=False)[na:]
        s = np.array([float(r["shift_1"]), float(r["shift_2"]), 0.0])
        check(np.allclose(moved, s, atol=1e-12, rtol=0), f"{name}: B of image {r['i']},{r['j']} moved by {moved[0]}")
        check(np.allclose([float(r["dx"]), float(r["dy"])], (s @ np.array(at.cell))[:2], atol=1e-12, rtol=0),
              f"{name}: dx, dy of image {r['i']},{r['j']}")

    # Shifts by the registry cell's vectors repeat the registry; half of one
    # does not.
    for k, vec in enumerate(registry_vectors(report)):
        for factor, equal in ((1, True), (fractions.Fraction(1, 2), False)):
            off = " ".join(repr(float(-factor * c)) for c in vec) + " 0"
            plystak_poscar(plystak, d, off)
            shifted = ase.io.read(os.path.join(d, "POSCAR"), format="vasp")
            check(same_up_to_translation(base, shifted, layer_sizes) == equal,
                  f"{name}: {factor} x registry vector {k + 1} {'should' if equal else 'should not'} "
                  "give the same structure up to a translation")

    # The closest A-B distance, by ASE with periodic images.
    for r in rows:
        at = ase.io.read(os.path.join(d, "shifts", f"shift_{r['i']}_{r['j']}", "POSCAR"), format="vasp")
        dist = at.get_all_distances(mic=True)[:na, na:].min()
        check(abs(float(r["closest_ab"]) - dist) <= 5.0000001e-7,
              f"{name}: closest A-B distance {r['closest_ab']} of image {r['i']},{r['j']}, ASE finds {dist}")

    # The multi-frame file, read by ASE and pymatgen.
    frames = ase.io.read(os.path.join(d, "frames.xdatcar"), index=":", format="vasp-xdatcar")
    check(len(frames) == n * m, f"{name}: ASE reads {len(frames)} frames, expected {n * m}")
    xd = Xdatcar(os.path.join(d, "frames.xdatcar"))
    check(len(xd.structures) == n * m, f"{name}: pymatgen reads {len(xd.structures)} frames, expected {n * m}")
    for k, r in enumerate(rows[:len(frames)]):
        at = ase.io.read(os.path.join(d, "shifts", f"shift_{r['i']}_{r['j']}", "POSCAR"), format="vasp")
        check(np.allclose(frames[k].cell, at.cell, atol=1e-12) and
              np.allclose(xd.structures[k].lattice.matrix, at.cell, atol=1e-12), f"{name}: cell of frame {k + 1}")
        check(frames[k].get_chemical_symbols() == at.get_chemical_symbols(), f"{name}: species of frame {k + 1}")
        check(np.allclose(frames[k].get_scaled_positions(wrap=False), at.get_scaled_positions(wrap=False),
                          atol=1e-12), f"{name}: ASE positions of frame {k + 1}")
        if k < len(xd.structures):
            check(np.allclose(xd.structures[k].frac_coords, at.get_scaled_positions(wrap=False), atol=1e-12),
                  f"{name}: pymatgen positions of frame {k + 1}")


def failed_write(name, shiftscan, d):
    """A write that fails half-way (a file size limit, the signal ignored, so
    the write itself is refused) leaves neither the scan nor a temporary, and
    names the file by its place."""
    def limit():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (1000, 1000))
    before = sorted(os.listdir(d))
    r = subprocess.run([shiftscan, "SUPERCELL_A.vasp", "SUPERCELL_B.vasp", "--vacuum", VACUUM, "--distance", DIST,
                        "--grid", "2", "-o", "cut", "--images", "cut.xdatcar"], cwd=d, preexec_fn=limit,
                       capture_output=True)
    check(r.returncode == 1, f"{name}: a failed write exits {r.returncode}")
    check(r.stderr.decode().startswith("shiftscan: cannot write cut/shift_0_0/POSCAR: "),
          f"{name}: a failed write reports {r.stderr!r}")
    check(sorted(os.listdir(d)) == before, f"{name}: a failed write leaves {sorted(set(os.listdir(d)) - set(before))}")


def left_handed(path):
    """Whether the lattice records of a cell file are left-handed."""
    with open(path, "rb") as f:
        records = f.read().split(b"\n")
    scale = float(records[1].split()[0])
    lattice = np.array([[float(x) for x in r.replace(b",", b" ").split()[:3]] for r in records[2:5]])
    return bool(np.linalg.det(lattice) < 0) and scale != 0


def reverse_vector3(path):
    """Rewrites the cell file with vector 3 (record 5) reversed."""
    with open(path, "rb") as f:
        records = f.read().split(b"\n")
    end = b"\r" if records[4].endswith(b"\r") else b""
    v = [-float(x) for x in records[4].replace(b",", b" ").split()[:3]]
    records[4] = ("  " + "  ".join(repr(x) for x in v)).encode() + end
    with open(path, "wb") as f:
        f.write(b"\n".join(records))


def refused_left_handed(shiftscan, d, answers, label, name):
    """shiftscan refuses the pair with the left-handed layer `name` in one
    line, status 1, and writes nothing; the layer is then reversed."""
    before = sorted(os.listdir(d))
    scan = subprocess.run([shiftscan, "SUPERCELL_A.vasp", "SUPERCELL_B.vasp", "--vacuum", answers[0],
                           "--distance", answers[1], "--grid", "2"], cwd=d, capture_output=True)
    lines = scan.stderr.decode().splitlines()
    check(scan.returncode == 1 and len(lines) == 1 and lines[0].startswith(f"shiftscan: {name}, lines 3 to 5: "
                                                                           "the cell is left-handed"),
          f"{label}: left-handed {name} not refused: status {scan.returncode}, {lines}")
    check(sorted(os.listdir(d)) == before, f"{label}: the refusal left {sorted(os.listdir(d))}")
    reverse_vector3(os.path.join(d, name))


def plystak_cases(plystak, shiftscan, golden):
    """On the inputs of plystak's golden runs that answer 0 0 0 for A (CR LF
    records, Cartesian positions, selective dynamics, scale factors and
    volumes, layers across the cell's face, wide lattices, a misfit), every
    image of a 2 x 2 scan over the supercell is plystak's POSCAR for its B
    origin, and shiftscan's standard error is plystak's warnings, once each.
    A left-handed layer would be stacked turned over: shiftscan refuses it in
    one line and writes nothing; the pair is then compared with that layer's
    vector 3 reversed (right-handed, its in-plane cell as it was)."""
    seen = warned = refused = 0
    for case in sorted(os.listdir(golden)):
        folder = os.path.join(golden, case)
        try:
            with open(os.path.join(folder, "expected", "status")) as f:
                ok = f.read().strip() == "0"
            with open(os.path.join(folder, "stdin"), "rb") as f:
                answers = [line.strip() for line in f.read().decode().splitlines() if line.strip()]
        except FileNotFoundError:
            continue
        inputs = [os.path.join(folder, "in", n) for n in ("SUPERCELL_A.vasp", "SUPERCELL_B.vasp")]
        plain = all(os.path.isfile(p) and os.path.getsize(p) < 100000 for p in inputs) and not os.path.exists(
            os.path.join(folder, "setup"))
        if not ok or len(answers) != 4 or answers[2] != "0 0 0" or not plain:
            continue
        with tempfile.TemporaryDirectory() as d:
            for n in os.listdir(os.path.join(folder, "in")):
                with open(os.path.join(folder, "in", n), "rb") as src, open(os.path.join(d, n), "wb") as dst:
                    dst.write(src.read())
            for n in ("SUPERCELL_A.vasp", "SUPERCELL_B.vasp"):
                if left_handed(os.path.join(d, n)):
                    refused_left_handed(shiftscan, d, answers, f"plystak case {case}", n)
                    refused += 1
            scan = subprocess.run([shiftscan, "SUPERCELL_A.vasp", "SUPERCELL_B.vasp", "--vacuum", answers[0],
                                   "--distance", answers[1], "--grid", "2"], cwd=d, capture_output=True)
            check(scan.returncode == 0, f"plystak case {case}: shiftscan exited {scan.returncode}")
            rows = read_table(os.path.join(d, "shifts", "shifts.csv"))
            seen += 1
            first = subprocess.run([plystak], cwd=d, input=f"{answers[0]}\n{answers[1]}\n0 0 0\n0 0 0\n".encode(),
                                   capture_output=True)
            # plystak's warnings on the pair, each once for the whole scan of 4 images, in shiftscan's name.
            said = [line.replace("plystak: ", "shiftscan: ", 1) for line in first.stderr.decode().splitlines()]
            check(scan.stderr.decode().splitlines() == said,
                  f"plystak case {case}: shiftscan warned {scan.stderr!r} where plystak warned {first.stderr!r}")
            warned += bool(said)
            for r in rows:
                with open(os.path.join(d, "shifts", f"shift_{r['i']}_{r['j']}", "POSCAR"), "rb") as f:
                    image = f.read()
                run([plystak], d, f"{answers[0]}\n{answers[1]}\n0 0 0\n{r['b_off_centre']}\n".encode())
                with open(os.path.join(d, "POSCAR"), "rb") as f:
                    check(image == f.read(), f"plystak case {case}: image {r['i']},{r['j']} is not plystak's POSCAR")
    check(seen >= 5, f"only {seen} of plystak's golden cases fit the comparison: the check would prove little")
    check(warned >= 1, "none of plystak's golden cases that fit gives a warning: the warnings went unchecked")
    check(refused >= 1, "none of plystak's golden cases that fit has a left-handed layer: the refusal went unchecked")


def main(cellfit, orthofit, cellgrow, plystak, shiftscan, examples):
    cellfit, orthofit, cellgrow, plystak, shiftscan, examples = map(
        os.path.abspath, (cellfit, orthofit, cellgrow, plystak, shiftscan, examples))
    tools = {"cellgrow": cellgrow, "plystak": plystak, "shiftscan": shiftscan}
    pairs = [
        # name, matcher, its two cells, match number, grid, layer sizes, registries
        ("graphene_on_MoS2_7_4", cellfit, ("02_Graphene_POSCAR", "02_MoS2_POSCAR"), 1, (3, 2), (14, 12), 28),
        ("blackP_on_graphene_crossed", orthofit, ("03_black_P_POSCAR", "03_Graphene_POSCAR_rect"), 11, (2, 3),
         None, None),
    ]
    with tempfile.TemporaryDirectory() as top:
        for name, matcher, cells, match, grid, sizes, registries in pairs:
            d = os.path.join(top, name)
            os.mkdir(d)
            for c in cells:
                with open(os.path.join(examples, c)) as src, open(os.path.join(d, c), "w") as dst:
                    dst.write(src.read())
            run([matcher], d)
            tran = (f"TRAN_A{match}", f"TRAN_B{match}")
            out = run([cellgrow, "--pair", cells[0], tran[0], cells[1], tran[1]], d)
            if sizes is None:  # the crossed match: sizes from the supercells, registries from the diagonals
                check("crossed match" in out, f"{name}: match {match} was expected to be crossed")
                a = ase.io.read(os.path.join(d, "SUPERCELL_A.vasp"), format="vasp")
                b = ase.io.read(os.path.join(d, "SUPERCELL_B.vasp"), format="vasp")
                sizes = (len(a), len(b))
                diag = []
                for t in tran:
                    with open(os.path.join(d, t)) as f:
                        rows = [list(map(int, line.split())) for line in f.readlines()[1:3]]
                    diag.append((rows[0][0], rows[1][1]))
                # B's axes are exchanged in its supercell: A's axis 1 meets B's axis 2.
                registries = np.lcm(diag[0][0], diag[1][1]) * np.lcm(diag[0][1], diag[1][0])
            scan_pair(name, tools, d, tran, grid, sizes, int(registries))
            failed_write(name, shiftscan, d)
        d = os.path.join(top, "graphene_homobilayer")
        os.mkdir(d)
        with open(os.path.join(d, "TRAN_1"), "w") as f:
            f.write(IDENTITY)
        cell = os.path.join(examples, "02_Graphene_POSCAR")
        run([cellgrow, "--pair", cell, "TRAN_1", cell, "TRAN_1"], d)
        scan_pair("graphene_homobilayer", tools, d, ("TRAN_1", "TRAN_1"), (3, 3), (2, 2), 1)
    plystak_cases(plystak, shiftscan, os.path.join(os.path.dirname(examples), "tests", "golden", "cases", "plystak"))
    if FAILURES:
        print(f"{len(FAILURES)} check(s) failed")
        return 1
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 7:
        sys.exit(__doc__)
    sys.exit(main(*sys.argv[1:]))
