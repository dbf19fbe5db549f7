#!/usr/bin/python3
"""Builds the golden cases of shiftscan (tests/golden/cases/shiftscan/) from
the example supercells: the inputs, arguments and setup of each case are
written here, the expected results are what the program leaves, and every
case is then checked by hand before it is committed.

Usage: make_shiftscan_cases.py SHIFTSCAN
"""
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", "..", ".."))
CASES = os.path.join(ROOT, "tests", "golden", "cases", "shiftscan")
EXAMPLES = os.path.join(ROOT, "examples")


def matrix(rows):
    return "# TRANSFORMATION  MATRIX\n" + "".join("".join(f"{v:4d}" for v in r) + "\n" for r in rows)


SQRT7 = matrix([(1, 3, 0), (-3, -2, 0), (0, 0, 1)])
TWO = matrix([(2, 0, 0), (0, 2, 0), (0, 0, 1)])
UNIT = matrix([(1, 0, 0), (0, 1, 0), (0, 0, 1)])
PAIR = ["SUPERCELL_A.vasp", "SUPERCELL_B.vasp", "--vacuum", "15", "--distance", "3.3"]


def example(name):
    with open(os.path.join(EXAMPLES, name)) as f:
        return f.read()


def graphene_1x1():
    return example("02_Graphene_POSCAR")


def demo_pair(**extra):
    files = {"SUPERCELL_A.vasp": example("SUPERCELL_A.vasp"), "SUPERCELL_B.vasp": example("SUPERCELL_B.vasp"),
             "TRAN_A1": SQRT7, "TRAN_B1": TWO}
    files.update(extra)
    return files


def homobilayer(**extra):
    files = {"SUPERCELL_A.vasp": graphene_1x1(), "SUPERCELL_B.vasp": graphene_1x1()}
    files.update(extra)
    return files


def hbn(y2, z3="20.0"):
    """One hBN cell whose vector 2 has the y part y2 (its sign the in-plane handedness) and vector 3 the z
    part z3 (the sign of y2 z3 the handedness of the cell)."""
    return ("hBN monolayer\n   1.0\n  2.50  0.0  0.0\n  -1.25  " + y2 + "  0.0\n  0.0  0.0  " + z3 + "\n   B N\n"
            "   1 1\nDirect\n  0.0 0.0 0.5\n  0.333333333333 0.666666666667 0.5\n")


