"""The pictures of the documentation are what the programs write now for the
example cells with the commands below; `check` fails when one is stale,
`write` makes them again.

  latticefit --write 0 --plot latticefit_plot.svg --draw 1 latticefit_draw.svg \\
      02_Graphene_POSCAR 02_MoS2_POSCAR
  shiftscan SUPERCELL_A.vasp SUPERCELL_B.vasp --vacuum 15 --distance 3.3 \\
      --tran TRAN_A1 TRAN_B1 --plot shiftscan_map.svg

(docs/latticefit_plot.svg, docs/latticefit_draw.svg, docs/shiftscan_map.svg;
TRAN_A1 and TRAN_B1 are the matrices of the example supercells, sqrt7 x
sqrt7 graphene on 2 x 2 MoS2.)
"""
import os
import shutil
import subprocess
import sys
import tempfile

TRAN_A1 = "# TRANSFORMATION  MATRIX\n   1   3   0\n  -3  -2   0\n   0   0   1\n"
TRAN_B1 = "# TRANSFORMATION  MATRIX\n   2   0   0\n   0   2   0\n   0   0   1\n"
# program, the example cells it reads, its arguments, the pictures it writes
RUNS = [
    ("latticefit", ["02_Graphene_POSCAR", "02_MoS2_POSCAR"],
     ["--write", "0", "--plot", "latticefit_plot.svg", "--draw", "1", "latticefit_draw.svg", "02_Graphene_POSCAR",
      "02_MoS2_POSCAR"], ["latticefit_plot.svg", "latticefit_draw.svg"]),
    ("shiftscan", ["SUPERCELL_A.vasp", "SUPERCELL_B.vasp"],
     ["SUPERCELL_A.vasp", "SUPERCELL_B.vasp", "--vacuum", "15", "--distance", "3.3", "--tran", "TRAN_A1", "TRAN_B1",
      "--plot", "shiftscan_map.svg"], ["shiftscan_map.svg"]),
]


def main():
    if len(sys.argv) != 5 or sys.argv[1] not in ("check", "write"):
        sys.exit("usage: pictures.py check|write ROOT LATTICEFIT SHIFTSCAN")
    mode, root = sys.argv[1], sys.argv[2]
    programs = {"latticefit": os.path.abspath(sys.argv[3]), "shiftscan": os.path.abspath(sys.argv[4])}
    stale = []
    for program, cells, args, pictures in RUNS:
        with tempfile.TemporaryDirectory() as d:
            for c in cells:
                shutil.copy(os.path.join(root, "examples", c), d)
            for name, text in (("TRAN_A1", TRAN_A1), ("TRAN_B1", TRAN_B1)):
                with open(os.path.join(d, name), "w") as f:
                    f.write(text)
            subprocess.run([programs[program]] + args, cwd=d, check=True, stdout=subprocess.DEVNULL)
            for p in pictures:
                made, kept = os.path.join(d, p), os.path.join(root, "docs", p)
                if mode == "write":
                    shutil.copy(made, kept)
                elif not os.path.exists(kept) or open(made, "rb").read() != open(kept, "rb").read():
                    stale.append(kept)
    if stale:
        sys.exit("stale: " + ", ".join(stale) + "; remake them with: /usr/bin/python3 tests/docs/pictures.py write "
                 ". build-test/latticefit/latticefit build-test/shiftscan/shiftscan")
    print("the pictures are current" if mode == "check" else "written")


if __name__ == "__main__":
    main()
