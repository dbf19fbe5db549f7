"""The Python package's rows of the bench/run table, measured in this run.

  - plystak.match on graphene/MoS2 at 400 A^2 and ZSL's largest strain (the
    limit latticefit_bench found), the cells already in memory as ASE Atoms:
    the median of 20 calls after 3, beside the latticefit program on the same
    files (latticefit_bench's hyperfine median, start-up included) and beside
    pymatgen's ZSLGenerator called from Python (latticefit_bench's timing)
  - plystak.build of graphene 700 x 700 (980000 atoms) over MoS2 545 x 545
    (891075 atoms), from the unit cells in memory to the structure, beside
    the programs' chain cellgrow --pair then plystak with its answers (files
    written and read); with --quick 220 x 220 over 171 x 171; medians of 3
    runs after 1

Usage: /usr/bin/python3 python_bench.py BUILD_DIR RESULTS_DIR QUICK(0|1)
"""
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def timed(call, runs, warm):
    for _ in range(warm):
        call()
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        call()
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def median(path):
    with open(path) as f:
        return json.load(f)["results"][0]["median"]


def verdict(ok):
    return "met" if ok else "NOT met"


def match_rows(plystak, res):
    from ase.io import read
    a = read(os.path.join(ROOT, "examples", "02_Graphene_POSCAR"), format="vasp")
    b = read(os.path.join(ROOT, "examples", "02_MoS2_POSCAR"), format="vasp")
    with open(os.path.join(res, "zsl-graphene_MoS2.json")) as f:
        zsl = json.load(f)
    strain = zsl["worst_strain"]
    t = timed(lambda: plystak.match(a, b, max_strain=strain, max_area=400), 20, 3)
    program = median(os.path.join(res, "lf-zsl-graphene_MoS2.json"))
    return [(f"plystak.match graphene_MoS2, 400 A^2, strain {strain:.4f}", f"{t * 1e3:.2f} ms",
             f"latticefit program {program * 1e3:.2f} ms", f"{t / program:.2f}x program", "<= 2x program",
             verdict(t <= 2 * program)),
            ("plystak.match beside pymatgen's ZSLGenerator", f"{t * 1e3:.2f} ms", f"ZSL {zsl['seconds']:.2f} s",
             f"{zsl['seconds'] / t:.0f}x faster", ">= 500x", verdict(zsl["seconds"] / t >= 500))]


def build_rows(plystak, build, quick):
    from ase.io import read
    na, nb = (220, 171) if quick else (700, 545)
    graphene = os.path.join(ROOT, "examples", "02_Graphene_POSCAR")
    mos2 = os.path.join(ROOT, "examples", "02_MoS2_POSCAR")
    a, b = read(graphene, format="vasp"), read(mos2, format="vasp")
    ma = [[na, 0, 0], [0, na, 0], [0, 0, 1]]
    mb = [[nb, 0, 0], [0, nb, 0], [0, 0, 1]]
    with tempfile.TemporaryDirectory() as work:
        for name, m in (("TRAN_A", ma), ("TRAN_B", mb)):
            with open(os.path.join(work, name), "w") as f:
                f.write("# TRANSFORMATION  MATRIX\n" + "".join(" ".join(map(str, r)) + "\n" for r in m))
        cellgrow, stack = (os.path.abspath(os.path.join(build, p, p)) for p in ("cellgrow", "plystak"))

        def chain():
            subprocess.run([cellgrow, "--pair", graphene, "TRAN_A", mos2, "TRAN_B"], cwd=work, check=True,
                           stdout=subprocess.DEVNULL)
            subprocess.run([stack], cwd=work, input=b"15\n3.3\n0 0 0\n0 0 0\n", check=True, stdout=subprocess.DEVNULL)

        t_chain = timed(chain, 3, 1)
        atoms = len(read(os.path.join(work, "POSCAR"), format="vasp"))
    t = timed(lambda: plystak.build(a, b, (ma, mb), vacuum=15.0, distance=3.3), 3, 1)
    return [(f"plystak.build {na}x{na} graphene over {nb}x{nb} MoS2, {atoms} atoms", f"{t:.2f} s",
             f"cellgrow --pair then plystak {t_chain:.2f} s", f"{t / t_chain:.2f}x chain", "<= 1.5x chain",
             verdict(t <= 1.5 * t_chain))]


def main(build, res, quick):
    sys.path.insert(0, os.path.join(build, "python"))
    import plystak
    rows = match_rows(plystak, res) + build_rows(plystak, build, quick == "1")
    widths = [max(len(r[i]) for r in rows) for i in range(6)]
    for r in rows:
        print("  ".join(c.ljust(w) for c, w in zip(r, widths)).rstrip())


if __name__ == "__main__":
    main(*sys.argv[1:4])