# name: (input files, arguments, setup script or None, user or None)
CASES_TABLE = {
    "graphene_mos2_3x3": (demo_pair(), PAIR + ["--tran", "TRAN_A1", "TRAN_B1", "--grid", "3x3", "--images",
                                               "shifts.xdatcar"], None, None),
    "homobilayer_supercell_into_empty_dir": (homobilayer(), PAIR + ["--grid", "2x1", "-o", "scan"],
                                             "mkdir scan\n", None),
    "force_replaces_earlier_scan": (homobilayer(), PAIR + ["--grid", "1", "--force"],
                                    "mkdir -p shifts/shift_5_5\necho old > shifts/shifts.csv\n"
                                    "echo old > shifts/shift_5_5/POSCAR\n", None),
    # an earlier scan with a file of the user's, or a result computed in an
    # image's directory: --force replaces only what a scan writes
    "force_keeps_a_scan_with_other_files": (homobilayer(), PAIR + ["--grid", "1", "--force"],
                                            "mkdir -p shifts/shift_5_5\necho old > shifts/shifts.csv\n"
                                            "echo old > shifts/shift_5_5/POSCAR\necho mine > shifts/notes.txt\n",
                                            None),
    "force_keeps_a_scan_with_results": (homobilayer(), PAIR + ["--grid", "1", "--force"],
                                        "mkdir -p shifts/shift_5_5\necho old > shifts/shifts.csv\n"
                                        "echo old > shifts/shift_5_5/POSCAR\necho energy > shifts/shift_5_5/OUTCAR\n",
                                        None),
    "dir_not_empty": (homobilayer(), PAIR, "mkdir shifts\necho mine > shifts/notes.txt\n", None),
    "dir_is_a_file": (homobilayer(), PAIR, "echo mine > shifts\n", None),
    # a symlink stands for the directory it names: the scan goes there and
    # the link stays, also when it names nothing yet or an earlier scan
    "dir_is_a_symlink_to_a_directory": (homobilayer(), PAIR + ["--grid", "2x1", "-o", "scan"],
                                        "mkdir results\nln -s results scan\n", None),
    "dir_is_a_dangling_symlink": (homobilayer(), PAIR + ["--grid", "1", "-o", "scan"], "ln -s results scan\n", None),
    "force_replaces_earlier_scan_through_symlink": (homobilayer(), PAIR + ["--grid", "1", "--force", "-o", "scan"],
                                                    "mkdir -p results/shift_5_5\necho old > results/shifts.csv\n"
                                                    "echo old > results/shift_5_5/POSCAR\nln -s results scan\n",
                                                    None),
    "force_refuses_what_is_not_a_scan": (homobilayer(), PAIR + ["--force"],
                                         "mkdir shifts\necho mine > shifts/notes.txt\n", None),
    "missing_supercell_not_created": ({"SUPERCELL_A.vasp": graphene_1x1()}, PAIR, None, None),
    "tran_does_not_fit": (demo_pair(), PAIR + ["--tran", "TRAN_B1", "TRAN_B1"], None, None),
    "tran_leaves_the_plane": (demo_pair(TRAN_A1=matrix([(1, 3, 1), (-3, -2, 0), (0, 0, 1)])),
                              PAIR + ["--tran", "TRAN_A1", "TRAN_B1"], None, None),
    "tran_malformed": (demo_pair(TRAN_B1="# TRANSFORMATION  MATRIX\n   2   0   0\n   0   x   0\n   0   0   1\n"),
                       PAIR + ["--tran", "TRAN_A1", "TRAN_B1"], None, None),
    "layer_refused": (homobilayer(), PAIR, "sed -i '2s/.*/ 0.0/' SUPERCELL_B.vasp\n", None),
    # records the text layer cannot read, and position records that leave a
    # coordinate without a value: the file as given and the line, no scan
    "position_slash_refused": (demo_pair(**{"SUPERCELL_A.vasp": example("SUPERCELL_A.vasp").replace(
        "    0.142857142857    0.714285714286    0.500000000000", "0.142857142857  0.714285714286 /")}),
        PAIR, None, None),
    "position_empty_value_refused": ({"SUPERCELL_A.vasp": example("SUPERCELL_A.vasp"),
                                      "layers/B.vasp": example("SUPERCELL_B.vasp").replace(
                                          "    0.000000000000    0.000000000000    0.500000000000",
                                          "    0.0,,0.5")},
                                     ["SUPERCELL_A.vasp", "layers/B.vasp", "--vacuum", "15", "--distance", "3.3"],
                                     None, None),
    "read_bad_number_names_line": (homobilayer(), PAIR, "sed -i '4s/.*/ -1.23 2.13 x/' SUPERCELL_B.vasp\n", None),
    "read_file_ends_names_line": (homobilayer(), PAIR, "sed -i '$d' SUPERCELL_A.vasp\n", None),
    "read_names_record_names_line": (homobilayer(), PAIR, "sed -i '7s/.*/ 2 2/' SUPERCELL_A.vasp\n", None),
    "unwritable_parent": (homobilayer(), PAIR + ["-o", "locked/shifts"], "mkdir locked\nchmod 555 locked\n",
                          "nobody"),
    # two in-plane cells of opposite handedness, B's right-handed with vector 3 down: plystak's warning,
    # once for the run
    "warn_misfit_handedness": ({"SUPERCELL_A.vasp": hbn("2.165063509461097"),
                                "SUPERCELL_B.vasp": hbn("-2.165063509461097", "-20.0")}, PAIR + ["--grid", "2x1"],
                               None, None),
    # a left-handed supercell would be stacked turned over: refused, nothing written
    "left_handed_supercell_refused": ({"SUPERCELL_A.vasp": hbn("2.165063509461097"),
                                       "SUPERCELL_B.vasp": hbn("-2.165063509461097")}, PAIR, None, None),
    "flat_supercell_refused": ({"SUPERCELL_A.vasp": hbn("2.165063509461097"),
                                "SUPERCELL_B.vasp": hbn("2.165063509461097", "0.0")}, PAIR, None, None),
    "overflowing_supercell_refused": ({"SUPERCELL_A.vasp": hbn("2.165063509461097"),
                                       "SUPERCELL_B.vasp": hbn("2.165063509461097").replace("   1.0\n", "   1e200\n")},
                                      PAIR, None, None),
    "bad_args_images_in_scan_dir": (homobilayer(), PAIR + ["-o", "scan", "--images", "./scan/frames.xdatcar"],
                                    None, None),
    # the registry map: the registry cell of the example pair, and B's whole supercell without the matrices
    "plot_graphene_mos2_3x3": (demo_pair(), PAIR + ["--tran", "TRAN_A1", "TRAN_B1", "--grid", "3x3", "--plot",
                                                    "map.svg"], None, None),
    "plot_over_supercell": (demo_pair(), PAIR + ["--grid", "3x2", "--plot", "map.svg"], None, None),
    # a map that cannot be written: one line, exit 1, no scan and no map left
    "plot_unwritable": (homobilayer(), PAIR + ["--grid", "1", "--plot", "no_such_dir/map.svg"], None, None),
    "bad_args_plot_stdout": (homobilayer(), PAIR + ["--plot", "-"], None, None),
    "bad_args_plot_in_scan_dir": (homobilayer(), PAIR + ["-o", "scan", "--plot", "scan/map.svg"], None, None),
    "bad_args_plot_images_one_file": (homobilayer(), PAIR + ["--images", "frames", "--plot", "./frames"], None, None),
    "bad_args_negative_distance": ({}, ["A", "B", "--vacuum", "15", "--distance", "-1"], None, None),
    # a mistyped long option: the one meant named, exit 2
    "bad_args_mistyped_option": ({}, ["A", "B", "--vacum", "15", "--distance", "3.3"], None, None),
}


