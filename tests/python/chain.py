"""The programs run as a user runs them: latticefit's CSV and matrix files,
cellgrow --pair, plystak with its answers on standard input, shiftscan."""
import csv
import os
import subprocess

from ase.io import read


class Programs:
    def __init__(self, bindir):
        self.latticefit, self.cellgrow, self.plystak, self.shiftscan = (
            os.path.abspath(os.path.join(bindir, p, p)) for p in ("latticefit", "cellgrow", "plystak", "shiftscan"))


def run(argv, cwd, stdin=None):
    r = subprocess.run(argv, cwd=cwd, input=stdin, capture_output=True, text=True)
    if r.returncode != 0:
        raise RuntimeError(f"{argv}: exit {r.returncode}: {r.stderr}")
    return r


def latticefit_rows(programs, cell_a, cell_b, args, out):
    """latticefit's CSV (columns, rows as texts), its matrix files in out."""
    os.makedirs(out, exist_ok=True)
    csv_path = os.path.join(out, "matches.csv")
    run([programs.latticefit, *args, "--out", out, "--csv", csv_path, cell_a, cell_b], out)
    with open(csv_path, newline="") as f:
        table = list(csv.reader(f))
    return table[0], table[1:]


def built_pair(programs, cell_a, tran_a, cell_b, tran_b, work, strain_on="both"):
    """cellgrow --pair in work: SUPERCELL_A.vasp and SUPERCELL_B.vasp."""
    os.makedirs(work, exist_ok=True)
    run([programs.cellgrow, "--pair", "--strain-on", strain_on, os.path.abspath(cell_a), os.path.abspath(tran_a),
         os.path.abspath(cell_b), os.path.abspath(tran_b)], work)


def stacked(programs, work, vacuum, distance, origin_a, origin_b):
    """plystak in work with its four answers: the POSCAR read back by ASE."""
    answers = f"{vacuum!r}\n{distance!r}\n" + " ".join(map(repr, origin_a)) + "\n" + " ".join(map(repr, origin_b)) + "\n"
    run([programs.plystak], work, stdin=answers)
    return read(os.path.join(work, "POSCAR"), format="vasp")


def scanned(programs, work, vacuum, distance, grid, tran_a, tran_b):
    """shiftscan in work over the registry cell: its table's rows and each
    image read back by ASE, in the table's order."""
    run([programs.shiftscan, "--vacuum", repr(vacuum), "--distance", repr(distance), "--grid", f"{grid[0]}x{grid[1]}",
         "--tran", os.path.abspath(tran_a), os.path.abspath(tran_b), "--out", "shifts", "SUPERCELL_A.vasp",
         "SUPERCELL_B.vasp"], work)
    with open(os.path.join(work, "shifts", "shifts.csv"), newline="") as f:
        rows = list(csv.DictReader(f))
    images = [read(os.path.join(work, "shifts", f"shift_{r['i']}_{r['j']}", "POSCAR"), format="vasp") for r in rows]
    return rows, images
