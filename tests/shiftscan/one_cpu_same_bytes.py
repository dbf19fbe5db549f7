#!/usr/bin/python3
"""shiftscan writes the same bytes on one CPU as on all the CPUs the process
may use: a twisted graphene bilayer (2,884 atoms, enough rows for the crew to
share the contact's searches) and the example graphene/MoS2 pair, scanned
over the registry cell and over the whole supercell.

Usage: one_cpu_same_bytes.py LATTICEFIT CELLFIT CELLGROW SHIFTSCAN EXAMPLES
"""
import os
import re
import subprocess
import sys
import tempfile


def run(cmd, cwd):
    r = subprocess.run(cmd, cwd=cwd, capture_output=True, text=True)
    if r.returncode != 0:
        sys.exit(f"{' '.join(cmd)} failed ({r.returncode}): {r.stderr}")
    return r.stdout


def tree(top):
    """Every file under top by its relative name, with its bytes."""
    out = {}
    for base, _, files in os.walk(top):
        for f in files:
            path = os.path.join(base, f)
            with open(path, "rb") as h:
                out[os.path.relpath(path, top)] = h.read()
    return out


def one_cpu():
    """The first CPU this process may run on."""
    return str(min(os.sched_getaffinity(0)))


def main(latticefit, cellfit, cellgrow, shiftscan, examples):
    failures = []
    if len(os.sched_getaffinity(0)) < 2:
        print("warning: one CPU only; both runs take one thread")
    with tempfile.TemporaryDirectory() as top:
        graphene = os.path.join(examples, "02_Graphene_POSCAR")
        mos2 = os.path.join(examples, "02_MoS2_POSCAR")
        twisted = os.path.join(top, "twisted")
        os.mkdir(twisted)
        run([latticefit, "--max-strain", "1e-9", "--twist", "2:2.2", "--max-area", "4000", "--write", "1",
             graphene, graphene], twisted)
        run([cellgrow, "--pair", graphene, "TRAN_A1", graphene, "TRAN_B1"], twisted)
        example = os.path.join(top, "example")
        os.mkdir(example)
        for cell in (graphene, mos2):  # cellfit reads its two cells by name in its directory
            with open(cell, "rb") as src, open(os.path.join(example, os.path.basename(cell)), "wb") as dst:
                dst.write(src.read())
        run([cellfit], example)
        run([cellgrow, "--pair", graphene, "TRAN_A1", mos2, "TRAN_B1"], example)
        for d in (twisted, example):
            for name, extra in (("registry", ["--tran", "TRAN_A1", "TRAN_B1", "--grid", "3x3"]),
                                ("supercell", ["--grid", "3x2"])):
                args = ["SUPERCELL_A.vasp", "SUPERCELL_B.vasp", "--vacuum", "15", "--distance", "3.3"] + extra
                run([shiftscan] + args + ["-o", name + "_all"], d)
                run(["taskset", "-c", one_cpu(), shiftscan] + args + ["-o", name + "_one"], d)
                all_cpus, one = tree(os.path.join(d, name + "_all")), tree(os.path.join(d, name + "_one"))
                label = f"{os.path.basename(d)} over the {name} cell"
                if not all_cpus or all_cpus != one:
                    differ = sorted(k for k in set(all_cpus) | set(one) if all_cpus.get(k) != one.get(k))
                    failures.append(f"{label}: files differ between one CPU and all: {differ[:5]}")
                table = all_cpus.get("shifts.csv", b"").decode()
                if not re.search(r"\n0,0,.*,\d+\.\d{6},", table):
                    failures.append(f"{label}: no closest distance in shifts.csv")
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(*map(os.path.abspath, sys.argv[1:6])))