def put(path, text):
    """Writes text (str or bytes) to path, making its folders."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(text.encode() if isinstance(text, str) else text)


def build(shiftscan, name, files, args, setup, user):
    case = os.path.join(CASES, name)
    if os.path.exists(case):
        shutil.rmtree(case)
    os.makedirs(os.path.join(case, "expected"))
    for fn, text in files.items():
        put(os.path.join(case, "in", fn), text)
    put(os.path.join(case, "args"), "".join(a + "\n" for a in args))
    for fn, text in (("setup", setup), ("user", user and user + "\n")):
        if text:
            put(os.path.join(case, fn), text)
    with tempfile.TemporaryDirectory() as d:
        os.chmod(d, 0o755)
        for fn, text in files.items():
            put(os.path.join(d, fn), text)
        if setup:
            subprocess.run(["bash", "-c", setup], cwd=d, check=True)
        cmd = [shiftscan] + args
        if user:
            copy = os.path.join(d, "..", os.path.basename(d) + "-prog")
            shutil.copy2(shiftscan, copy)
            os.chmod(copy, 0o755)
            cmd = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", copy] + args
        r = subprocess.run(cmd, cwd=d, capture_output=True)
        if user:
            os.remove(copy)
        exp = os.path.join(case, "expected")
        put(os.path.join(exp, "stdout"), r.stdout)
        put(os.path.join(exp, "stderr"), r.stderr.split(b"\n")[0] + b"\n" if r.stderr else b"")
        put(os.path.join(exp, "status"), f"{r.returncode}\n")
        subprocess.run(["chmod", "-R", "u+rwX", d], check=True)
        for dirpath, _dirs, names in os.walk(d):
            for fn in names:
                src = os.path.join(dirpath, fn)
                if os.path.islink(src):
                    continue
                dst = os.path.join(exp, "files", os.path.relpath(src, d))
                os.makedirs(os.path.dirname(dst), exist_ok=True)
                shutil.copy2(src, dst)
        print(f"{name}: status {r.returncode} {r.stderr.decode().splitlines()[:1]}")


def main(shiftscan):
    shiftscan = os.path.abspath(shiftscan)
    for name, (files, args, setup, user) in CASES_TABLE.items():
        build(shiftscan, name, files, args, setup, user)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
