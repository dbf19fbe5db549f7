"""The pictures of the documentation, docs/latticefit_plot.svg and
docs/latticefit_draw.svg, are what latticefit writes now for the example
cells with the command below; `check` fails when one is stale, `write`
makes them again.

  latticefit --write 0 --plot latticefit_plot.svg --draw 1 latticefit_draw.svg \\
      02_Graphene_POSCAR 02_MoS2_POSCAR
"""
import os
import shutil
import subprocess
import sys
import tempfile

CELLS = ["02_Graphene_POSCAR", "02_MoS2_POSCAR"]
PICTURES = ["latticefit_plot.svg", "latticefit_draw.svg"]


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in ("check", "write"):
        sys.exit("usage: pictures.py check|write ROOT LATTICEFIT")
    mode, root, latticefit = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
    stale = []
    with tempfile.TemporaryDirectory() as d:
        for c in CELLS:
            shutil.copy(os.path.join(root, "examples", c), d)
        subprocess.run([latticefit, "--write", "0", "--plot", PICTURES[0], "--draw", "1", PICTURES[1]] + CELLS,
                       cwd=d, check=True, stdout=subprocess.DEVNULL)
        for p in PICTURES:
            made, kept = os.path.join(d, p), os.path.join(root, "docs", p)
            if mode == "write":
                shutil.copy(made, kept)
            elif not os.path.exists(kept) or open(made, "rb").read() != open(kept, "rb").read():
                stale.append(kept)
    if stale:
        sys.exit("stale: " + ", ".join(stale) + "; remake them with: /usr/bin/python3 tests/docs/pictures.py write "
                 ". build-test/latticefit/latticefit")
    print("the pictures are current" if mode == "check" else "written")


if __name__ == "__main__":
    main()
